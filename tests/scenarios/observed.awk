# A trace as the host tool's --observe can see it under Wine: the low-level
# hooks see each input event on its own, and the session's windows see the
# window commands sent to them. Applied to the expected and to the actual
# output alike.
#   awk -f observed.awk TRACE            the comparable lines
#   awk -v note=1 -f observed.awk TRACE  what is left out, for the runner to say
# - SendInput: one keybd_event line per keyboard input, one mouse_event line
#   per mouse event; the grouping and the time stamps are not seen.
# - mouse_event: a move, then each button event, on lines of their own (as
#   the system delivers them); a button event has no distance.
# - Not seen at all: Sleep, Beep, sndPlaySoundW (real calls without an
#   observable effect), SetKeyboardState (a state write, not an event),
#   FindWindowW, ShowWindow, SetForegroundWindow, SetFocus (the session's
#   windows see only the SendMessageW commands), MessageBoxW, and the virtual
#   joystick client's calls.
function num(text,    v, i, c) {  # a decimal or 0x number
  if (text !~ /^0x/) return text + 0
  v = 0
  for (i = 3; i <= length(text); i++) {
    c = index("0123456789abcdef", tolower(substr(text, i, 1)))
    v = v * 16 + c - 1
  }
  return v
}
function field(part, name,    n, words, i) {  # the value of name=... in part
  n = split(part, words, " ")
  for (i = 1; i <= n; i++)
    if (index(words[i], name "=") == 1) return substr(words[i], length(name) + 2)
  return ""
}
function emit(text) { if (!note) print text }
function bit(v, b) { return int(v / b) % 2 }
function mouse(flags, dx, dy,    n, b, i) {  # in the order the system sends them
  if (bit(flags, 1)) emit("mouse_event flags=0x1 dx=" dx " dy=" dy)
  n = split("2 4 8 16 32 64 128 256 2048 4096", b, " ")  # buttons, wheels
  for (i = 1; i <= n; i++)
    if (bit(flags, b[i] + 0)) emit("mouse_event flags=0x" sprintf("%x", b[i] + 0) " dx=0 dy=0")
}
function unseen(kind) {
  if (!(kind in left)) order[++kinds] = kind
  left[kind]++
}
{
  line = $0
  split(line, w, " ")
  if (w[1] == "SendInput") {
    grouped++
    n = split(substr(line, 11), parts, " [|] ")
    for (i = 1; i <= n; i++) {
      if (parts[i] ~ /^key /)
        emit("keybd_event vk=" field(parts[i], "vk") " scan=" field(parts[i], "scan") " flags=0x" \
          sprintf("%x", bit(num(field(parts[i], "flags")), 1) + 2 * bit(num(field(parts[i], "flags")), 2)))
      else
        mouse(num(field(parts[i], "flags")), 0, 0)
    }
  } else if (w[1] == "mouse_event") {
    mouse(num(field(line, "flags")), field(line, "dx"), field(line, "dy"))
  } else if (w[1] ~ /^(Sleep|Beep|sndPlaySoundW|SetKeyboardState|FindWindowW|ShowWindow|SetForegroundWindow|SetFocus|MessageBoxW)$/) {
    unseen(w[1])
  } else if (w[1] ~ /^QORRACLN::/) {
    unseen("QORRACLN")
  } else {
    emit($0)
  }
}
END {
  if (!note) exit
  text = ""
  for (i = 1; i <= kinds; i++) text = text (i > 1 ? ", " : "") order[i] " (" left[order[i]] ")"
  if (grouped) text = text (text != "" ? "; " : "") "SendInput compared per event, without time stamps (" grouped ")"
  if (text != "") print text
}

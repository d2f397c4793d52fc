#!/usr/bin/env bash
# Each folder includes only headers of its own layer and the layers below.
#   includes.sh SOURCE-DIR
set -uo pipefail
cd "$1"
# folder, then the folders whose headers it must not include
rules=(
  "platform:xml/ keys/ pads/ joystick/ motion/ views/ store/ module/ tools/"
  "xml:keys/ pads/ joystick/ motion/ views/ store/ module/ tools/"
  "keys:pads/ joystick/ motion/ views/ store/ module/ tools/"
  "pads:joystick/ motion/ views/ store/ module/ tools/"
  "joystick:pads/ motion/ views/ store/ module/ tools/"
  "motion:pads/ joystick/ views/ store/ module/ tools/"
  "views:store/ module/ tools/"
  "store:module/ tools/"
  "module:tools/"
  # The backends sit side by side on the interfaces: none reaches into
  # another, but for the uinput backend's use of the X11 one's window calls.
  "platform/x11:platform/recording/ platform/win32/ platform/posix/ platform/uinput/"
  "platform/uinput:platform/recording/ platform/win32/ platform/posix/"
  "platform/recording:platform/x11/ platform/win32/ platform/uinput/ platform/xkb/"
  "platform/win32:platform/recording/ platform/x11/ platform/posix/ platform/uinput/ platform/xkb/"
  # The Linux keyboard layout is a layer beside the backends, below those that use it.
  "platform/xkb:platform/recording/ platform/win32/ platform/x11/ platform/uinput/ platform/posix/"
)
bad=0
for rule in "${rules[@]}"; do
  folder="${rule%%:*}"
  [[ -d "$folder" ]] || continue
  for banned in ${rule#*:}; do
    files=$(find "$folder" -name '*.h' -o -name '*.cpp')
    [[ -n "$files" ]] || continue
    hits=$(grep -Hn "#include \"$banned" $files)
    if [[ -n "$hits" ]]; then
      echo "$folder must not include $banned:"; echo "$hits"; bad=1
    fi
  done
done
[[ $bad -eq 0 ]] && echo "includes: every folder includes only its own layer and the layers below"
exit $bad

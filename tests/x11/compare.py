#!/usr/bin/env python3
"""Compares what the X11 test client received with the trace of the session
that sent it, then with the expected client lines. The uinput event reader
(tests/uinput/event_reader.cpp) writes its lines in the client's form and is
compared the same way.

    compare.py TRACE CLIENT EXPECTED

The trace is the host tool's output with --trace. Each key, button, pointer
and bell call of the trace must reach the client in the same order, with X's
rules: a key-up of a key that is not down makes no event. Each virtual key
must always arrive as the same X key, and no two virtual keys as one. Then
the client's lines, without its pointer moves (their number depends on the
clock), must be the expected ones; an EXPECTED file named *.text holds
instead the text that the key presses must have typed, on one line.
"""
import re
import sys

BUTTONS = [(0x02, "press 1"), (0x04, "release 1"), (0x08, "press 3"), (0x10, "release 3")]


def sent_events(trace_lines):
    """The events the trace says were sent, as the client should see them."""
    down = set()
    events = []

    def key(vk, flags, line):
        if flags & 0x2:
            if vk in down:
                down.discard(vk)
                events.append(("release", vk, line))
        else:
            down.add(vk)
            events.append(("press", vk, line))

    for line in trace_lines:
        if m := re.fullmatch(r"keybd_event vk=(\w+) scan=\w+ flags=(\w+)", line):
            key(int(m[1], 16), int(m[2], 16), line)
        elif line.startswith("SendInput "):
            for part in line[len("SendInput "):].split(" | "):
                if m := re.fullmatch(r"key vk=(\w+) scan=\w+ flags=(\w+) time=-?\d+", part):
                    key(int(m[1], 16), int(m[2], 16), line)
                elif m := re.fullmatch(r"mouse flags=(\w+) time=-?\d+", part):
                    flags = int(m[1], 16)
                    events += [("button " + name, None, line) for bit, name in BUTTONS if flags & bit]
        elif m := re.fullmatch(r"mouse_event flags=(\w+) dx=(-?\d+) dy=(-?\d+)", line):
            flags = int(m[1], 16)
            if flags & 0x1 and (m[2] != "0" or m[3] != "0"):
                events.append((f"move {m[2]} {m[3]}", None, line))
            events += [("button " + name, None, line) for bit, name in BUTTONS if flags & bit]
        elif m := re.fullmatch(r"Beep freq=(\d+) ms=(\d+)", line):
            events.append((f"bell {m[1]} {m[2]}", None, line))
    return events


def received_events(client_lines):
    """The client's events: (kind, X key or None, line)."""
    events = []
    for line in client_lines:
        what = re.sub(r" \(under .*\)$", "", line.split(": ", 1)[1] if ": " in line else line)
        if m := re.fullmatch(r"(press|release) (\S+)( \".*\")?", what):
            events.append((m[1], m[2], line))
        elif what.startswith(("button ", "move ", "bell ")):
            events.append((what, None, line))
    return events


def main():
    trace_path, client_path, expected_path = sys.argv[1:4]
    trace = open(trace_path).read().splitlines()
    client = open(client_path, encoding="utf-8").read().splitlines()
    if "ready" not in client:
        print(f"the client never got ready:\n" + "\n".join(client))
        return 1
    client = client[client.index("ready") + 1:]
    sent, got = sent_events(trace), received_events(client)

    x_key, vk_of = {}, {}
    for i in range(max(len(sent), len(got))):
        s = sent[i] if i < len(sent) else None
        g = got[i] if i < len(got) else None
        ok = s and g and s[0] == g[0]
        if ok and s[1] is not None:
            vk, key = s[1], g[1]
            ok = x_key.setdefault(vk, key) == key and vk_of.setdefault(key, vk) == vk
        if not ok:
            print(f"event {i + 1}: sent {s[2] if s else '(nothing)'!r}, received {g[2] if g else '(nothing)'!r}")
            if s and g and s[1] is not None and s[0] == g[0]:
                print(f"  vk {s[1]:#x} arrived before as {x_key.get(s[1])}; {g[1]} was vk {vk_of.get(g[1], 0):#x}")
            return 1

    if expected_path.endswith(".text"):
        expected = open(expected_path, encoding="utf-8").read().rstrip("\n")
        typed = "".join(m[1] for line in client if (m := re.search(r': press \S+ "(.*)"$', line)))
        if typed != expected:
            print(f"typed    {typed!r}\nexpected {expected!r}")
            return 1
        print(f"{len(got)} events as sent, {len(x_key)} keys, typed {typed!r}")
        return 0
    expected = open(expected_path).read().splitlines()
    shown = [line for line in client if not line.startswith("move ")]
    if shown != expected:
        import difflib
        sys.stdout.writelines(difflib.unified_diff([l + "\n" for l in expected], [l + "\n" for l in shown],
                                                   "expected", "received", n=2))
        return 1
    moves = sum(1 for e in got if e[0].startswith("move "))
    print(f"{len(got)} events as sent ({moves} pointer moves), {len(x_key)} keys")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Compares what the event reader read back from the virtual joystick with
the trace of the session that drove it.

    joystick_check.py TRACE READER EXPECTED-TRACE EXPECTED-DEVICES

Each report the trace writes that changes the joystick's state must come
back, in order, as the reader's state after one frame of events; a report
that changes nothing makes no frame. (The reader's lines count from its
"ready" on.) The trace, with the input devices'
numbers as N, must be the expected one, and the reader's other lines (the
devices it opened, what the joystick offers, the devices that went) the
expected devices.
"""
import re
import sys

INITIAL = "00 7f 7f 7f 7f 00 00 00"


def main():
    trace_path, reader_path, expected_trace_path, expected_devices_path = sys.argv[1:5]
    trace = open(trace_path).read().splitlines()
    reader = open(reader_path).read().splitlines()
    if "ready" not in reader:
        print("the reader never got ready:\n" + "\n".join(reader))
        return 1
    reader = reader[reader.index("ready") + 1:]
    failed = False

    state, sent = INITIAL, []
    for line in trace:
        if m := re.fullmatch(r"QORRACLN::WriteInputReport ((?:[0-9a-f]{2} ?){8})", line):
            if m[1] != state:
                sent.append(m[1])
            state = m[1]
    got = [line[len("report "):] for line in reader if line.startswith("report ")]
    if got != sent:
        failed = True
        print("reports read back differ from the reports that changed the joystick:")
        for i in range(max(len(sent), len(got))):
            s = sent[i] if i < len(sent) else "(nothing)"
            g = got[i] if i < len(got) else "(nothing)"
            print(f"  {'  ' if s == g else '! '}sent {s}  read {g}")

    for path, lines in ((expected_trace_path, [re.sub(r"/input\d+#", "/inputN#", l) for l in trace]),
                        (expected_devices_path, [l for l in reader if not l.startswith("report ")])):
        expected = open(path).read().splitlines()
        if lines != expected:
            import difflib
            failed = True
            sys.stdout.writelines(difflib.unified_diff([l + "\n" for l in expected], [l + "\n" for l in lines],
                                                       path, "received", n=2))
    if not failed:
        print(f"{len(got)} reports read back as sent")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

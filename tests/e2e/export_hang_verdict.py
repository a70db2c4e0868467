#!/usr/bin/env python3
"""Says whose code an export that stopped making progress is stuck in, from two snapshots of
every thread's backtrace (gdb "thread apply all bt") taken a few seconds apart.
A thread started by the host (not by the plug-in) that shows a plug-in frame in both snapshots is
waiting inside the plug-in: the hang is ours. Threads the plug-in started itself are idle by
design and say nothing. Anything else is the host's own hang.
Usage: export_hang_verdict.py SNAPSHOT1 SNAPSHOT2
Exit 0: the host's own hang; 1: stuck in the plug-in; 2: the snapshots show no threads."""

import re
import sys

THREAD = re.compile(r"^Thread \d+ \(.*?LWP (\d+)\)(?: \"([^\"]*)\")?")
FRAME = re.compile(r"^#\d+\s")
PLUGIN = re.compile(r"brevalon|juce::", re.IGNORECASE)
THREAD_START = re.compile(r"\b(start_thread|clone3?|__clone)\b")


def threads(path):
    result, current = {}, None
    with open(path, errors="replace") as f:
        for line in f:
            match = THREAD.match(line)
            if match:
                current = match.group(1)
                result[current] = {"name": match.group(2) or "?", "frames": []}
            elif current is not None and FRAME.match(line):
                result[current]["frames"].append(line.strip())
    return result


def started_by_plugin(frames):
    """The outermost frame above the C library's thread start belongs to the plug-in."""
    for i, frame in enumerate(frames):
        if THREAD_START.search(frame):
            return i > 0 and bool(PLUGIN.search(frames[i - 1]))
    return False


def in_plugin(frames):
    return not started_by_plugin(frames) and any(PLUGIN.search(f) for f in frames)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    first, second = threads(sys.argv[1]), threads(sys.argv[2])
    if not first or not second:
        print("no threads in the snapshots")
        return 2
    stuck = [lwp for lwp in first if lwp in second and in_plugin(first[lwp]["frames"]) and in_plugin(second[lwp]["frames"])]
    for lwp in stuck:
        print(f"thread {lwp} ({first[lwp]['name']}) waits inside the plug-in:")
        print("\n".join("    " + f for f in second[lwp]["frames"][:12]))
    if stuck:
        return 1
    busy = sorted({t["name"] for t in second.values()})
    print(f"stuck in the host's own code; {len(second)} threads ({', '.join(busy)}), none inside the plug-in")
    return 0


if __name__ == "__main__":
    sys.exit(main())

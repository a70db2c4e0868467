"""The Windows bundle's moduleinfo.json against the Linux one: hosts that list plug-ins from this
file without loading them must see the same module on both (its name, version, vendor, classes).

   moduleinfo_compare.py LINUX_MODULEINFO WINDOWS_MODULEINFO

The VST3 SDK writes the file with trailing commas, which are dropped before parsing. No field is
platform-specific today; one that becomes so is named in PLATFORM_FIELDS. Prints the "Name" line
of each and every difference; exit status 1 on any.
"""
import json
import re
import sys

PLATFORM_FIELDS: set = set()


def load(path: str):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    return json.loads(re.sub(r",(\s*[}\]])", r"\1", text))


def differences(linux, windows, where="") -> list:
    if isinstance(linux, dict) and isinstance(windows, dict):
        found = []
        for key in sorted(set(linux) | set(windows)):
            if key in PLATFORM_FIELDS:
                continue
            here = f"{where}/{key}"
            if key not in windows:
                found.append(f"{here}: only on Linux")
            elif key not in linux:
                found.append(f"{here}: only on Windows")
            else:
                found += differences(linux[key], windows[key], here)
        return found
    if isinstance(linux, list) and isinstance(windows, list) and len(linux) == len(windows):
        return [d for i, (a, b) in enumerate(zip(linux, windows)) for d in differences(a, b, f"{where}[{i}]")]
    return [] if linux == windows else [f"{where or '/'}: Linux {json.dumps(linux)}, Windows {json.dumps(windows)}"]


def main() -> int:
    linux, windows = load(sys.argv[1]), load(sys.argv[2])
    print(f'Linux:   "Name": {json.dumps(linux.get("Name"))}')
    print(f'Windows: "Name": {json.dumps(windows.get("Name"))}')
    found = differences(linux, windows)
    for difference in found:
        print(difference, file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Compares two WAV renders of the same material that may start at different points: finds the
offset between them, then reports the largest and the RMS difference over the overlap.
Usage: compare_renders.py REFERENCE.wav OTHER.wav MAX_ABS_DIFF [MAX_OFFSET_SAMPLES [SKIP_SAMPLES [MAX_RMS_DB [EXPECTED_OFFSET]]]]
The first SKIP_SAMPLES of the overlap are left out: a DAW's export may begin with a short silence
and a gain ramp of its own. The offset is searched within MAX_OFFSET_SAMPLES either way, so a
wrong one is reported by its size; with EXPECTED_OFFSET any other offset fails.
Exit 0 when the offset is as expected and the largest difference within MAX_ABS_DIFF, 1 when the
renders differ, 2 on unreadable input, 3 when the offset is not the one expected."""

import math
import struct
import sys
from array import array


def read_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a RIFF/WAVE file")
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            code, channels, rate = struct.unpack("<HHI", body[:8])
            bits = struct.unpack("<H", body[14:16])[0]
            if code == 0xFFFE:  # extensible: the sub-format's first two bytes carry the code
                code = struct.unpack("<H", body[24:26])[0]
            fmt = (code, channels, rate, bits)
        elif tag == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise ValueError(f"{path}: no fmt or data chunk")
    code, channels, rate, bits = fmt
    if code == 3 and bits == 32:
        values = array("f")
        values.frombytes(samples[: len(samples) // 4 * 4])
    elif code == 1 and bits == 24:
        values = array("f", (int.from_bytes(samples[i:i + 3], "little", signed=True) / 8388608.0
                             for i in range(0, len(samples) - 2, 3)))
    else:
        raise ValueError(f"{path}: unsupported encoding (format {code}, {bits} bits)")
    if sys.byteorder != "little" and code == 3:
        values.byteswap()
    frames = len(values) // channels
    return rate, [values[c::channels][:frames] for c in range(channels)]


def mix(channels):
    return [sum(s) for s in zip(*channels)] if len(channels) > 1 else list(channels[0])


def envelope(signal, step):
    return [sum(abs(x) for x in signal[i:i + step]) for i in range(0, len(signal) - step + 1, step)]


def best_offset(ref, other, limit):
    """Offset d such that other[i + d] lines up with ref[i]: a coarse search on 16-sample
    envelopes over the middle of the material, then a sample-exact one around it."""
    step = 16
    env_ref, env_other = envelope(ref, step), envelope(other, step)
    span = max(1, limit // step)
    middle = range(len(env_ref) // 4, min(len(env_ref), len(env_ref) // 4 + 6000))
    coarse, best_cost = 0, math.inf
    for d in range(-span, span + 1):
        cost = 0.0
        for i in middle:
            j = i + d
            cost += abs(env_ref[i] - (env_other[j] if 0 <= j < len(env_other) else 0.0))
        if cost < best_cost:
            coarse, best_cost = d * step, cost
    start = len(ref) // 3
    window = range(start, min(len(ref), start + 8192))
    best, best_cost = coarse, math.inf
    for d in range(coarse - 2 * step, coarse + 2 * step + 1):
        cost = 0.0
        for i in window:
            j = i + d
            cost += abs(ref[i] - (other[j] if 0 <= j < len(other) else 0.0))
        if cost < best_cost:
            best, best_cost = d, cost
    return best


def main():
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    limit = int(sys.argv[4]) if len(sys.argv) > 4 else 48000
    skip = int(sys.argv[5]) if len(sys.argv) > 5 else 0
    max_rms_db = float(sys.argv[6]) if len(sys.argv) > 6 else math.inf
    expected_offset = int(sys.argv[7]) if len(sys.argv) > 7 else None
    try:
        rate_a, a = read_wav(sys.argv[1])
        rate_b, b = read_wav(sys.argv[2])
    except (OSError, ValueError) as error:
        print(f"compare: {error}", file=sys.stderr)
        return 2
    if rate_a != rate_b or len(a) != len(b):
        print(f"compare: formats differ ({rate_a} Hz x{len(a)} vs {rate_b} Hz x{len(b)})", file=sys.stderr)
        return 1

    offset = best_offset(mix(a), mix(b), limit)
    worst, total, count, where = 0.0, 0.0, 0, 0
    first = max(0, -offset) + skip
    last = min(len(a[0]), len(b[0]) - offset)
    for ca, cb in zip(a, b):
        for i in range(first, last):
            j = i + offset
            if 0 <= j < len(cb):
                d = abs(ca[i] - cb[j])
                total += d * d
                count += 1
                if d > worst:
                    worst, where = d, i
    overlap = count // len(a)
    rms = math.sqrt(total / count) if count else math.inf
    db = lambda x: 20 * math.log10(x) if x > 0 else -math.inf
    print(f"offset {offset} samples, overlap {overlap} of {len(a[0])} samples, "
          f"largest difference {worst:.3g} ({db(worst):.1f} dB) at sample {where}, RMS difference {db(rms):.1f} dB")
    if overlap < len(a[0]) // 2:
        print("compare: the renders overlap too little", file=sys.stderr)
        return 1
    if expected_offset is not None and offset != expected_offset:
        print(f"compare: the second render is offset by {offset} samples, expected {expected_offset}", file=sys.stderr)
        return 3
    return 0 if worst <= float(sys.argv[3]) and db(rms) <= max_rms_db else 1


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Reads every JSON output that JsonSamples.OutputsParseBackAndAreWrittenForPython wrote with python3's
json module and compares what it read, member by member in order, with the test's listing of the
document it printed.

    check_json_samples.py SAMPLE_DIR
"""
import json
import math
import os
import sys


def hex_text(data):
    return data.hex() if data else '-'


def flatten(value, out):
    # The same lines as the C++ listing: O/A with the count, K name, N, T, F, I, D or S. Objects come
    # first: Members is a list too.
    if value is None:
        out.append('N')
    elif value is True:
        out.append('T')
    elif value is False:
        out.append('F')
    elif isinstance(value, int):
        out.append('I %d' % value)
    elif isinstance(value, float):
        out.append(('D', value))
    elif isinstance(value, str):
        out.append('S ' + hex_text(value.encode('utf-8', 'surrogatepass')))
    elif isinstance(value, Members):
        out.append('O %d' % len(value))
        for name, member in value:
            out.append('K ' + hex_text(name.encode('utf-8', 'surrogatepass')))
            flatten(member, out)
    elif isinstance(value, list):
        out.append('A %d' % len(value))
        for element in value:
            flatten(element, out)


class Members(list):
    """An object's members in order, duplicates kept."""


def same(expected, got):
    if isinstance(got, tuple):
        if not expected.startswith('D '):
            return False
        want = float(expected[2:])
        return (math.isnan(want) and math.isnan(got[1])) or want == got[1]
    return expected == got


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    with open(os.path.join(folder, 'index.txt')) as f:
        names = [line.strip() for line in f if line.strip()]
    if not names:
        sys.exit('check_json_samples: no samples listed')
    failures = 0
    for name in names:
        with open(os.path.join(folder, name), 'rb') as f:
            text = f.read().decode('utf-8')
        with open(os.path.join(folder, name + '.expected')) as f:
            expected = f.read().splitlines()
        got = []
        flatten(json.loads(text, object_pairs_hook=Members), got)
        ok = len(got) == len(expected) and all(same(e, g) for e, g in zip(expected, got))
        print('%s %s' % ('ok  ' if ok else 'FAIL', name))
        if not ok:
            failures += 1
            print('  expected: %s\n  read:     %s' % (expected, got))
    print('check_json_samples: %d of %d outputs read as printed' % (len(names) - failures, len(names)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())

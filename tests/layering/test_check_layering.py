#!/usr/bin/env python3
"""Shows that the layering check passes a sound tree and catches each kind of violation."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TREE = os.path.join(HERE, 'tree')

# (case, graph, expected exit code, texts the output must hold). In the tree, mid/b.h and
# mid/inner/c.h include low; mid/b.cpp includes low; mid/inner/c.cpp includes mid.
SOUND = 'low:  |  | \nmid: low |  | \nmid/inner: low | mid | \ntop: mid |  | low\ntesting:  |  | \n'
CASES = [
    ('sound tree: headers use PUBLIC areas, a .cpp file a PRIVATE one', SOUND, 0, ['passed']),
    ('undeclared include', SOUND.replace('mid: low |', 'mid:  |'), 1,
     ['mid/b.cpp:2: includes "low/a.h" but area mid does not declare a dependency on low']),
    ('header includes a PRIVATE dependency', SOUND.replace('mid: low |  |', 'mid:  | low |'), 1,
     ['mid/b.h:2: header includes "low/a.h" but area mid declares low PRIVATE',
      'layering check failed: 1 problem(s)']),
    ('header includes what its PUBLIC dependency exposes, not declared itself',
     SOUND.replace('mid/inner: low | mid |', 'mid/inner: mid |  |'), 1,
     ['mid/inner/c.h:2: includes "low/a.h" but area mid/inner does not declare a dependency on low',
      'layering check failed: 1 problem(s)']),
    ('test-only dependency used by the product side', SOUND.replace('top: mid |  | low', 'top:  |  | low mid'), 1,
     ['top/t.cpp:1: includes "mid/b.h"']),
    ('test dependency not declared', SOUND.replace('top: mid |  | low', 'top: mid |  | '), 1,
     ['top/tests/t_test.cpp:3: includes "low/a.h"']),
    ('cycle through a PRIVATE dependency', SOUND.replace('low:  |  |', 'low:  | top |'), 1,
     ['dependency cycle: low -> top -> mid -> low']),
    ('unknown area declared', SOUND.replace('low:  |  |', 'low: nowhere |  |'), 1,
     ['area low declares unknown area nowhere']),
    ('area declared both PUBLIC and PRIVATE', SOUND.replace('mid: low |  |', 'mid: low | low |'), 1,
     ['area mid declares low both PUBLIC and PRIVATE']),
    ('graph line without the private field', SOUND.replace('mid: low |  |', 'mid: low |'), 1,
     ['not "area: public | private | test": mid: low |']),
]


def main():
    checker = sys.argv[1]
    failed = 0
    for name, graph, expected_code, texts in CASES:
        with tempfile.NamedTemporaryFile('w', suffix='.txt', delete=False) as handle:
            handle.write(graph)
            graph_path = handle.name
        try:
            run = subprocess.run([sys.executable, checker, '--src', TREE, '--graph', graph_path],
                                 capture_output=True, text=True)
        finally:
            os.unlink(graph_path)
        missing = [text for text in texts if text not in run.stdout + run.stderr]
        if run.returncode != expected_code or missing:
            failed += 1
            print(f'case "{name}": exit {run.returncode} (expected {expected_code}), missing {missing}')
            print(run.stdout + run.stderr)
    print(f'{len(CASES) - failed} passed, {failed} failed')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""Shows that the layering check passes a sound tree and catches each kind of violation."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TREE = os.path.join(HERE, 'tree')

# (case, graph, expected exit code, texts the output must hold)
CASES = [
    ('sound tree', 'low:  | \nmid: low | \nmid/inner: mid | \ntop: mid | low\ntesting: | \n', 0,
     ['passed']),
    ('undeclared include', 'low:  | \nmid:  | \nmid/inner: mid | \ntop: mid | low\ntesting: | \n', 1,
     ['mid/b.cpp:2: includes "low/a.h" but area mid does not declare a dependency on low']),
    ('test-only dependency used by the product side',
     'low:  | \nmid: low | \nmid/inner: mid | \ntop: | low mid\ntesting: | \n', 1,
     ['top/t.cpp:1: includes "mid/b.h"']),
    ('test dependency not declared', 'low:  | \nmid: low | \nmid/inner: mid | \ntop: mid | \ntesting: | \n', 1,
     ['top/tests/t_test.cpp:3: includes "low/a.h"']),
    ('cycle', 'low: top | \nmid: low | \nmid/inner: mid | \ntop: mid | low\ntesting: | \n', 1,
     ['dependency cycle: low -> top -> mid -> low']),
    ('unknown area declared', 'low: nowhere | \nmid: low | \nmid/inner: mid | \ntop: mid | low\ntesting: | \n', 1,
     ['area low declares unknown area nowhere']),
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
        missing = [text for text in texts if text not in run.stdout]
        if run.returncode != expected_code or missing:
            failed += 1
            print(f'case "{name}": exit {run.returncode} (expected {expected_code}), missing {missing}')
            print(run.stdout + run.stderr)
    print(f'{len(CASES) - failed} passed, {failed} failed')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())

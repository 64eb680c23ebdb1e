#!/usr/bin/env python3
"""Checks the include graph of src/ against the areas' declared dependencies.

Fails (exit 1) when a file in src/A/ includes "B/..." while area B is not among A's declared
dependencies, or when the declared dependency graph has a cycle. The graph file is written by
CMake at configure time: one line per area, "area: dep dep ... | test-dep ...". Files under an
area's tests/ folder may also include the test helpers ("testing") and their DEPENDS.
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.inl', '.ipp')


def read_graph(path):
    graph, test_deps = {}, {}
    with open(path, encoding='utf-8') as handle:
        for number, line in enumerate(handle, 1):
            line = line.strip()
            if not line:
                continue
            if ':' not in line:
                raise SystemExit(f'{path}:{number}: not "area: deps | test-deps": {line}')
            area, rest = line.split(':', 1)
            deps, _, tests = rest.partition('|')
            graph[area.strip()] = set(deps.split())
            test_deps[area.strip()] = set(tests.split())
    return graph, test_deps


def find_cycle(graph):
    """Returns one cycle as a list of areas, or None."""
    state = {}
    stack = []

    def visit(area):
        state[area] = 'open'
        stack.append(area)
        for dep in sorted(graph.get(area, ())):
            if state.get(dep) == 'open':
                return stack[stack.index(dep):] + [dep]
            if dep not in state:
                found = visit(dep)
                if found:
                    return found
        stack.pop()
        state[area] = 'done'
        return None

    for area in sorted(graph):
        if area not in state:
            found = visit(area)
            if found:
                return found
    return None


def owning_area(relative, areas):
    """The longest area whose folder holds the path, or None."""
    best = None
    for area in areas:
        if relative == area or relative.startswith(area + '/'):
            if best is None or len(area) > len(best):
                best = area
    return best


def check(src, graph, test_deps):
    problems = []
    areas = set(graph)
    for area, deps in sorted(graph.items()):
        for dep in sorted(deps - areas):
            problems.append(f'area {area} declares unknown area {dep}')
    cycle = find_cycle(graph)
    if cycle:
        problems.append('dependency cycle: ' + ' -> '.join(cycle))

    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(root, name)
            relative = os.path.relpath(path, src).replace(os.sep, '/')
            area = owning_area(relative, areas)
            if area is None:
                problems.append(f'{relative}: not inside any declared area')
                continue
            inside = relative[len(area) + 1:]
            in_tests = inside.startswith('tests/')
            allowed = {area} | graph[area]
            if in_tests:
                allowed |= {'testing'} | test_deps.get(area, set())
            with open(path, encoding='utf-8', errors='replace') as handle:
                for number, line in enumerate(handle, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = owning_area(match.group(1), areas)
                    if target is not None and target not in allowed:
                        problems.append(f'{relative}:{number}: includes "{match.group(1)}" but area '
                                        f'{area} does not declare a dependency on {target}')
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--src', required=True, help='the source root (src/)')
    parser.add_argument('--graph', required=True, help='the layering graph written by CMake')
    args = parser.parse_args()
    graph, test_deps = read_graph(args.graph)
    problems = check(args.src, graph, test_deps)
    for problem in problems:
        print(problem)
    if problems:
        print(f'layering check failed: {len(problems)} problem(s)')
        return 1
    print(f'layering check passed: {len(graph)} areas')
    return 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""Checks the include graph of src/ against the areas' declared dependencies.

Fails (exit 1) when a file in src/A/ includes "B/..." while area B is not among the dependencies A
declares for that kind of file, or when the declared dependency graph has a cycle. The graph file
is written by CMake at configure time: one line per area, "area: public ... | private ... | test ...".

- A header of A (.h, .hpp, .inl, .ipp outside tests/) may include A and A's PUBLIC areas only: what
  a header includes reaches every file that includes it, so it must be part of A's interface.
- Any other file of A (its .cpp files) may also include A's PRIVATE areas.
- Files under A's tests/ folder may also include the test helpers ("testing") and the tests' DEPENDS.

Reach is not transitive: a header of A that includes C because A's PUBLIC area B exposes C still
needs C among A's own PUBLIC areas, so every area's CMakeLists names everything it uses.
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
HEADER_SUFFIXES = ('.h', '.hpp', '.inl', '.ipp')
SOURCE_SUFFIXES = HEADER_SUFFIXES + ('.cpp', '.cc')


class Area:
    """The dependencies one area declares."""

    def __init__(self, public, private, tests):
        self.public = public
        self.private = private
        self.tests = tests

    @property
    def all(self):
        return self.public | self.private


def read_graph(path):
    """The areas of the graph file by name."""
    areas = {}
    with open(path, encoding='utf-8') as handle:
        for number, line in enumerate(handle, 1):
            line = line.strip()
            if not line:
                continue
            area, colon, rest = line.partition(':')
            fields = rest.split('|')
            if not colon or len(fields) != 3:
                raise SystemExit(f'{path}:{number}: not "area: public | private | test": {line}')
            public, private, tests = (set(field.split()) for field in fields)
            areas[area.strip()] = Area(public, private, tests)
    return areas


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


def allowed_areas(area, declared, inside):
    """The areas a file at path inside (relative to its area's folder) may include."""
    if inside.startswith('tests/'):
        return {area, 'testing'} | declared.all | declared.tests
    if inside.endswith(HEADER_SUFFIXES):
        return {area} | declared.public
    return {area} | declared.all


def check(src, graph):
    problems = []
    areas = set(graph)
    for area, declared in sorted(graph.items()):
        for dep in sorted((declared.all | declared.tests) - areas):
            problems.append(f'area {area} declares unknown area {dep}')
        for dep in sorted(declared.public & declared.private):
            problems.append(f'area {area} declares {dep} both PUBLIC and PRIVATE')
    cycle = find_cycle({area: declared.all for area, declared in graph.items()})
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
            declared = graph[area]
            allowed = allowed_areas(area, declared, inside)
            with open(path, encoding='utf-8', errors='replace') as handle:
                for number, line in enumerate(handle, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = owning_area(match.group(1), areas)
                    if target is None or target in allowed:
                        continue
                    if target in declared.private:
                        problems.append(f'{relative}:{number}: header includes "{match.group(1)}" but area '
                                        f'{area} declares {target} PRIVATE: declare it PUBLIC or include '
                                        f'it from a .cpp file')
                    else:
                        problems.append(f'{relative}:{number}: includes "{match.group(1)}" but area '
                                        f'{area} does not declare a dependency on {target}')
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--src', required=True, help='the source root (src/)')
    parser.add_argument('--graph', required=True, help='the layering graph written by CMake')
    args = parser.parse_args()
    graph = read_graph(args.graph)
    problems = check(args.src, graph)
    for problem in problems:
        print(problem)
    if problems:
        print(f'layering check failed: {len(problems)} problem(s)')
        return 1
    print(f'layering check passed: {len(graph)} areas')
    return 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""Lists include circles between the program's own files.

A unit is X.h with X.cpp; tests, benchmarks and the build folder are left out. An include is
resolved from the project's top or from the including file's folder. Prints each circle with
the includes that close it and exits 1 when there is any.

    python3 scripts/include_circles.py [project folder]
"""
import os
import re
import sys

INCLUDE = re.compile(r'#include\s+"([^"]+)"')


def product_files(root):
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        parts = rel.split(os.sep)
        if parts[0] in ('build', '.git', 'bench', 'run') or 'tests' in parts:
            dirs[:] = []
            continue
        for f in files:
            if f.endswith(('.h', '.cpp')):
                yield os.path.normpath(os.path.join(rel, f))


def unit(path):
    return os.path.splitext(path)[0]


def include_graph(root):
    files = list(product_files(root))
    units = {unit(f) for f in files}
    graph = {u: set() for u in units}
    for f in files:
        here = os.path.dirname(f)
        with open(os.path.join(root, f), encoding='utf-8', errors='replace') as text:
            for line in text:
                m = INCLUDE.search(line)
                if not m:
                    continue
                for candidate in (os.path.normpath(m.group(1)), os.path.normpath(os.path.join(here, m.group(1)))):
                    target = unit(candidate)
                    if target in units:
                        if target != unit(f):
                            graph[unit(f)].add(target)
                        break
    return graph


def circles(graph):
    """Strongly connected components of more than one unit (Tarjan, without recursion)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            v, successors = work[-1]
            advanced = False
            for w in successors:
                if w not in index:
                    index[w] = low[w] = counter
                    counter += 1
                    stack.append(w)
                    on_stack.add(w)
                    work.append((w, iter(sorted(graph[w]))))
                    advanced = True
                    break
                if w in on_stack:
                    low[v] = min(low[v], index[w])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[v])
            if low[v] == index[v]:
                component = []
                while True:
                    w = stack.pop()
                    on_stack.discard(w)
                    component.append(w)
                    if w == v:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    graph = include_graph(root)
    found = circles(graph)
    for component in found:
        print('circle:', ' <-> '.join(component))
        for a in component:
            print('   ', a, '->', ', '.join(sorted(x for x in graph[a] if x in component)))
    print(len(found), 'circles')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())

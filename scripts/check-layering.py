#!/usr/bin/env python3
"""Refuses includes that run against the library layering.

Every library may include only its own headers and those of the libraries its CMakeLists.txt links
directly; a test or benchmark program may also include what its own program links and the shared test
helpers. Core is the bottom
and links no other library of the tree. The targets, their folders and their direct links come from the
manifest CMake writes at configure time (cmake/LayeringManifest.cmake).

    scripts/check-layering.py BUILD_DIR

Prints one line per violation (file:line: what and why) and exits 1 when there is any.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.c', '.inl')
SIDE_FOLDERS = ('Tests', 'Benchmarks')
BOTTOM = 'VeltoCore'
TEST_SUPPORT = 'VeltoTestSupport'


def load_manifest(build_dir):
    path = os.path.join(build_dir, 'layering-manifest.txt')
    if not os.path.exists(path):
        sys.exit(f'check-layering: {path} is missing; configure the tree first')
    targets = {}
    with open(path) as f:
        for line in f:
            name, kind, folder, sources, links = line.rstrip('\n').split('\t')
            files = set()
            for s in filter(None, sources.split(';')):
                files.add(os.path.normpath(s if os.path.isabs(s) else os.path.join(folder, s)))
            targets[name] = {
                'kind': kind,
                'folder': os.path.normpath(folder),
                'sources': files,
                'links': set(filter(None, links.split(';'))),
            }
    return targets


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build_dir = os.path.abspath(sys.argv[1])
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))
    targets = load_manifest(build_dir)
    ours = set(targets)

    # The library a folder belongs to: the deepest folder that holds one.
    library_of_folder = {}
    for name, t in targets.items():
        if t['kind'] == 'STATIC_LIBRARY':
            library_of_folder.setdefault(t['folder'], name)

    def owning_library(path):
        folder = os.path.dirname(path)
        while folder.startswith(root):
            if folder in library_of_folder:
                return library_of_folder[folder], folder
            folder = os.path.dirname(folder)
        return None, None

    def side_folder(path, module_folder):
        first = os.path.relpath(path, module_folder).split(os.sep)[0]
        return first if first in SIDE_FOLDERS else None

    def direct(name):
        return {l for l in targets[name]['links'] if l in ours}

    # Programs by the side folder of their module they are built from.
    programs_of_side = {}
    for name, t in targets.items():
        if t['kind'] != 'EXECUTABLE':
            continue
        for s in t['sources']:
            lib, folder = owning_library(s)
            side = side_folder(s, folder) if lib else None
            programs_of_side.setdefault((lib, side), set()).add(name)

    def allowed_for(path):
        lib, folder = owning_library(path)
        if lib is None:
            return None, None
        allowed = {lib} | direct(lib)
        side = side_folder(path, folder)
        if side:
            # A file of a test or benchmark program may use what that program links.
            programs = {n for n, t in targets.items() if path in t['sources']}
            programs |= programs_of_side.get((lib, side), set())
            if not programs:
                return None, None  # not built in this configuration (benchmarks off): its links are unknown
            for p in programs:
                allowed |= direct(p)
            # The shared test helpers (log capture, counting allocators) serve benchmarks as well.
            allowed.add(TEST_SUPPORT)
        return lib, allowed

    violations = []
    if direct(BOTTOM):
        violations.append(f'{BOTTOM} links {", ".join(sorted(direct(BOTTOM)))}: '
                          f'Core is the bottom of the tree and uses no other library of it')

    for top in ('Runtime', 'Tools', 'Tests', 'artifacts'):
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for fn in sorted(filenames):
                if not fn.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, fn)
                lib, allowed = allowed_for(path)
                if lib is None:
                    continue
                with open(path, encoding='utf-8', errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        included = m.group(1)
                        local = os.path.normpath(os.path.join(dirpath, included))
                        target = local if os.path.exists(local) else os.path.join(root, included)
                        target = os.path.normpath(target)
                        if not os.path.exists(target):
                            continue  # a system or generated header
                        owner, _ = owning_library(target)
                        if owner is None or owner in allowed:
                            continue
                        rel = os.path.relpath(path, root)
                        violations.append(
                            f'{rel}:{number}: includes {os.path.relpath(target, root)} of {owner}, '
                            f'which {lib} does not link (it may include {", ".join(sorted(allowed))})')

    for v in violations:
        print(v)
    if violations:
        print(f'check-layering: {len(violations)} include(s) against the layering')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())

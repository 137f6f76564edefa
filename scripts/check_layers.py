#!/usr/bin/env python3
"""The layer check: every include line under src/ must go to its own folder
or to a folder its row of cmake/layers.txt allows, and GUI headers may only
be included where the row lists the Qt module (Gui, Widgets, Multimedia,
MultimediaWidgets). Every source
file of a library or test folder must be listed in its CMakeLists.txt.

    scripts/check_layers.py [--src DIR] [--tests DIR] [--layers FILE] [--qt-include DIR]

--qt-include names Qt's header root (the folder holding QtCore/, QtGui/,
QtWidgets/ ...); with it, class-style includes such as <QWidget> are told
apart by module. Exits 1 and prints one line per forbidden edge
("file:line: folder may not include ... (rule)"), 2 for a bad table.
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')

# Qt's header folders by the level of module they belong to.
WIDGETS_DIRS = {'QtWidgets', 'QtPrintSupport', 'QtCharts', 'QtOpenGLWidgets', 'QtSvgWidgets', 'Qsci',
                'QtQuickWidgets', 'QtDataVisualization'}
GUI_DIRS = {'QtGui', 'QtOpenGL', 'QtSvg'}
# Modules a folder may use only when its row names them.
MODULE_DIRS = {'QtMultimedia': 'Multimedia', 'QtMultimediaWidgets': 'MultimediaWidgets'}
WIDGETS_HEADERS = {'qcustomplot.h'}


class TableError(Exception):
    pass


def read_layers(path):
    """The rows in order: folder -> (library, Qt modules, allowed folders)."""
    rows = {}
    order = []
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            text = line.strip()
            if not text or text.startswith('#'):
                continue
            cells = [c.strip() for c in text.split('|')]
            if len(cells) != 4 or not cells[0]:
                raise TableError(f'{path}:{number}: a row needs four cells: folder | library | Qt | allowed')
            folder, library, qt, allowed = cells
            if folder in rows:
                raise TableError(f'{path}:{number}: {folder} has two rows')
            allowed_set = set(allowed.split())
            for other in allowed_set:
                if other not in rows:
                    raise TableError(f'{path}:{number}: {folder} may include {other}, which is not a lower '
                                     'row of the table (the rows go lowest first, so the graph has no cycle)')
            rows[folder] = (library, set(qt.split()), allowed_set)
            order.append(folder)
    return rows, order


def qt_module_index(qt_root):
    """Class-style header name -> 'Widgets', 'Gui' or a module of MODULE_DIRS
    from Qt's header folders."""
    index = {}
    if not qt_root or not os.path.isdir(qt_root):
        return index
    for module in sorted(os.listdir(qt_root)):
        level = ('Widgets' if module in WIDGETS_DIRS else 'Gui' if module in GUI_DIRS
                 else MODULE_DIRS.get(module))
        folder = os.path.join(qt_root, module)
        if level is None or not os.path.isdir(folder):
            continue
        for name in os.listdir(folder):
            if '.' not in name:
                # a Widgets class wins over a Gui one of the same name
                if index.get(name) != 'Widgets':
                    index[name] = level
    return index


def gui_level(header, qt_index):
    """'Widgets', 'Gui', a module of MODULE_DIRS or None for a <...> include."""
    if header in WIDGETS_HEADERS:
        return 'Widgets'
    first = header.split('/')[0]
    if '/' in header:
        if first in WIDGETS_DIRS:
            return 'Widgets'
        if first in GUI_DIRS:
            return 'Gui'
        return MODULE_DIRS.get(first)
    return qt_index.get(header)


def folder_of(path, folders):
    """The longest folder of the table that holds `path` (relative to src)."""
    best = None
    for folder in folders:
        if path == folder or path.startswith(folder + '/'):
            if best is None or len(folder) > len(best):
                best = folder
    return best


SOURCE_ENDINGS = ('.h', '.hpp', '.cpp', '.c')
LISTING_CALL = re.compile(r'\b(tolvara_library|tolvara_test)\s*\(')


def check_listing(top):
    """Files of the library and test folders below `top` that their
    CMakeLists.txt does not name."""
    problems = []
    if not top or not os.path.isdir(top):
        return problems
    for directory, _dirs, files in sorted(os.walk(top)):
        if 'CMakeLists.txt' not in files:
            continue
        with open(os.path.join(directory, 'CMakeLists.txt'), encoding='utf-8') as f:
            text = f.read()
        if not LISTING_CALL.search(text):
            continue
        words = set(re.findall(r'[\w./-]+', text))
        for name in sorted(files):
            if name.endswith(SOURCE_ENDINGS) and name not in words:
                relative = os.path.relpath(os.path.join(directory, name), os.path.dirname(top))
                problems.append(f'{relative}:1: not listed in the SOURCES of '
                                f'{os.path.relpath(os.path.join(directory, "CMakeLists.txt"), os.path.dirname(top))}')
    return problems


def check(src, layers, qt_root=None, tests=None):
    rows, order = read_layers(layers)
    qt_index = qt_module_index(qt_root)
    problems = []
    for directory, _dirs, files in sorted(os.walk(src)):
        for name in sorted(files):
            if not name.endswith(SOURCE_ENDINGS):
                continue
            path = os.path.join(directory, name)
            relative = os.path.relpath(path, src).replace(os.sep, '/')
            source_dir = os.path.dirname(relative)
            if source_dir == '':
                continue  # the program's main(): above every folder
            source = folder_of(source_dir, order)
            if source is None or source != source_dir:
                problems.append(f'{relative}:1: the folder src/{source_dir} has no row in {layers}')
                continue
            _library, modules, allowed = rows[source]
            with open(path, encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, header = m.groups()
                    where = f'{relative}:{number}'
                    if kind == '<':
                        level = gui_level(header, qt_index)
                        if level == 'Widgets' and 'Widgets' not in modules:
                            problems.append(f'{where}: {source} may not include <{header}> '
                                            '(a widget header in a folder without Qt Widgets)')
                        elif level == 'Gui' and not modules & {'Gui', 'Widgets'}:
                            problems.append(f'{where}: {source} may not include <{header}> '
                                            '(a GUI header in a folder without Qt Gui)')
                        elif level in MODULE_DIRS.values() and level not in modules:
                            problems.append(f'{where}: {source} may not include <{header}> '
                                            f'(a Qt {level} header in a folder without it)')
                        continue
                    if os.path.exists(os.path.join(directory, header)) and '/' not in header:
                        continue  # beside the including file
                    target_dir = os.path.dirname(header)
                    target = folder_of(target_dir, order)
                    if target is None:
                        problems.append(f'{where}: "{header}" lies in no folder of {layers}')
                    elif target != source and target not in allowed:
                        problems.append(f'{where}: {source} may not include {target} ("{header}"; '
                                        f'{source} may include: {" ".join(sorted(allowed)) or "nothing"})')
    problems += check_listing(src)
    problems += check_listing(tests)
    return problems


def main(argv=None):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--src', default=os.path.join(root, 'src'))
    parser.add_argument('--tests', default=None, help='also check the listing of the test folders here')
    parser.add_argument('--layers', default=os.path.join(root, 'cmake', 'layers.txt'))
    parser.add_argument('--qt-include', default=None)
    args = parser.parse_args(argv)
    try:
        problems = check(args.src, args.layers, args.qt_include, args.tests)
    except TableError as e:
        print(e, file=sys.stderr)
        return 2
    for p in problems:
        print(p)
    if problems:
        print(f'{len(problems)} problem(s): the layers of cmake/layers.txt or the source lists do not hold', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""The layer check on small scratch trees: what it lets through, what it
refuses and how it names the file, the line and the rule."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, 'scripts', 'check_layers.py')

LAYERS = textwrap.dedent('''\
    # folder | library | Qt | may include
    platform | lib_platform | Core |
    core     | lib_core     | Core Gui | platform
    data     | lib_data     | Core | core platform
    widgets  | lib_widgets  | Core Gui Widgets | core platform
    media    | lib_media    | Core Gui Widgets Multimedia | core platform
    app      | lib_app      | Core Gui Widgets | widgets data core platform
    ''')


class LayerCheckTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.make_tree(self.dir.name)

    def tearDown(self):
        self.dir.cleanup()

    def make_tree(self, root):
        self.root = root
        self.src = os.path.join(self.root, 'src')
        self.qt = os.path.join(self.root, 'qt')
        for module, classes in {'QtCore': ['QString'], 'QtGui': ['QFont', 'QImage'],
                                'QtWidgets': ['QWidget', 'QDialog'], 'QtMultimedia': ['QMediaPlayer']}.items():
            os.makedirs(os.path.join(self.qt, module))
            for c in classes:
                open(os.path.join(self.qt, module, c), 'w').close()
        self.layers = os.path.join(self.root, 'layers.txt')
        self.write_layers(LAYERS)

    def write_layers(self, text):
        with open(self.layers, 'w') as f:
            f.write(text)

    def write(self, relative, text):
        path = os.path.join(self.src, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w') as f:
            f.write(text)

    def run_check(self):
        result = subprocess.run([sys.executable, SCRIPT, '--src', self.src, '--layers', self.layers,
                                 '--qt-include', self.qt], capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr

    def test_cases(self):
        # (file, text, exit code, words the report must hold)
        cases = [
            ('core/a.cpp', '#include "core/b.h"\n#include "platform/p.h"\n#include <QString>\n#include <QFont>\n',
             0, []),
            ('core/a.cpp', '#include "b.h"\n', 0, []),  # beside the file
            ('app/main_window.cpp', '#include "widgets/w.h"\n#include "data/d.h"\n#include <QDialog>\n', 0, []),
            ('core/a.cpp', '#include "core/b.h"\n#include "widgets/w.h"\n', 1,
             ['core/a.cpp:2:', 'core may not include widgets', '"widgets/w.h"']),
            ('data/d.cpp', '#include "app/main_window.h"\n', 1, ['data/d.cpp:1:', 'data may not include app']),
            ('data/d.cpp', '#include "widgets/w.h"\n', 1, ['data may not include widgets']),  # same level
            ('core/a.cpp', '\n#include <QWidget>\n', 1, ['core/a.cpp:2:', '<QWidget>', 'widget header']),
            ('core/a.cpp', '#include <QtWidgets/QDialog>\n', 1, ['<QtWidgets/QDialog>']),
            ('data/d.cpp', '#include <QImage>\n', 1, ['data/d.cpp:1:', '<QImage>', 'GUI header']),
            ('media/m.cpp', '#include <QMediaPlayer>\n#include <QtMultimedia/QAudioOutput>\n', 0, []),
            ('app/a.cpp', '#include <QMediaPlayer>\n', 1, ['app/a.cpp:1:', '<QMediaPlayer>', 'Multimedia']),
            ('app/a.cpp', '#include <QtMultimedia/QAudioOutput>\n', 1, ['Multimedia header']),
            ('core/a.cpp', '#include "nowhere/x.h"\n', 1, ['"nowhere/x.h" lies in no folder']),
            ('stray/s.cpp', '#include "core/b.h"\n', 1, ['src/stray has no row']),
        ]
        for relative, text, code, words in cases:
            with self.subTest(file=relative, text=text), tempfile.TemporaryDirectory() as scratch:
                self.make_tree(scratch)
                self.write(relative, text)
                for name in ('core/b.h', 'platform/p.h', 'widgets/w.h', 'data/d.h'):
                    if name != relative:
                        self.write(name, '')
                got, report = self.run_check()
                self.assertEqual(got, code, report)
                for w in words:
                    self.assertIn(w, report)

    def test_every_file_of_a_library_or_test_folder_is_listed(self):
        self.write('core/CMakeLists.txt', 'tolvara_library(lib_core SOURCES a.cpp a.h)\n')
        self.write('core/a.cpp', '')
        self.write('core/a.h', '')
        self.assertEqual(self.run_check()[0], 0)
        self.write('core/forgotten.h', '')
        code, report = self.run_check()
        self.assertEqual(code, 1, report)
        self.assertIn('core/forgotten.h:1: not listed in the SOURCES of src/core/CMakeLists.txt', report)

    def test_a_table_with_a_cycle_is_refused(self):
        self.write_layers(LAYERS.replace('platform | lib_platform | Core |',
                                         'platform | lib_platform | Core | core'))
        self.write('core/a.cpp', '')
        code, report = self.run_check()
        self.assertEqual(code, 2, report)
        self.assertIn('platform may include core', report)


if __name__ == '__main__':
    unittest.main()

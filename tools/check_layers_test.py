#!/usr/bin/env python3
"""Tests of check_layers.py on small trees of its own: each case builds a
git checkout with a README of layer rules and a few sources, and checks
what the script reports."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "check_layers.py")

README = """# A project

### Layer rules

| layer | may include |
|---|---|
| `ui/` | |
| `ui/terminal/` | `ui/` |
| `db/table/` | `db/btree/` |
| `db/btree/` | |
| `tool/` | `public` |
| `tests/` | `ui/`, `ui/terminal/`, `db/table/`, `db/btree/`, `tool/` |

| public header | what it is |
|---|---|
| `db/table/table.h` | the tables |

| system header | only in |
|---|---|
| `curses.h` | `ui/terminal/` |

| no include cycles in | note |
|---|---|
| `db/table/` | |

## Next section
"""

# A sound tree: every include keeps the rules above.
SOUND = {
    "ui/screen.h": "",
    "ui/terminal/term.cpp": '#include <curses.h>\n#include "ui/screen.h"\n',
    "db/btree/btree.h": "",
    "db/btree/tree.h": '#include "db/btree/btree.h"\n',
    "db/table/table.h": "",
    "db/table/io.h": "",
    "db/table/io.cpp": '#include "db/table/io.h"\n#include "db/table/cache.h"\n',
    "db/table/cache.h": "",
    "db/table/cache.cpp": '#include "db/table/table.h"\n#include "db/btree/tree.h"\n',
    "db/table/table.cpp": '#include "db/table/io.h"\n',
    "tool/main.cpp": '#include "db/table/table.h"\n#include "tool/own.h"\n#include "generated.h"\n',
    "tool/own.h": "#include <vector>\n",
    "tests/t.cpp": '#include "ui/terminal/term.h"\n#include "db/btree/tree.h"\n',
}


class CheckLayersTest(unittest.TestCase):
    def run_on(self, changes, readme=README):
        with tempfile.TemporaryDirectory() as root:
            files = dict(SOUND)
            files.update(changes)
            files["README.md"] = readme
            for path, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write(text)
            git = ["git", "-c", "user.name=t", "-c", "user.email=t@t"]
            subprocess.run(git + ["init", "-q"], cwd=root, check=True)
            subprocess.run(git + ["add", "."], cwd=root, check=True)
            out = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
            return out.returncode, out.stdout + out.stderr

    def test_a_sound_tree_passes(self):
        status, text = self.run_on({})
        self.assertEqual(status, 0, text)
        self.assertEqual(text, "")

    def test_each_broken_rule_is_named(self):
        cases = [
            ("a layer includes one its row does not name",
             {"ui/screen.cpp": '#include "db/table/table.h"\n'},
             "ui/screen.cpp: includes db/table/table.h"),
            ("a program includes an internal header of db/",
             {"tool/rebuild.cpp": '#include "db/btree/tree.h"\n'},
             "tool/rebuild.cpp: includes db/btree/tree.h"),
            ("a nested layer is not included through its parent's name",
             {"db/btree/x.cpp": "", "ui/menu.cpp": '#include "ui/terminal/term.h"\n',
              "ui/terminal/term.h": ""},
             "ui/menu.cpp: includes ui/terminal/term.h"),
            ("nothing includes upwards",
             {"db/btree/up.cpp": '#include "db/table/table.h"\n'},
             "db/btree/up.cpp: includes db/table/table.h"),
            ("a system header outside the layers allowed it",
             {"ui/draw.cpp": "#include <curses.h>\n"},
             "ui/draw.cpp: includes <curses.h>"),
            ("two modules that include each other",
             {"db/table/cache.cpp": '#include "db/table/io.h"\n'},
             "includes itself through others of db/table/"),
            ("a cycle through a third module",
             {"db/table/cache.cpp": '#include "db/table/free.h"\n',
              "db/table/free.h": "",
              "db/table/free.cpp": '#include "db/table/io.h"\n'},
             "includes itself through others of db/table/"),
        ]
        for name, changes, expected in cases:
            with self.subTest(name):
                status, text = self.run_on(changes)
                self.assertEqual(status, 1, text)
                self.assertIn(expected, text)

    def test_the_main_header_does_not_tie_its_sources_into_a_cycle(self):
        # table.cpp includes io.h and io.cpp includes table.h: table.h is
        # public, so it is not one module with table.cpp.
        status, text = self.run_on({"db/table/io.cpp": '#include "db/table/table.h"\n'})
        self.assertEqual(status, 0, text)

    def test_a_readme_without_the_rules_is_an_error(self):
        status, text = self.run_on({}, readme="# A project\n")
        self.assertNotEqual(status, 0)
        self.assertIn("Layer rules", text)


if __name__ == "__main__":
    unittest.main()

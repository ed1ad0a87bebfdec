#!/usr/bin/env python3
"""Checks every #include of the tracked C++ sources against the layer rules
the README states (its section "Layer rules"): which layers each layer may
include, which headers of db/ are public, which system headers only some
layers may include, and in which directories no two files may include each
other, directly or through others.

Usage: check_layers.py [SOURCE_DIR]   (default: the directory above tools/)
Prints each broken rule and exits 1; exits 0 when every include keeps them.
"""

import os
import re
import subprocess
import sys

SECTION = "### Layer rules"


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def names(cell):
    """The `quoted` names of a table cell."""
    return re.findall(r"`([^`]+)`", cell)


def read_rules(readme_text):
    """The tables of the README's layer rules, by their first header cell."""
    start = readme_text.find(SECTION)
    if start < 0:
        raise SystemExit("check_layers: the README has no section %r" % SECTION)
    end = readme_text.find("\n#", start + len(SECTION))
    section = readme_text[start:end if end >= 0 else len(readme_text)]
    tables = {}
    current = None
    for line in section.splitlines():
        if not line.startswith("|"):
            current = None
            continue
        row = cells(line)
        if current is None:
            current = row[0].lower()
            tables[current] = []
        elif not set("".join(row)) <= set("-: "):
            tables[current].append(row)
    for needed in ("layer", "public header", "system header", "no include cycles in"):
        if needed not in tables:
            raise SystemExit("check_layers: the README's layer rules lack the table %r" % needed)
    return tables


class Rules:
    def __init__(self, tables):
        self.layers = {}  # layer directory -> allowed directories and files
        for row in tables["layer"]:
            layer = names(row[0])
            if len(layer) != 1:
                raise SystemExit("check_layers: a layer row must name one directory: %r" % row)
            self.layers[layer[0]] = names(row[1])
        self.public = set()
        for row in tables["public header"]:
            self.public.update(names(row[0]))
        self.system = []  # (headers, layers that may include them)
        for row in tables["system header"]:
            self.system.append((set(names(row[0])), names(row[1])))
        self.acyclic = [d for row in tables["no include cycles in"] for d in names(row[0])]

    def layer_of(self, path):
        """The longest layer directory holding path, or None."""
        best = None
        for layer in self.layers:
            if path.startswith(layer) and (best is None or len(layer) > len(best)):
                best = layer
        return best

    def allowed(self, source, target):
        """Whether source may include the project file target."""
        home = self.layer_of(source)
        there = self.layer_of(target)
        if home is None or there is None:
            return True  # outside the layers (generated, third-party)
        if there == home:
            return True
        for entry in self.layers[home]:
            if entry == "public":
                if target in self.public:
                    return True
            elif entry.endswith("/"):
                # A directory: the files of that layer, not of a layer
                # nested in it (which a row names of its own).
                if there == entry:
                    return True
            elif entry == target:
                return True
        return False


INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def tracked_sources(root):
    out = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], cwd=root, capture_output=True,
                         text=True)
    if out.returncode != 0:
        raise SystemExit("check_layers: %s is not a git checkout: %s" % (root, out.stderr.strip()))
    return out.stdout.split()


def module(path, public):
    """A source and its header are one module, except a public header, which
    many sources may implement."""
    return path if path in public else os.path.splitext(path)[0]


def cycles(graph):
    """Every module that reaches itself through the graph."""
    found = []
    for start in sorted(graph):
        seen, stack = set(), [start]
        while stack:
            for nxt in graph.get(stack.pop(), ()):
                if nxt not in seen:
                    seen.add(nxt)
                    stack.append(nxt)
        if start in seen:
            found.append(start)
    return found


def check(root):
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        rules = Rules(read_rules(f.read()))
    sources = tracked_sources(root)
    project = set(sources)
    problems = []
    graphs = {d: {} for d in rules.acyclic}
    for source in sources:
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for kind, target in INCLUDE.findall(text):
            if kind == "<":
                for headers, layers in rules.system:
                    if target in headers and not any(source.startswith(l) for l in layers):
                        problems.append("%s: includes <%s>, which only %s may include" %
                                        (source, target, ", ".join(layers)))
                continue
            if target not in project:
                continue  # generated in the build directory, or not ours
            if not rules.allowed(source, target):
                problems.append("%s: includes %s, across the layers (%s may include %s)" %
                                (source, target, rules.layer_of(source),
                                 ", ".join(rules.layers[rules.layer_of(source)]) or "nothing"))
            for d in rules.acyclic:
                if source.startswith(d) and target.startswith(d):
                    a, b = module(source, rules.public), module(target, rules.public)
                    if a != b:
                        graphs[d].setdefault(a, set()).add(b)
    for d, graph in graphs.items():
        for m in cycles(graph):
            problems.append("%s: includes itself through others of %s" % (m, d))
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(
        os.path.abspath(__file__)))
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print("check_layers: %d include%s break the README's layer rules" %
              (len(problems), "" if len(problems) == 1 else "s"))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

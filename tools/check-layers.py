#!/usr/bin/env python3
"""Checks that the core's layers depend on each other one way only.

Each top folder of the core is a layer and a static library; a source file may include headers
of its own layer and of the layers below it, never of a layer above. CMake would link a cycle
between static libraries without a word, so this script is what keeps the order. Qt belongs to
ui/ alone, and not to ui/model/, which holds the windows' rules without Qt. Prints each wrong include and exits 1 when there is one.
"""

import pathlib
import re
import sys

# Lowest first. The front ends (console/, ui/) sit above every layer.
LAYERS = ["base", "text", "model", "archive", "files", "engine", "settings", "platform"]
FRONT_ENDS = ["console", "ui"]
RANK = {name: rank for rank, name in enumerate(LAYERS)}
RANK.update({name: len(LAYERS) for name in FRONT_ENDS})

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def problems(top: pathlib.Path):
    for folder, rank in RANK.items():
        for path in sorted((top / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp", ".c"):
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                kind, target = match.groups()
                where = f"{path.relative_to(top)}:{number}"
                in_ui_model = path.relative_to(top).parts[:2] == ("ui", "model")
                if kind == "<" and target.startswith("Q") and (folder != "ui" or in_ui_model):
                    yield f"{where}: Qt header <{target}> outside ui/ (or in ui/model/)"
                    continue
                if kind != '"' or "/" not in target:
                    continue
                layer = target.split("/", 1)[0]
                if layer not in RANK:
                    continue
                if RANK[layer] > rank or (layer != folder and layer in FRONT_ENDS):
                    yield f"{where}: {folder}/ includes {target} from a layer above it"


def main() -> int:
    top = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent
    found = list(problems(top.resolve()))
    for problem in found:
        print(problem)
    if found:
        print(f"{len(found)} include(s) against the layer order: " + " < ".join(LAYERS))
        return 1
    print("layers in order: " + " < ".join(LAYERS) + " < " + ", ".join(FRONT_ENDS))
    return 0


if __name__ == "__main__":
    sys.exit(main())

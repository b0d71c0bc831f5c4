"""Shared parts of the duplicate-finder benchmark: the tree names, manifests and the way groups of
paths are turned into groups of files that can be compared between tools.

Paths are bytes everywhere. In JSON they are strings in which every byte that is not valid UTF-8
is the lone surrogate U+DC80+byte (Python's "surrogateescape"), so any file name survives.
"""
import json
import os
import stat

TREES = ("mixed", "small", "samesize", "big", "same1k", "same3k", "same10k", "million")
# Folders of the machine that run.py takes as they are (no manifest): the tools are checked
# against each other and against a grouping by content made while the tree is warmed.
EXTERNAL = ("/usr/share", "/usr/lib")
GENERATOR_VERSION = 1


def is_external(tree: str) -> bool:
    """Whether a tree name of run.py's --trees is a folder of the machine (an absolute path)."""
    return tree.startswith("/")


def external_slug(tree: str) -> str:
    """A folder name for the outputs of an external tree: "/usr/share" gives "usr-share"."""
    return tree.strip("/").replace("/", "-") or "root"


def to_text(path: bytes) -> str:
    return path.decode("utf-8", "surrogateescape")


def to_bytes(text: str) -> bytes:
    return text.encode("utf-8", "surrogateescape")


def manifest_path(root: str, tree: str) -> str:
    return os.path.join(root, tree + ".manifest.json")


def tree_path(root: str, tree: str) -> str:
    return os.path.join(root, tree)


def load_manifest(root: str, tree: str):
    """The manifest of one tree, or None when the tree was never finished."""
    try:
        with open(manifest_path(root, tree), encoding="ascii") as f:
            return json.load(f)
    except FileNotFoundError:
        return None


def manifest_groups(root: str, manifest) -> list:
    """The expected duplicate groups as lists of absolute byte paths."""
    base = os.fsencode(tree_path(os.path.abspath(root), manifest["tree"]))
    return [[os.path.join(base, to_bytes(p)) for p in group] for group in manifest["groups"]]


class Normalised:
    """Groups of paths reduced to groups of files: empty files dropped, each file named once by
    (device, inode), groups of fewer than two files dropped. The counters say what was dropped,
    which is how a tool's handling of empty files and hard links shows."""

    def __init__(self, path_groups):
        self.groups = set()  # frozensets of (st_dev, st_ino)
        self.paths = 0  # paths listed by the tool
        self.empty = 0  # listed paths that are empty files
        self.extra_names = 0  # listed paths whose file was already named in the same group
        self.link_only = 0  # groups that were several names of one file (all hard links)
        self.missing = []  # listed paths that do not exist (or are not regular files)
        self.overlap = 0  # files that appear in more than one group
        self.names = {}  # (st_dev, st_ino) -> the first path listed for it, for examples
        seen = set()
        for group in path_groups:
            files = set()
            names = 0  # existing non-empty paths of this group
            for path in group:
                self.paths += 1
                try:
                    st = os.lstat(path)
                except OSError:
                    self.missing.append(path)
                    continue
                if not stat.S_ISREG(st.st_mode):
                    self.missing.append(path)
                    continue
                if st.st_size == 0:
                    self.empty += 1
                    continue
                names += 1
                key = (st.st_dev, st.st_ino)
                self.names.setdefault(key, path)
                if key in files:
                    self.extra_names += 1
                files.add(key)
            if len(files) >= 2:
                self.overlap += len(files & seen)
                seen |= files
                self.groups.add(frozenset(files))
            elif len(files) == 1 and names >= 2:
                self.link_only += 1

    def compare(self, expected: "Normalised"):
        """(agrees, groups missing from this one, groups this one has in excess)."""
        missing = expected.groups - self.groups
        extra = self.groups - expected.groups
        agrees = not missing and not extra and not self.missing and self.overlap == 0
        return agrees, missing, extra

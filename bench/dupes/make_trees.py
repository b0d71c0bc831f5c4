#!/usr/bin/env python3
"""Makes the four trees of the duplicate-finder benchmark, the same bytes for the same seed.

usage: make_trees.py DIR [--seed N] [--only TREE[,TREE...]] [--scale S] [--force] [--verify]

  mixed     20,000 files of 1 KiB-50 MiB (truncated Pareto, median ~3 KB), ~2.2 GB,
            30 % of the files in groups of 2-8 identical copies
  small     200,000 files of 16 B-16 KiB (log-uniform) in a deep random folder tree,
            20 % of the files in groups of 2-4
  samesize  20,000 files of exactly 4096 B, 10 % of the files in groups of 2-4; 90 % of the
            contents start with one of 8 shared 2048-byte heads, the rest is random
  big       40 files of 100-300 MiB (~8.4 GB): 10 identical pairs, 3 pairs that differ only in
            the last byte, 14 files without a twin
  same1k, same3k, same10k
            1,000, 3,000 and 10,000 identical files of 1 KiB in 10 folders: one group
  million   1,000,000 files in the scan benchmark's folders (bench/scan/make_tree.py): 1 % of them
            in groups of 2-4 identical copies of 1-64 KiB, the others sparse files (no data
            blocks) with a size of their own

Every member of a group is a real copy (its own inode) in another folder. Each of the first four
trees also gets a few names with spaces, names and a folder that are not valid UTF-8, hidden names,
4 empty files and 4 hard links (2 to files of a group, 2 to files without a twin). These are part
of the counts above (renamed files), except the empty files and the hard links, which come on top.
The same* trees and million hold plain names only.

Beside each tree DIR/TREE goes DIR/TREE.manifest.json: the expected groups (paths relative to the
tree, one path per file, empty files and hard links left out), the empty files, the hard links, the
near twins and the totals. A tree whose manifest matches the seed, scale and generator version is
kept as it is unless --force is given. --scale shrinks the file counts of mixed, small, samesize,
the same* trees and million and the file sizes of big, for quick tests. --verify reads the tree
back and checks the manifest against the contents.
"""
import argparse
import hashlib
import json
import math
import os
import random
import shutil
import sys
import time
from collections import defaultdict

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "scan"))
from make_tree import make_tree as make_sparse_tree  # noqa: E402  (bench/scan/make_tree.py)
from common import (GENERATOR_VERSION, TREES, Normalised, load_manifest,  # noqa: E402
                    manifest_groups, manifest_path, to_text, tree_path)

BLOCK = 4 << 20
KiB = 1024
MiB = 1024 * 1024
EXTENSIONS = (b".dat", b".jpg", b".txt", b".bin", b".mp3", b".pdf", b".doc")

# Special names given to some files in place of their plain names (kept in their folder).
SPECIAL_NAMES = (
    b"copy with spaces.dat",
    b" leading space.dat",
    b"trailing space .dat",
    b"caf\xe9 latin-1.dat",  # Latin-1 e-acute: not valid UTF-8
    b"\xff\xfe raw bytes.bin",
    b".hidden copy.dat",
    b"r\xc3\xa9sum\xc3\xa9 utf-8.txt",  # valid UTF-8, for contrast
)
# Folders at the top of the tree; each receives one file of a group and one without a twin.
SPECIAL_FOLDERS = (b"folder with spaces", b"dir \xe9\xe8 latin-1", b".hidden dir")
EMPTY_NAMES = (b"empty.dat", b"empty copy.dat", b"empty \xe9.dat", b".empty")
LINK_NAMES = (b"hard link of dup.dat", b"hard link \xfc dup.dat", b"hard link of unique.dat",
              b"unique link 2.dat")


class Content:
    """One distinct content and the files that hold it."""

    def __init__(self, size, head=None):
        self.size = size
        self.head = head  # bytes the content starts with (samesize), or None
        self.files = []  # relative byte paths holding exactly this content
        self.near = []  # relative byte paths holding it with the last byte changed


# ---------------------------------------------------------------- shapes of the four trees

def group_sizes(rng, files_in_groups, weights):
    """Random group sizes (k >= 2, drawn with the given weights over 2, 3, ...) adding up to
    exactly files_in_groups."""
    ks = list(range(2, 2 + len(weights)))
    out = []
    left = files_in_groups
    while left >= 2:
        k = min(rng.choices(ks, weights)[0], left)
        if left - k == 1:
            k = k + 1 if k < ks[-1] else k - 1
        out.append(k)
        left -= k
    if left == 1 and out:
        out[-1] += 1
    return out


def stratified(rng, n, inverse_cdf):
    """n sizes, one from each of n equal slices of the distribution, in ascending order."""
    return [inverse_cdf((i + rng.random()) / n) for i in range(n)]


def assign(rng, sorted_sizes, ks):
    """Contents for a file list: the groups (sizes ks) and single files are shuffled and laid over
    the ascending sizes, a group taking one size from its run of len k; so the size distribution
    of the files stays as drawn whatever the grouping. Returns [(size, k)]."""
    units = ks + [1] * (len(sorted_sizes) - sum(ks))
    rng.shuffle(units)
    out = []
    r = 0
    for k in units:
        out.append((sorted_sizes[r + k // 2], k))
        r += k
    rng.shuffle(out)
    return out


def shape_mixed(rng, scale):
    n = max(60, round(20_000 * scale))
    alpha, low, high = 0.61, 1 * KiB, 50 * MiB
    span = 1 - (low / high) ** alpha

    def pareto(u):
        return int(low * (1 - u * span) ** (-1 / alpha))

    ks = group_sizes(rng, round(n * 0.30), [1] * 7)
    plan = assign(rng, stratified(rng, n, pareto), ks)
    return plan, flat_folders(max(4, n // 100)), {}


def shape_small(rng, scale):
    n = max(100, round(200_000 * scale))
    lo, hi = math.log(16), math.log(16 * KiB)
    ks = group_sizes(rng, round(n * 0.20), [6, 3, 1])
    plan = assign(rng, stratified(rng, n, lambda u: int(math.exp(lo + u * (hi - lo)))), ks)
    return plan, deep_folders(rng, max(8, n // 10)), {}


def shape_samesize(rng, scale):
    n = max(100, round(20_000 * scale))
    ks = group_sizes(rng, round(n * 0.10), [6, 3, 1])
    plan = assign(rng, [4096] * n, ks)
    return plan, flat_folders(max(4, n // 100)), {"heads": 8, "headed": 0.90}


def shape_big(rng, scale):
    lo, hi = 100 * MiB * scale, 300 * MiB * scale
    sizes = stratified(rng, 40 - 10 - 3, lambda u: int(lo + u * (hi - lo)))
    # 10 true pairs, 3 near pairs, 14 single files.
    kinds = [2] * 10 + ["near"] * 3 + [1] * 14
    rng.shuffle(kinds)
    return list(zip(sizes, kinds)), flat_folders(4), {}


def shape_same(count):
    """count identical files of 1 KiB in 10 folders, nothing else (no special names, empty files
    or hard links): the cost of one large group."""
    def shape(rng, scale):
        n = max(20, round(count * scale))
        return [(1 * KiB, n)], flat_folders(10), {"plain": True}
    return shape


SHAPES = {"mixed": shape_mixed, "small": shape_small, "samesize": shape_samesize, "big": shape_big,
          "same1k": shape_same(1_000), "same3k": shape_same(3_000),
          "same10k": shape_same(10_000)}


def flat_folders(n):
    return [b"a%03d/b%d" % (i // 10, i % 10) for i in range(n)]


def deep_folders(rng, n):
    """A random recursive tree: each new folder hangs below a folder chosen at random among the
    ones made before it (or the top), which gives depths around ln(n) and up to about e*ln(n)."""
    folders = [b""]
    for i in range(n):
        parent = folders[rng.randrange(len(folders))]
        folders.append(parent + (b"/" if parent else b"") + b"d%d" % i)
    return folders[1:]


# ---------------------------------------------------------------- laying out and writing

def lay_out(name, rng, scale):
    """The contents of one tree with the relative path of every file."""
    plan, folders, extra = SHAPES[name](rng, scale)
    heads = [rng.randbytes(2048) for _ in range(extra.get("heads", 0))]
    contents = []
    index = 0

    def new_name():
        nonlocal index
        index += 1
        return b"f%06d%s" % (index, rng.choice(EXTENSIONS))

    for size, kind in plan:
        head = None
        if heads and rng.random() < extra["headed"]:
            head = rng.choice(heads)
        c = Content(size, head)
        copies = 2 if kind == "near" else kind
        if copies <= len(folders):
            places = rng.sample(folders, copies)
        elif extra.get("plain"):
            places = [folders[i % len(folders)] for i in range(copies)]  # evenly spread
        else:
            places = [rng.choice(folders) for _ in range(copies)]
        paths = [folder + b"/" + new_name() for folder in places]
        if kind == "near":
            c.files, c.near = paths[:1], paths[1:]
        else:
            c.files = paths
        contents.append(c)
    if extra.get("plain"):
        return contents, [], [], []

    grouped = [c for c in contents if len(c.files) >= 2]
    single = [c for c in contents if len(c.files) == 1 and not c.near]
    picks = iter(interleave(rng.sample(grouped, min(len(grouped), 8)),
                            rng.sample(single, min(len(single), 8))))
    special = []
    for special_name in SPECIAL_NAMES:
        c = next(picks)
        i = len(c.files) - 1  # never the first copy, so plain and special names meet in groups
        c.files[i] = os.path.dirname(c.files[i]) + b"/" + special_name
        special.append(c.files[i])
    for folder in SPECIAL_FOLDERS:
        for c in (rng.choice(grouped), rng.choice(single)):
            i = rng.randrange(len(c.files))
            c.files[i] = folder + b"/" + os.path.basename(c.files[i])
            special.append(c.files[i])
    empties = [rng.choice(folders) + b"/" + n for n in EMPTY_NAMES]
    targets = [rng.choice(grouped).files[0], rng.choice(grouped).files[-1],
               rng.choice(single).files[0], rng.choice(single).files[0]]
    links = []
    for n, target in zip(LINK_NAMES, targets):
        folder = os.path.dirname(target) if n.startswith(b"unique link") else rng.choice(folders)
        links.append((folder + b"/" + n, target))
    return contents, empties, links, special


def interleave(a, b):
    out = []
    for x, y in zip(a, b):
        out += [x, y]
    return out


def write_content(root, c, rng):
    """Writes one content to all its files at once, block by block; near twins get the same
    bytes with the last one inverted. A content of one block is drawn once and written file by
    file (the same bytes), so a group of thousands of files never holds them all open."""
    if c.size <= BLOCK:
        n = c.size
        if c.head is not None:
            block = c.head[:n] + rng.randbytes(n - min(n, len(c.head)))
        else:
            block = rng.randbytes(n)
        near = block[:-1] + bytes([block[-1] ^ 0xFF]) if n else block
        for paths, data in ((c.files, block), (c.near, near)):
            for p in paths:
                with open(os.path.join(root, p), "wb") as f:
                    f.write(data)
        return
    handles = [open(os.path.join(root, p), "wb") for p in c.files + c.near]
    near_from = len(c.files)
    try:
        left = c.size
        first = True
        while left > 0:
            n = min(BLOCK, left)
            if first and c.head is not None:
                block = c.head[:n] + rng.randbytes(n - min(n, len(c.head)))
            else:
                block = rng.randbytes(n)
            first = False
            left -= n
            for i, h in enumerate(handles):
                if left == 0 and i >= near_from:
                    h.write(block[:-1] + bytes([block[-1] ^ 0xFF]))
                else:
                    h.write(block)
    finally:
        for h in handles:
            h.close()


def lay_out_million(top, rng, scale, seed):
    """The million-file tree: the scan benchmark's sparse tree (every file a size of its own, so
    no tool has to read it) with 1 % of the files replaced by groups of 2-4 real copies of
    1-64 KiB. Makes the sparse files and returns the contents still to write."""
    n = max(1_000, round(1_000_000 * scale))
    ks = group_sizes(rng, round(n * 0.01), [6, 3, 1])
    lo, hi = math.log(1 * KiB), math.log(64 * KiB)
    sizes = [int(math.exp(lo + rng.random() * (hi - lo))) for _ in ks]
    folders = [os.fsencode(f) for f in
               make_sparse_tree(top, n - sum(ks), n - sum(ks), f"{seed}:million:sparse",
                                avoid=frozenset(sizes))]
    contents = []
    index = 0
    for size, k in zip(sizes, ks):
        c = Content(size)
        for folder in rng.sample(folders, k):
            index += 1
            c.files.append(folder + b"/dup-%06d.dat" % index)
        contents.append(c)
    return contents


def make_tree(root, name, seed, scale):
    top = tree_path(root, name)
    # A half-made tree must never look finished: the manifest goes first and comes back last.
    if os.path.exists(manifest_path(root, name)):
        os.unlink(manifest_path(root, name))
    if os.path.exists(top):
        shutil.rmtree(top)
    t0 = time.perf_counter()
    if name == "million":
        return make_million(root, name, seed, scale, t0)
    layout_rng = random.Random(f"{seed}:{name}:layout")
    data_rng = random.Random(f"{seed}:{name}:data")
    contents, empties, links, special = lay_out(name, layout_rng, scale)

    top_b = os.fsencode(top)
    folders = {os.path.dirname(p) for c in contents for p in c.files + c.near}
    folders |= {os.path.dirname(p) for p in empties} | {os.path.dirname(l) for l, _ in links}
    for folder in sorted(folders):
        os.makedirs(os.path.join(top_b, folder), exist_ok=True)
    total = 0
    files = 0
    for c in contents:
        write_content(top_b, c, data_rng)
        total += c.size * (len(c.files) + len(c.near))
        files += len(c.files) + len(c.near)
    for p in empties:
        open(os.path.join(top_b, p), "wb").close()
    for link, target in links:
        os.link(os.path.join(top_b, target), os.path.join(top_b, link))

    return write_manifest(root, name, seed, scale, t0, contents, files, total, empties, links,
                          special)


def make_million(root, name, seed, scale, t0):
    top = tree_path(root, name)
    os.makedirs(top)
    contents = lay_out_million(top, random.Random(f"{seed}:{name}:layout"), scale, seed)
    sparse = 0
    sparse_bytes = 0
    for folder, _, names in os.walk(top):
        for n in names:
            sparse += 1
            sparse_bytes += os.lstat(os.path.join(folder, n)).st_size
    data_rng = random.Random(f"{seed}:{name}:data")
    top_b = os.fsencode(top)
    for c in contents:
        write_content(top_b, c, data_rng)
    files = sparse + sum(len(c.files) for c in contents)
    total = sum(c.size * len(c.files) for c in contents)
    note = (f"{sparse:,} of the files are sparse (no data blocks) with a size of their own "
            f"({sparse_bytes / 1e12:.0f} TB apparent, not counted in the bytes)")
    return write_manifest(root, name, seed, scale, t0, contents, files, total, [], [], [], note)


def write_manifest(root, name, seed, scale, t0, contents, files, total, empties, links, special,
                   note=None):
    groups = sorted(sorted(c.files) for c in contents if len(c.files) >= 2)
    manifest = {
        "generator": GENERATOR_VERSION,
        "tree": name,
        "seed": seed,
        "scale": scale,
        "files": files,  # files with content (each its own inode), empty files and links apart
        "bytes": total,
        "groups": [[to_text(p) for p in g] for g in groups],
        "group_files": sum(len(g) for g in groups),
        "group_bytes": sum(c.size * len(c.files) for c in contents if len(c.files) >= 2),
        "near": [[to_text(p) for p in c.files + c.near] for c in contents if c.near],
        "empty": [to_text(p) for p in empties],
        "hardlinks": [[to_text(l), to_text(t)] for l, t in links],
        "special": [to_text(p) for p in special],
        "seconds": round(time.perf_counter() - t0, 1),
    }
    if note:
        manifest["note"] = note
    with open(manifest_path(root, name) + ".tmp", "w", encoding="ascii") as f:
        json.dump(manifest, f, indent=0)
    os.replace(manifest_path(root, name) + ".tmp", manifest_path(root, name))
    return manifest


def verify(root, name, manifest):
    """Groups the tree's files by content (size and SHA-256) and compares with the manifest.
    Only files that share their size with another file are read."""
    by_size = defaultdict(list)
    seen = set()
    top = os.fsencode(tree_path(root, name))
    for folder, _, names in os.walk(top):
        for n in names:
            p = os.path.join(folder, n)
            st = os.lstat(p)
            if (st.st_dev, st.st_ino) in seen or st.st_size == 0:
                continue
            seen.add((st.st_dev, st.st_ino))
            by_size[st.st_size].append(p)
    by_content = defaultdict(list)
    for size, paths in by_size.items():
        if len(paths) < 2:
            continue
        for p in paths:
            h = hashlib.sha256()
            with open(p, "rb") as f:
                while chunk := f.read(BLOCK):
                    h.update(chunk)
            by_content[(size, h.digest())].append(p)
    found = Normalised([g for g in by_content.values() if len(g) >= 2])
    expected = Normalised(manifest_groups(root, manifest))
    agrees, missing, extra = found.compare(expected)
    return agrees and len(expected.groups) == len(manifest["groups"]), len(missing), len(extra)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("dir")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--only", default=",".join(TREES), help="comma-separated tree names")
    ap.add_argument("--scale", type=float, default=1.0)
    ap.add_argument("--force", action="store_true", help="remake trees that are up to date")
    ap.add_argument("--verify", action="store_true", help="check each manifest against the tree")
    args = ap.parse_args()
    names = [t for t in args.only.split(",") if t]
    for t in names:
        if t not in TREES:
            ap.error(f"unknown tree {t!r} (trees: {', '.join(TREES)})")
    root = os.path.abspath(args.dir)
    os.makedirs(root, exist_ok=True)
    ok = True
    for name in names:
        old = load_manifest(root, name)
        if (not args.force and old and old["generator"] == GENERATOR_VERSION
                and old["seed"] == args.seed and old["scale"] == args.scale
                and os.path.isdir(tree_path(root, name))):
            m = old
            print(f"{name}: up to date ({m['files']} files, {m['bytes'] / 1e9:.2f} GB)")
        else:
            m = make_tree(root, name, args.seed, args.scale)
            print(f"{name}: made {m['files']} files, {m['bytes'] / 1e9:.2f} GB, "
                  f"{len(m['groups'])} groups of {m['group_files']} files "
                  f"({m['group_bytes'] / 1e9:.3f} GB) in {m['seconds']} s")
        if args.verify:
            good, missing, extra = verify(root, name, m)
            print(f"{name}: verify {'ok' if good else 'FAILED'}"
                  + ("" if good else f" ({missing} groups missing, {extra} unexpected)"))
            ok = ok and good
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Makes a reproducible tree of empty-content (sparse) files for the scan benchmark.

usage: make_tree.py DIR [--files N] [--sizes S] [--seed K]

Files are spread over a tree three folders deep (fan-out 20, so up to 8,000 leaf folders);
each file gets one of S distinct sizes, set with ftruncate so the tree takes inodes but no
data blocks. The same seed gives the same tree. The duplicate-finder benchmark
(bench/dupes/make_trees.py) imports make_tree for its million-file tree.
"""
import argparse
import os
import random

FOLDERS = [f"d{a:02d}/e{b:02d}/f{c:02d}" for a in range(20) for b in range(20) for c in range(20)]


def make_tree(top, files, sizes, seed, avoid=frozenset()):
    """Makes the tree under top and returns the relative folders it used, in order. The sizes
    are drawn from 1 B to 4 GB; with sizes >= files every file has a size of its own. Sizes in
    avoid are never used (they are drawn again), so a caller can add files of those sizes
    without making them equal in size to a sparse file."""
    rng = random.Random(seed)
    pool = rng.sample(range(1, 4_000_000_000), sizes)
    if avoid:
        taken = set(pool)
        for i in range(len(pool)):
            while pool[i] in avoid:
                size = rng.randrange(1, 4_000_000_000)
                if size not in taken:
                    pool[i] = size
                    taken.add(size)
    per_folder = -(-files // len(FOLDERS))
    made = 0
    used = []
    for folder in FOLDERS:
        if made >= files:
            break
        path = os.path.join(top, folder)
        os.makedirs(path, exist_ok=True)
        used.append(folder)
        for i in range(min(per_folder, files - made)):
            name = os.path.join(path, f"file-{made:07d}-{rng.randrange(1 << 20):05x}.dat")
            fd = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
            os.ftruncate(fd, pool[made % sizes] if made < sizes else rng.choice(pool))
            os.close(fd)
            made += 1
    return used


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dir")
    ap.add_argument("--files", type=int, default=1_000_000)
    ap.add_argument("--sizes", type=int, default=200_000)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    make_tree(args.dir, args.files, args.sizes, args.seed)
    print(f"made {args.files} files in {args.dir}")


if __name__ == "__main__":
    main()

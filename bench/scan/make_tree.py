#!/usr/bin/env python3
"""Makes a reproducible tree of empty-content (sparse) files for the scan benchmark.

usage: make_tree.py DIR [--files N] [--sizes S] [--seed K]

Files are spread over a tree three folders deep (fan-out 20, so up to 8,000 leaf folders);
each file gets one of S distinct sizes, set with ftruncate so the tree takes inodes but no
data blocks. The same seed gives the same tree.
"""
import argparse
import os
import random


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dir")
    ap.add_argument("--files", type=int, default=1_000_000)
    ap.add_argument("--sizes", type=int, default=200_000)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()

    rng = random.Random(args.seed)
    sizes = rng.sample(range(1, 4_000_000_000), args.sizes)
    folders = [f"d{a:02d}/e{b:02d}/f{c:02d}" for a in range(20) for b in range(20) for c in range(20)]
    per_folder = -(-args.files // len(folders))
    made = 0
    for folder in folders:
        if made >= args.files:
            break
        path = os.path.join(args.dir, folder)
        os.makedirs(path, exist_ok=True)
        for i in range(min(per_folder, args.files - made)):
            name = os.path.join(path, f"file-{made:07d}-{rng.randrange(1 << 20):05x}.dat")
            fd = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
            os.ftruncate(fd, sizes[made % args.sizes] if made < args.sizes else rng.choice(sizes))
            os.close(fd)
            made += 1
    print(f"made {made} files in {args.dir}")


if __name__ == "__main__":
    main()

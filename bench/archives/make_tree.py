#!/usr/bin/env python3
"""Makes the archive benchmark's trees from a seed.

    make_tree.py DIR [--seed 1] [--members 10000] [--mean-kib 100] [--per-archive 50]

DIR/archives/  zip, 7z and tar.gz archives (a third of the members each), written by bsdtar
               with its default settings (zip: deflate; 7z: LZMA in one solid block per
               archive; tar.gz: gzip), PER-ARCHIVE members each in two folder levels
DIR/plain/     plain copies of every second member, in folders of 100 files
DIR/repacked/  every second archive again, with the same members packed as the next kind
               (zip as 7z, 7z as tar.gz, tar.gz as zip): the destination of the whole-archive
               and member-by-member runs
DIR/MANIFEST   the seed and the counts; a tree whose MANIFEST matches is not made again

Member sizes are log-uniform between 2 KiB and 512 KiB (mean about 94 KiB, so 10,000 members
are about 0.94 GB); each member is half random bytes and half a repeated random 1 KiB block,
so it compresses to about half. The bytes depend only on the seed.
"""
import argparse
import math
import os
import random
import shutil
import subprocess
import sys

KINDS = [("zip", ".zip", ["--format", "zip"]),
         ("7z", ".7z", ["--format", "7zip"]),
         ("tgz", ".tar.gz", ["-z", "--format", "ustar"])]


def member_bytes(rng, size):
    half = size // 2
    block = rng.randbytes(1024)
    rest = size - half
    return rng.randbytes(half) + (block * (rest // 1024 + 1))[:rest]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dir")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--members", type=int, default=10000)
    ap.add_argument("--per-archive", type=int, default=50)
    args = ap.parse_args()

    settings = (f"seed {args.seed}\nmembers {args.members}\nper-archive {args.per_archive}\n"
                f"generator 2\n")
    mpath = os.path.join(args.dir, "MANIFEST")
    if os.path.exists(mpath) and open(mpath).read().startswith(settings):
        print(f"{args.dir}: up to date", file=sys.stderr)
        return
    shutil.rmtree(args.dir, ignore_errors=True)
    staging = os.path.join(args.dir, "staging")
    archives = os.path.join(args.dir, "archives")
    plain = os.path.join(args.dir, "plain")
    repacked = os.path.join(args.dir, "repacked")
    copies = 0
    repacked_members = 0
    repacked_archives = 0
    rng = random.Random(args.seed)
    lo, hi = math.log(2048), math.log(512 * 1024)
    total = 0
    n_archives = (args.members + args.per_archive - 1) // args.per_archive
    index = 0
    for a in range(n_archives):
        kind, ext, flags = KINDS[a % len(KINDS)]
        src = os.path.join(staging, f"a{a:04d}")
        names = []
        for m in range(min(args.per_archive, args.members - index)):
            size = int(math.exp(rng.uniform(lo, hi)))
            data = member_bytes(rng, size)
            rel = f"d{m % 5}/s{m % 3}/m{index:05d}.bin"
            path = os.path.join(src, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
            names.append(rel)
            if index % 2 == 0:
                copies += 1
                copy = os.path.join(plain, f"p{index // 200:03d}", f"copy{index:05d}.bin")
                os.makedirs(os.path.dirname(copy), exist_ok=True)
                with open(copy, "wb") as f:
                    f.write(data)
            total += size
            index += 1
        out = os.path.join(archives, kind, f"a{a:04d}{ext}")
        os.makedirs(os.path.dirname(out), exist_ok=True)
        subprocess.run(["bsdtar", "-cf", out] + flags + ["-C", src] + names, check=True)
        if a % 2 == 0:
            rkind, rext, rflags = KINDS[(a + 1) % len(KINDS)]
            rout = os.path.join(repacked, rkind, f"r{a:04d}{rext}")
            os.makedirs(os.path.dirname(rout), exist_ok=True)
            subprocess.run(["bsdtar", "-cf", rout] + rflags + ["-C", src] + names, check=True)
            repacked_members += len(names)
            repacked_archives += 1
        shutil.rmtree(src)
    shutil.rmtree(staging, ignore_errors=True)
    with open(mpath, "w") as f:
        f.write(settings + f"archives {n_archives}\nbytes {total}\ncopies {copies}\n"
                f"repacked-archives {repacked_archives}\nrepacked-members {repacked_members}\n")
    print(f"{args.dir}: {index} members, {total / 1e9:.2f} GB, {n_archives} archives",
          file=sys.stderr)


if __name__ == "__main__":
    main()

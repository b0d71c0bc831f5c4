#!/usr/bin/env python3
"""Runs vesk in each archive mode on a tree of make_tree.py and prints a markdown table.

    run.py DIR --vesk PATH [--rounds 3] [--backends libarchive,7zip] [--out REPORT.md]

Each mode is measured against the floor of extracting every member of the archives it reads
once: `bsdtar -xOf ARCHIVE > /dev/null` for each of them, one after the other. Wall and CPU
times are medians of the rounds (floor and mode alternate within a round, warm page cache);
peak memory is GNU time's maximum resident set. Every run is checked: the identical pairs in
its JSON must be those the tree was made with, and the program's temporary folder must be
empty afterwards. The exit status is 1 when a check fails.

With --backends naming more than one archive backend (`vesk --archive-backend`), every mode is
run with each backend in the same rounds, one after the other, and a second table compares
each backend's wall and CPU time with the first one's, paired round by round.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def archives_in(folder):
    found = []
    for root, _dirs, files in os.walk(folder):
        found += [os.path.join(root, f) for f in files]
    return sorted(found)


def timed(argv_list, stdout=subprocess.DEVNULL, env=None):
    """Runs the commands one after the other; wall, CPU (user+sys) seconds, peak RSS KiB."""
    wall = 0.0
    cpu = 0.0
    peak = 0
    for argv in argv_list:
        with tempfile.NamedTemporaryFile("r") as tf:
            start = time.monotonic()
            r = subprocess.run(["/usr/bin/time", "-f", "%U %S %M", "-o", tf.name] + argv,
                               stdout=stdout, stderr=subprocess.PIPE, env=env)
            wall += time.monotonic() - start
            if r.returncode != 0:
                raise RuntimeError(f"{' '.join(argv)}: exit {r.returncode}: {r.stderr[-500:]!r}")
            user, system, rss = tf.read().split()[-3:]
            cpu += float(user) + float(system)
            peak = max(peak, int(rss))
    return wall, cpu, peak


def warm(folder):
    for path in archives_in(folder):
        with open(path, "rb") as f:
            while f.read(1 << 20):
                pass


def pair_count(json_path):
    """Identical pairs in a result: each group of n identical files, the copies of one file
    (every member and file of the tree is unique but for its copy), counts n - 1."""
    with open(json_path, encoding="utf-8", errors="surrogateescape") as f:
        return sum(len(g["files"]) - 1 for g in json.load(f)["groups"])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dir")
    ap.add_argument("--vesk", required=True)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--backends", default="libarchive",
                    help="archive backends to run, comma-separated; the first is the reference")
    ap.add_argument("--out")
    args = ap.parse_args()
    backends = [b for b in args.backends.split(",") if b]

    d = os.path.abspath(args.dir)
    manifest = dict(line.split(" ", 1) for line in open(os.path.join(d, "MANIFEST")).read().split("\n") if line)
    A, P, R = (os.path.join(d, x) for x in ("archives", "plain", "repacked"))
    tmp = os.path.join(d + "-tmp")
    shutil.rmtree(tmp, ignore_errors=True)
    os.makedirs(tmp)
    env = dict(os.environ, TMPDIR=tmp)
    out_json = os.path.join(tmp, "..", os.path.basename(d) + "-result.json")
    out_json = os.path.abspath(out_json)
    vesk = [args.vesk, "-q", "-r", "--json", out_json]

    copies = int(manifest["copies"])
    modes = [
        ("source archives", vesk + ["-s", A, "-d", P, "--src-archives"], [A], copies),
        ("destination archives", vesk + ["-s", P, "-d", A, "--dest-archives"], [A], copies),
        ("member by member",
         vesk + ["-s", A, "-d", R, "--src-archives", "--dest-archives", "--members-individually"],
         [A, R], int(manifest["repacked-members"])),
        ("whole archives", vesk + ["-s", A, "-d", R, "--src-archives", "--dest-archives"],
         [A, R], int(manifest["repacked-archives"])),
    ]
    for folder in (A, P, R):
        warm(folder)

    failed = False
    rows = []
    paired = []
    floors = {}
    for name, argv, reads, expected_pairs in modes:
        key = tuple(reads)
        floor_cmds = [["bsdtar", "-xOf", a] for f in reads for a in archives_in(f)]
        runs = {b: ([], [], 0) for b in backends}
        for _ in range(args.rounds):
            if key not in floors or len(floors[key][0]) < args.rounds:
                w, c, _m = timed(floor_cmds)
                floors.setdefault(key, ([], []))
                floors[key][0].append(w)
                floors[key][1].append(c)
            for backend in backends:
                w, c, m = timed([argv + ["--archive-backend", backend]], env=env)
                walls, cpus, peak = runs[backend]
                walls.append(w)
                cpus.append(c)
                runs[backend] = (walls, cpus, max(peak, m))
                pairs = pair_count(out_json)
                # The per-user folder stays; nothing may be left inside it.
                left = sum(len(fs) + len(ds) for _r, ds, fs in os.walk(tmp) if _r != tmp)
                if pairs != expected_pairs or left != 0:
                    failed = True
                    print(f"{name} ({backend}): {pairs} pairs (expected {expected_pairs}), "
                          f"{left} temporary entries left", file=sys.stderr)
                print(f"{name} ({backend}): {w:.2f} s", file=sys.stderr)
        fwall = statistics.median(floors[key][0])
        fcpu = statistics.median(floors[key][1])
        walls, cpus, peak = runs[backends[0]]
        wall = statistics.median(walls)
        cpu = statistics.median(cpus)
        rows.append((name, len(floor_cmds), fwall, fcpu, wall, cpu, wall / fwall, peak,
                     expected_pairs))
        ref_walls, ref_cpus, _p = runs[backends[0]]
        for backend in backends[1:]:
            b_walls, b_cpus, b_peak = runs[backend]
            paired.append((name, backend, statistics.median(b_walls), statistics.median(b_cpus),
                           statistics.median([b / r for b, r in zip(b_walls, ref_walls)]),
                           statistics.median([b / r for b, r in zip(b_cpus, ref_cpus)]),
                           b_peak))

    members = int(manifest["members"])
    gb = int(manifest["bytes"]) / 1e9
    lines = [
        f"Tree: {members:,} members, {gb:.2f} GB, in {manifest['archives']} archives (zip, 7z, "
        f"tar.gz by thirds, made by bsdtar with its defaults), seed {manifest['seed']}; plain "
        f"copies of {copies:,} members; {manifest['repacked-archives']} archives repacked as "
        f"another kind. Medians of {args.rounds} rounds, warm page cache.",
        "",
        "| mode | archives read | floor wall | floor CPU | vesk wall | vesk CPU | vesk / floor | "
        "vesk peak RSS | pairs |",
        "|---|---:|---:|---:|---:|---:|---:|---:|---:|",
    ]
    for name, n, fwall, fcpu, wall, cpu, ratio, peak, pairs in rows:
        lines.append(f"| {name} | {n} | {fwall:.2f} s | {fcpu:.2f} s | {wall:.2f} s | "
                     f"{cpu:.2f} s | {ratio:.2f} | {peak / 1024:.0f} MiB | {pairs:,} |")
    if paired:
        lines += [
            "",
            f"Other backends against {backends[0]} (medians of the per-round ratios):",
            "",
            f"| mode | backend | wall | CPU | wall / {backends[0]} | CPU / {backends[0]} | "
            "peak RSS |",
            "|---|---|---:|---:|---:|---:|---:|",
        ]
        for name, backend, wall, cpu, wall_ratio, cpu_ratio, peak in paired:
            lines.append(f"| {name} | {backend} | {wall:.2f} s | {cpu:.2f} s | {wall_ratio:.2f} | "
                         f"{cpu_ratio:.2f} | {peak / 1024:.0f} MiB |")
    report = "\n".join(lines) + "\n"
    print(report)
    if args.out:
        with open(args.out, "w") as f:
            f.write(report)
    shutil.rmtree(tmp, ignore_errors=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""What --json adds to a run of vesk, measured closely enough to tell a few percent apart.

usage: json_cost.py DIR [--vesk PATH] [--trees T,...] [--runs N] [--perf] [--out FILE]

For each tree (a name made by make_trees.py in DIR, or an absolute path) hyperfine runs three
commands N times each, in three blocks that each run the three in turn after warm-up runs:
`vesk -q -r --hidden TREE`, the same with `--json OUT`, and with `--json OUT --unmatched`. The
report gives each mean with its standard error and the difference of the means to -q alone with
the standard error of that difference (the two errors added in quadrature). The runs of
run.py (three rounds, medians) move by more than 5 % between rounds; thirty runs each bring
the error of a mean under 1 % on most trees.

On this machine the runs drift by more than the JSON costs, so the differences of the means
move by several percent from one measurement to the next. --perf measures it from inside the
run instead: `perf record` samples three runs of each --json command, and the report gives the
share of the samples (of all threads, the kernel's included) that fall in the JSON's own code
(building the groups as the pairs come, the unmatched walk, writing the file).

HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and TMPDIR point at a temporary folder for every run.
"""
import argparse
import json
import math
import os
import re
import subprocess
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def measure(vesk, tree, runs, work, blocks=3):
    """Mean and standard error of each command's wall time, by name."""
    out = os.path.join(work, "out.json")
    report = os.path.join(work, "hyperfine.json")
    commands = [
        ("quiet", f"{vesk} -q -r --hidden {tree}"),
        ("json", f"{vesk} -q -r --hidden --json {out} {tree}"),
        ("unmatched", f"{vesk} -q -r --hidden --json {out} --unmatched {tree}"),
    ]
    times = {name: [] for name, _ in commands}
    # hyperfine runs one command's runs back to back; several blocks, each running the three
    # in turn, keep a drift of the machine from favouring one of them.
    for _ in range(blocks):
        argv = ["hyperfine", "-N", "-w", "3", "-r", str(max(2, runs // blocks)), "--export-json",
                report, "--style", "none"]
        for name, command in commands:
            argv += ["-n", name, command]
        subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)
        with open(report) as f:
            for r in json.load(f)["results"]:
                times[r["command"]] += r["times"]
    rows = {}
    for name, ts in times.items():
        mean = sum(ts) / len(ts)
        sd = math.sqrt(sum((t - mean) ** 2 for t in ts) / (len(ts) - 1))
        rows[name] = (mean, sd / math.sqrt(len(ts)))
    return rows


# The functions that do the JSON's work and nothing else.
JSON_CODE = re.compile(r"ResultGroups|writeJson|resultsJson|appendJsonString|forEachUnmatched")


def json_share(vesk, tree, work, extra, runs=3):
    """Mean share (%) of perf samples in the JSON's code over `runs` runs."""
    data = os.path.join(work, "perf.data")
    shares = []
    for _ in range(runs):
        subprocess.run(["perf", "record", "-q", "-o", data, vesk, "-q", "-r", "--hidden",
                        "--json", os.path.join(work, "out.json")] + extra + [tree],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        report = subprocess.run(["perf", "report", "-i", data, "--no-children", "--stdio",
                                 "--sort", "sym"], check=True, capture_output=True,
                                text=True).stdout
        share = 0.0
        for line in report.splitlines():
            m = re.match(r"\s*([0-9.]+)%\s+\[[.k]\]\s+(.*)", line)
            if m and JSON_CODE.search(m.group(2)):
                share += float(m.group(1))
        shares.append(share)
    return sum(shares) / len(shares)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("dir")
    ap.add_argument("--vesk", default=os.path.join(REPO, "build", "vesk"))
    ap.add_argument("--trees", default="small,mixed,samesize,same10k,/usr/share,/usr/lib")
    ap.add_argument("--runs", type=int, default=30)
    ap.add_argument("--perf", action="store_true",
                    help="the JSON's share of perf samples instead of wall times")
    ap.add_argument("--out")
    args = ap.parse_args()
    vesk = os.path.abspath(args.vesk)
    lines = ["| tree | -q (ms) | -q --json (ms) | --json adds | -q --json --unmatched (ms) "
             "| --json --unmatched adds |",
             "|---|---:|---:|---:|---:|---:|"]
    with tempfile.TemporaryDirectory(prefix="vesk-json-cost-") as work:
        for sub in ("home", "config", "data", "tmp"):
            os.makedirs(os.path.join(work, sub))
        os.environ.update(HOME=os.path.join(work, "home"),
                          XDG_CONFIG_HOME=os.path.join(work, "config"),
                          XDG_DATA_HOME=os.path.join(work, "data"),
                          TMPDIR=os.path.join(work, "tmp"))
        if args.perf:
            lines = ["| tree | --json: share of samples in its code | --json --unmatched |",
                     "|---|---:|---:|"]
        for tree in args.trees.split(","):
            path = tree if os.path.isabs(tree) else os.path.join(args.dir, tree)
            print(f"{tree} ...", file=sys.stderr)
            if args.perf:
                shares = [json_share(vesk, path, work, extra) for extra in ([], ["--unmatched"])]
                lines.append(f"| {tree} | {shares[0]:.2f} % | {shares[1]:.2f} % |")
                continue
            rows = measure(vesk, path, args.runs, work)
            q, qe = rows["quiet"]
            cells = [tree, f"{q * 1000:.1f} ± {qe * 1000:.1f}"]
            for name in ("json", "unmatched"):
                m, e = rows[name]
                diff = (m / q - 1) * 100
                err = math.hypot(e / q, qe * m / (q * q)) * 100
                cells += [f"{m * 1000:.1f} ± {e * 1000:.1f}", f"{diff:+.1f} ± {err:.1f} %"]
            lines.append("| " + " | ".join(cells) + " |")
    text = "\n".join(lines) + "\n"
    sys.stdout.write(text)
    if args.out:
        with open(args.out, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Times vesk against jdupes, rmlint, fdupes, rdfind and duff on the trees made by make_trees.py,
each in its report-only mode, plus two floors: the walk (find) and one read of every file that
belongs to a duplicate group. Checks that every tool finds the groups of the manifest.

usage: run.py DIR [--vesk PATH] [--trees T,...] [--tools T,...] [--rounds R] [--slow S]
              [--kill-after S] [--seed N] [--work DIR] [--out FILE]

For each tree: every file is read once (warm page cache), then R paired rounds: in each round
every command runs once, in a shuffled order. Each run is timed from spawn to reaping; CPU time
(user + system) and peak resident memory come from the child's rusage (wait4), children of the
child included. A command whose run takes longer than --slow seconds runs no further rounds
(its medians are over the rounds it ran, and the report says so); a run past --kill-after seconds
is killed. Every command's working folder and output files are under --work, never in the tree.
The report (markdown) goes to standard output and to --out; progress goes to standard error.
"""
import argparse
import datetime
import json
import os
import platform
import random
import shutil
import signal
import statistics
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from common import (TREES, Normalised, load_manifest, manifest_groups,  # noqa: E402
                    to_bytes, tree_path)

TOOLS = ("vesk", "jdupes", "rmlint", "fdupes", "rdfind", "duff")
FLOORS = ("walk", "read")
TIME = "/usr/bin/time"  # GNU time
REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# How each tool treats empty files and several names of one file (hard links) in the mode used
# here, from its manual; the observed counts per tree are in the agreement details.
HANDLING = {
    "vesk": "empty files are left out (--zero takes them); names of one file (same device and "
            "inode) are the same file, never a pair of each other, but each name is paired with "
            "the file's real copies",
    "jdupes": "empty files are left out (-z takes them); hard links are not duplicates of each "
              "other (-H makes them so), yet a second name of a file may still be printed in "
              "the set of that file's real copies",
    "rmlint": "empty files are a lint type of their own, not duplicates (-T df leaves them out); "
              "hard links are duplicates (--hardlinked is the default), a set may be hard links "
              "only",
    "fdupes": "empty files are duplicates of each other (-n leaves them out); hard links are not "
              "duplicates (-H makes them so): one name per file is listed",
    "rdfind": "empty files are left out (-ignoreempty true, i.e. -minsize 1); all but one name of "
              "a file are dropped before comparing (-removeidentinode true)",
    "duff": "empty files are duplicates of each other (-z leaves them out); hard links are "
            "duplicates (-p, physical mode, makes them one file), a cluster may be hard links only",
}


class Command:
    def __init__(self, name, kind, argv, outdir, stdin=None, stdout=None, parse=None, output=None):
        self.name = name
        self.kind = kind  # "tool" or "floor"
        self.argv = argv
        self.outdir = outdir  # working folder; emptied before each run (except the inputs)
        self.stdin = stdin
        self.stdout = stdout or os.path.join(outdir, "stdout")
        self.stderr = os.path.join(outdir, "stderr")
        self.parse = parse  # function(command) -> list of groups of byte paths
        self.output = output  # the file parse reads, when not stdout
        self.runs = []
        self.stopped = None  # why no further rounds ran


class Run:
    def __init__(self, wall, cpu, rss_kib, code, killed):
        self.wall, self.cpu, self.rss_kib, self.code, self.killed = wall, cpu, rss_kib, code, killed


# ---------------------------------------------------------------- parsing the tools' outputs

def read(path):
    with open(path, "rb") as f:
        return f.read()


def blank_line_sets(cmd):
    """jdupes, fdupes and rmlint's fdupes formatter: one path a line, sets split by blank lines."""
    groups, current = [], []
    for line in read(cmd.output or cmd.stdout).split(b"\n"):
        if line:
            current.append(line)
        elif current:
            groups.append(current)
            current = []
    if current:
        groups.append(current)
    return groups


def rdfind_results(cmd):
    """rdfind's results file: "duptype id depth size device inode priority name"; the first
    occurrence has id N, its duplicates -N."""
    groups = {}
    for line in read(cmd.output).split(b"\n"):
        if not line or line.startswith(b"#"):
            continue
        fields = line.split(b" ", 7)
        groups.setdefault(abs(int(fields[1])), []).append(fields[7])
    return list(groups.values())


def duff_clusters(cmd):
    """duff -0: a header "N files in cluster I (...)" then the N names, each ended by a NUL."""
    fields = read(cmd.stdout).split(b"\0")
    groups = []
    i = 0
    while i < len(fields) and fields[i]:
        count = int(fields[i].split(b" ", 1)[0])
        groups.append(fields[i + 1:i + 1 + count])
        i += 1 + count
    return groups


def vesk_pairs(cmd):
    """vesk --json: identical pairs (kept, listed), joined into groups."""
    with open(cmd.output, encoding="utf-8") as f:
        doc = json.load(f)
    parent = {}

    def find(x):
        while parent.setdefault(x, x) != x:
            parent[x] = parent[parent[x]]
            x = parent[x]
        return x

    for pair in doc["pairs"]:
        a, b = find(to_bytes(pair["kept"])), find(to_bytes(pair["listed"]))
        if a != b:
            parent[a] = b
    groups = {}
    for path in list(parent):
        groups.setdefault(find(path), []).append(path)
    return list(groups.values())


# ---------------------------------------------------------------- the commands

def commands(tree, outroot, vesk, tools, read_list):
    """The commands for one tree (absolute path), each with its own folder under outroot."""
    out = {}
    for name in tools + list(FLOORS):
        d = os.path.join(outroot, name)
        os.makedirs(d, exist_ok=True)
        out[name] = d
    cmds = []
    for name in tools:
        d = out[name]
        if name == "vesk":
            j = os.path.join(d, "vesk.json")
            cmds.append(Command(name, "tool", [vesk, "-r", "--hidden", "--json", j, tree], d,
                                parse=vesk_pairs, output=j))
        elif name == "jdupes":
            cmds.append(Command(name, "tool", ["jdupes", "-r", "-q", tree], d,
                                parse=blank_line_sets))
        elif name == "rmlint":
            f = os.path.join(d, "rmlint.fdupes")
            cmds.append(Command(name, "tool", ["rmlint", "-T", "df", "--hidden",
                                               "-o", "fdupes:" + f, tree], d,
                                parse=blank_line_sets, output=f))
        elif name == "fdupes":
            cmds.append(Command(name, "tool", ["fdupes", "-r", "-q", tree], d,
                                parse=blank_line_sets))
        elif name == "rdfind":
            f = os.path.join(d, "results.txt")
            cmds.append(Command(name, "tool", ["rdfind", "-dryrun", "true", "-outputname", f,
                                               tree], d, parse=rdfind_results, output=f))
        elif name == "duff":
            cmds.append(Command(name, "tool", ["duff", "-r", "-a", "-0", tree], d,
                                parse=duff_clusters))
    cmds.append(Command("walk", "floor", ["find", tree, "-type", "f", "-printf", "%s\\n"],
                        out["walk"]))
    cmds.append(Command("read", "floor", ["xargs", "-0", "cat"], out["read"], stdin=read_list,
                        stdout=os.devnull))
    return cmds


def clear(cmd):
    for entry in os.listdir(cmd.outdir):
        p = os.path.join(cmd.outdir, entry)
        if os.path.isdir(p) and not os.path.islink(p):
            shutil.rmtree(p)
        else:
            os.unlink(p)


def run_once(cmd, kill_after):
    """One timed run. GNU time sits between us and the command only to report the command's own
    peak memory: a child forked from this Python process would inherit the interpreter's high-water
    mark (Linux keeps it across exec), while time forks from a process of about 1 MiB. Wall time
    is taken here, CPU time from wait4 on time (its own share is about 1 ms)."""
    clear(cmd)
    rss_file = cmd.outdir + ".rss"
    killed = []
    lock = threading.Lock()
    done = [False]
    argv = [TIME, "-f", "%M", "-o", rss_file, "--"] + cmd.argv
    with open(cmd.stdin or os.devnull, "rb") as fin, open(cmd.stdout, "wb") as fout, \
            open(cmd.stderr, "wb") as ferr:
        t0 = time.perf_counter()
        p = subprocess.Popen(argv, stdin=fin, stdout=fout, stderr=ferr, cwd=cmd.outdir,
                             start_new_session=True)

        def kill():
            with lock:
                if not done[0]:
                    killed.append(True)
                    os.killpg(p.pid, signal.SIGKILL)

        timer = threading.Timer(kill_after, kill)
        timer.start()
        # Wait without reaping first, so the timer can never signal a reused process id.
        os.waitid(os.P_PID, p.pid, os.WEXITED | os.WNOWAIT)
        wall = time.perf_counter() - t0
        with lock:
            done[0] = True
        timer.cancel()
        _, status, ru = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
    try:
        rss = int(read(rss_file).split()[-1])
    except (OSError, ValueError, IndexError):
        rss = 0
    return Run(wall, ru.ru_utime + ru.ru_stime, rss, p.returncode, bool(killed))


def warm(tree):
    """Reads every file of the tree once; returns (files, bytes, seconds)."""
    t0 = time.perf_counter()
    buf = bytearray(1 << 20)
    files = total = 0
    for folder, _, names in os.walk(os.fsencode(tree)):
        for n in names:
            p = os.path.join(folder, n)
            if os.path.islink(p):
                continue
            with open(p, "rb", buffering=0) as f:
                while (got := f.readinto(buf)):
                    total += got
            files += 1
    return files, total, time.perf_counter() - t0


def bench_tree(args, name, tools, rng, log):
    manifest = load_manifest(args.dir, name)
    if manifest is None:
        raise SystemExit(f"run.py: no finished tree {name} in {args.dir} (run make_trees.py)")
    tree = os.path.abspath(tree_path(args.dir, name))
    outroot = os.path.join(args.work, name)
    os.makedirs(outroot, exist_ok=True)
    expected_paths = manifest_groups(args.dir, manifest)
    read_list = os.path.join(outroot, "duplicates.list0")
    with open(read_list, "wb") as f:
        f.write(b"".join(p + b"\0" for g in expected_paths for p in g))
    cmds = commands(tree, outroot, args.vesk, tools, read_list)

    files, total, secs = warm(tree)
    os.sync()
    log(f"{name}: warmed {files} files, {total / 1e9:.2f} GB in {secs:.1f} s")
    active = list(cmds)
    for r in range(1, args.rounds + 1):
        order = list(active)
        rng.shuffle(order)
        for cmd in order:
            run = run_once(cmd, args.kill_after)
            cmd.runs.append(run)
            log(f"{name} round {r}: {cmd.name:7s} {run.wall:8.3f} s wall {run.cpu:8.3f} s CPU "
                f"{run.rss_kib / 1024:8.1f} MiB" + (f"  exit {run.code}" if run.code else "")
                + ("  KILLED" if run.killed else ""))
            if run.killed:
                cmd.stopped = f"killed after {args.kill_after:g} s in round {r}"
            elif run.code != 0:
                cmd.stopped = f"exit status {run.code} in round {r}"
            elif run.wall > args.slow and r < args.rounds:
                cmd.stopped = f"{r} round{'s' if r > 1 else ''} only: a run took " \
                              f"{fmt_s(run.wall)} s > {args.slow:g} s"
            if cmd.stopped:
                active.remove(cmd)
        if not active:
            break

    expected = Normalised(expected_paths)
    checks = {}
    for cmd in cmds:
        if cmd.kind != "tool":
            continue
        if not cmd.runs or cmd.runs[-1].killed or cmd.runs[-1].code != 0:
            checks[cmd.name] = None
            continue
        try:
            got = Normalised(cmd.parse(cmd))
        except (OSError, ValueError, KeyError, IndexError) as e:
            log(f"{name}: cannot read the output of {cmd.name}: {e}")
            checks[cmd.name] = None
            continue
        checks[cmd.name] = (got,) + got.compare(expected)
    return manifest, cmds, checks, expected


# ---------------------------------------------------------------- the report

def good(cmd):
    """The runs that finished normally."""
    return [r for r in cmd.runs if r.code == 0 and not r.killed]


def med(cmd, field):
    return statistics.median(getattr(r, field) for r in good(cmd))


def fmt_s(x):
    return f"{x:.3f}" if x < 10 else f"{x:.2f}" if x < 100 else f"{x:.1f}"


def ratio(a, b):
    return f"{a / b:.2f}" if b else "—"


def tree_report(name, manifest, cmds, checks, expected):
    m = manifest
    lines = [f"### {name}", ""]
    lines.append(
        f"{m['files']:,} files with content, {m['bytes'] / 1e9:.2f} GB; {len(m['groups']):,} "
        f"duplicate groups holding {m['group_files']:,} files ({m['group_bytes'] / 1e9:.3f} GB)"
        + (f"; {len(m['near'])} near pairs (last byte differs)" if m["near"] else "")
        + f"; plus {len(m['empty'])} empty files and {len(m['hardlinks'])} hard links "
        f"(seed {m['seed']}, scale {m['scale']:g}).")
    lines.append("")
    lines.append("| command | wall (s) | CPU (s) | max RSS (MiB) | wall / vesk | CPU / vesk "
                 "| RSS / vesk | agrees | runs |")
    lines.append("|---|---:|---:|---:|---:|---:|---:|---|---:|")
    base = next((c for c in cmds if c.name == "vesk" and good(c)), None)
    for cmd in cmds:
        if not cmd.runs:
            continue
        if not good(cmd):
            lines.append(f"| {cmd.name} | — | — | — | — | — | — | failed | {len(cmd.runs)}* |")
            continue
        wall, cpu, rss = med(cmd, "wall"), med(cmd, "cpu"), med(cmd, "rss_kib")
        if base:
            rw, rc, rr = (ratio(wall, med(base, "wall")), ratio(cpu, med(base, "cpu")),
                          ratio(rss, med(base, "rss_kib")))
        else:
            rw = rc = rr = "—"
        if cmd.kind == "floor":
            agrees = "(floor)"
            label = {"walk": "floor: walk (`find`)",
                     "read": "floor: read the duplicates (`xargs -0 cat`)"}[cmd.name]
        else:
            c = checks.get(cmd.name)
            agrees = "no output" if c is None else "yes" if c[1] else "**NO**"
            label = cmd.name
        runs = f"{len(cmd.runs)}" + ("*" if cmd.stopped else "")
        lines.append(f"| {label} | {fmt_s(wall)} | {fmt_s(cpu)} | {rss / 1024:.1f} | {rw} | {rc} "
                     f"| {rr} | {agrees} | {runs} |")
    floors = [c for c in cmds if c.kind == "floor" and good(c)]
    if len(floors) == 2:
        total = sum(med(c, "wall") for c in floors)
        lines.append(f"| floor: walk + read | {fmt_s(total)} | | | "
                     f"{ratio(total, med(base, 'wall')) if base else '—'} | | | | |")
    peers = [c for c in cmds if c.kind == "tool" and c.name != "vesk" and good(c)]
    if base and peers:
        fastest = min(peers, key=lambda c: med(c, "wall"))
        vw, fw = med(base, "wall"), med(fastest, "wall")
        summary = (f"vesk {fmt_s(vw)} s wall: {ratio(vw, fw)} × the fastest peer "
                   f"({fastest.name}, {fmt_s(fw)} s)")
        if len(floors) == 2:
            summary += f", {ratio(vw, total)} × the floor (walk + read)"
        lines += ["", summary + "."]
    stopped = [f"\\* {cmd.name}: {cmd.stopped}." for cmd in cmds if cmd.stopped]
    if stopped:
        lines += [""] + stopped
    lines.append("")
    lines.append(f"Agreement with the manifest ({len(expected.groups):,} groups, compared as sets "
                 "of files after dropping empty files and counting each hard-linked file once):")
    lines.append("")
    for cmd in cmds:
        if cmd.kind != "tool":
            continue
        c = checks.get(cmd.name)
        if c is None:
            lines.append(f"- {cmd.name}: no usable output")
            continue
        got, agrees, missing, extra = c
        detail = (f"{len(got.groups):,} groups, {'agrees' if agrees else 'DISAGREES'}"
                  + (f" ({len(missing)} expected groups not found, {len(extra)} found that are "
                     "not expected)" if missing or extra else "")
                  + f"; {got.paths:,} paths listed, of which empty files: {got.empty}, "
                  f"second names of a listed file: {got.extra_names}; "
                  f"sets of hard links only: {got.link_only}")
        if got.missing:
            detail += f"; {len(got.missing)} paths not found, e.g. {got.missing[0]!r}"
        if got.overlap:
            detail += f"; {got.overlap} files in more than one group"
        lines.append(f"- {cmd.name}: {detail}")
    lines.append("")
    return lines


def disk(path):
    """The file system type and whether the disk under path calls itself rotational."""
    st = os.stat(path)
    dev = f"{os.major(st.st_dev)}:{os.minor(st.st_dev)}"
    fstype = "?"
    with open("/proc/self/mountinfo") as f:
        for line in f:
            fields = line.split()
            if fields[2] == dev:
                fstype = fields[fields.index("-") + 1]
    rotational = "?"
    for q in (f"/sys/dev/block/{dev}/queue/rotational",
              f"/sys/dev/block/{dev}/../queue/rotational"):
        try:
            with open(q) as f:
                rotational = "rotational" if f.read().strip() == "1" else "non-rotational"
            break
        except OSError:
            pass
    return fstype, rotational


def version(argv):
    try:
        p = subprocess.run(argv, capture_output=True, timeout=10)
        text = (p.stdout or p.stderr).decode("utf-8", "replace").strip().splitlines()
        return text[0] if text else "?"
    except OSError:
        return "not found"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("dir", help="the folder given to make_trees.py")
    ap.add_argument("--vesk", default=os.path.join(REPO, "build-bench", "vesk"))
    ap.add_argument("--trees", default=",".join(TREES))
    ap.add_argument("--tools", default=",".join(TOOLS))
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--slow", type=float, default=60,
                    help="no further rounds for a command after a run longer than this (s)")
    ap.add_argument("--kill-after", type=float, default=1800, help="kill a run after this (s)")
    ap.add_argument("--seed", type=int, default=1, help="seed of the shuffled orders")
    ap.add_argument("--work", help="outputs of the commands (default DIR/out)")
    ap.add_argument("--out", help="report file (default WORK/report.md)")
    args = ap.parse_args()
    args.dir = os.path.abspath(args.dir)
    args.work = os.path.abspath(args.work or os.path.join(args.dir, "out"))
    args.out = args.out or os.path.join(args.work, "report.md")
    trees = [t for t in args.trees.split(",") if t]
    tools = [t for t in args.tools.split(",") if t]
    for t in trees:
        if t not in TREES:
            ap.error(f"unknown tree {t!r}")
    for t in tools:
        if t not in TOOLS:
            ap.error(f"unknown tool {t!r}")
        if t != "vesk" and not shutil.which(t):
            ap.error(f"{t} is not installed (apt-get install {t}, or leave it out with --tools)")
    if "vesk" in tools:
        args.vesk = os.path.abspath(args.vesk)
        if not os.access(args.vesk, os.X_OK):
            ap.error(f"no vesk binary at {args.vesk} (build it, pass --vesk, or leave it out "
                     "with --tools)")
    if not os.access(TIME, os.X_OK):
        ap.error(f"{TIME} (GNU time) is needed for the peak memory: apt-get install time")
    if args.rounds < 1:
        ap.error("--rounds must be at least 1")
    os.makedirs(args.work, exist_ok=True)

    def log(text):
        print(text, file=sys.stderr, flush=True)

    rng = random.Random(args.seed)
    versions = {
        "vesk": lambda: version([args.vesk, "--version"]),
        "jdupes": lambda: version(["jdupes", "--version"]),
        "rmlint": lambda: version(["rmlint", "--version"]),
        "fdupes": lambda: version(["fdupes", "--version"]),
        "rdfind": lambda: version(["rdfind", "--version"]),
        "duff": lambda: version(["duff", "-v"]),
    }
    report = ["## Duplicate finders, report-only (bench/dupes/run.py)", ""]
    report.append(f"Run {datetime.datetime.now().isoformat(timespec='minutes')} on "
                  f"{platform.node()}, Linux {platform.release()}, {os.cpu_count()} CPUs, "
                  f"{os.sysconf('SC_PHYS_PAGES') * os.sysconf('SC_PAGE_SIZE') / 2**30:.1f} GiB; "
                  f"warm page cache (each tree read once before its runs); {args.rounds} paired "
                  "rounds per tree, every command once per round in a shuffled order; medians. "
                  "Wall time from spawn to exit; CPU = user + system; max RSS from the rusage "
                  "of the command (children included). Ratios are tool / vesk.")
    fstype, rotational = disk(args.dir)
    report.append(f"Trees on {fstype}, on a disk that reports itself {rotational}"
                  + (" (so rmlint reads each file's extents first: an fsync and a FIEMAP per file, "
                     "its --with-fiemap default)" if rotational == "rotational" else "") + ".")
    report.append("")
    report.append("| command | version | arguments (TREE is the tree, OUT the command's folder) |")
    report.append("|---|---|---|")
    shown = {
        "vesk": "vesk -r --hidden --json OUT/vesk.json TREE",
        "jdupes": "jdupes -r -q TREE",
        "rmlint": "rmlint -T df --hidden -o fdupes:OUT/rmlint.fdupes TREE",
        "fdupes": "fdupes -r -q TREE",
        "rdfind": "rdfind -dryrun true -outputname OUT/results.txt TREE",
        "duff": "duff -r -a -0 TREE",
    }
    for t in tools:
        report.append(f"| {t} | {versions[t]()} | `{shown[t]}` |")
    report.append("| floor: walk | | `find TREE -type f -printf '%s\\n'` |")
    report.append("| floor: read | | `xargs -0 cat < LIST > /dev/null` (LIST: every file of the "
                  "manifest's groups) |")
    report.append("")
    report.append("Empty files and hard links: the agreement check drops empty files and counts "
                  "each hard-linked file once (a group is a set of distinct files, at least two). "
                  "By default:")
    report.append("")
    for t in tools:
        report.append(f"- {t}: {HANDLING[t]}.")
    report.append("")
    print("\n".join(report), flush=True)

    failed = []
    for name in trees:
        manifest, cmds, checks, expected = bench_tree(args, name, tools, rng, log)
        section = tree_report(name, manifest, cmds, checks, expected)
        print("\n".join(section), flush=True)
        report += section
        failed += [f"{name}/{t}" for t, c in checks.items() if c is None or not c[1]]
    with open(args.out, "w", encoding="utf-8") as f:
        f.write("\n".join(report) + "\n")
    log(f"report written to {args.out}")
    if failed:
        log("disagreeing or failed: " + ", ".join(failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

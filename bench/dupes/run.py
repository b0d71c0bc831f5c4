#!/usr/bin/env python3
"""Times vesk against jdupes, rmlint, fdupes, rdfind and duff on the trees made by make_trees.py
and on folders of the machine, each in its report-only mode, plus two floors: the walk (find) and
one read of every file that belongs to a duplicate group. Checks that every tool finds the groups
of the manifest, or on a folder of the machine the groups vesk finds and the groups by content.

usage: run.py DIR [--vesk PATH] [--trees T,...] [--tools T,...] [--rounds R] [--pin]
              [--no-variants] [--slow S] [--kill-after S] [--max-output MIB] [--seed N]
              [--work DIR] [--out FILE]

A tree of --trees is either a name made by make_trees.py in DIR or an absolute path (default
/usr/share and /usr/lib besides all generated trees), taken as it is: no manifest, so while it is
warmed every file that shares its size with another is hashed (SHA-256) and those groups by
content stand in for the manifest, and every tool is also compared with vesk.

For each tree: every file is read once (warm page cache), then R paired rounds: in each round
every command runs once, in a shuffled order. With --pin every command runs a second time in the
same rounds under `taskset -c 0` (one core), and the report gives those figures next to the
others. Besides vesk's main row, vesk runs with -q --json and with -q alone (what --json costs),
and on the same* trees with its log lines sent to /dev/null (memory with the log printed);
--no-variants leaves these out. Each run is timed from spawn to reaping; CPU time (user +
system) comes from the child's rusage (wait4), peak resident memory from GNU time. A command
whose run takes longer than --slow seconds runs no further rounds (its medians are over the
rounds it ran, and the report says so); a run past --kill-after seconds is killed and reported
as killed, and a run that writes more than --max-output MiB to one file is stopped (SIGXFSZ).
Every command's working folder and output files are under --work, never in the tree. The report
(markdown) goes to standard output and to --out; progress goes to standard error.
"""
import argparse
import datetime
import hashlib
import json
import os
import platform
import random
import resource
import shutil
import signal
import stat
import statistics
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from common import (EXTERNAL, TREES, Normalised, external_slug, is_external,  # noqa: E402
                    load_manifest, manifest_groups, to_bytes, tree_path)

TOOLS = ("vesk", "jdupes", "rmlint", "fdupes", "rdfind", "duff")
FLOORS = ("walk", "read")
TIME = "/usr/bin/time"  # GNU time
PIN = ["taskset", "-c", "0"]  # one core: what --pin puts in front of every command
# The extra vesk rows: (name, folder, arguments before TREE, log lines to /dev/null, trees).
VARIANTS = (
    ("vesk -q --json", "vesk-q-json", ["-q", "-r", "--hidden", "--json", "{json}"], False, None),
    ("vesk -q --json --unmatched", "vesk-q-json-unmatched",
     ["-q", "-r", "--hidden", "--json", "{json}", "--unmatched"], False, None),
    ("vesk -q", "vesk-q", ["-q", "-r", "--hidden"], False, None),
    ("vesk, log lines to /dev/null", "vesk-log", ["-r", "--hidden"], True,
     ("same1k", "same3k", "same10k")),
)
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


SYMLINKS = (
    "Symbolic links, special files and other file systems: vesk never follows a symbolic link "
    "and takes regular files only (FIFOs, sockets and devices are never opened). The peers "
    "follow no link to a file by default either; jdupes and fdupes follow links to folders only "
    "with -s, rdfind only with -followsymlinks true, duff only with -H or -L, and rmlint gets -F "
    "(ignore links), since its default -@ sees a link as a small file holding its target. "
    "vesk and all peers cross into other file systems below the folders given (rmlint -x and "
    "jdupes -1 would not); each folder of the machine says whether it holds a mount point. "
    "Paths a tool lists that are not regular files are counted in the agreement details.")


class Command:
    def __init__(self, name, kind, argv, outdir, stdin=None, stdout=None, parse=None, output=None):
        self.name = name
        self.kind = kind  # "tool", "variant" (another vesk row) or "floor"
        self.pinned = None  # the same command under taskset -c 0, when --pin is given
        self.is_pinned = False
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


def vesk_groups(cmd):
    """vesk --json in either of its shapes: groups of files, {"groups":[{"size":N,"files":[{"path":
    P,"status":"kept|deleted|listed"},...]},...],"unmatched":[...]} ("unmatched" may be missing),
    or identical pairs, {"pairs":[{"kept":P,"listed":P,...},...]} ("deleted" in place of
    "listed" for a copy deleted during the run), joined into groups."""
    with open(cmd.output, encoding="utf-8") as f:
        doc = json.load(f)
    if "groups" in doc:
        groups = []
        for group in doc["groups"]:
            for entry in group["files"]:
                if entry["status"] not in ("kept", "deleted", "listed"):
                    raise ValueError(f"unknown status {entry['status']!r} in vesk's JSON")
            groups.append([to_bytes(entry["path"]) for entry in group["files"]])
        return groups
    parent = {}

    def find(x):
        while parent.setdefault(x, x) != x:
            parent[x] = parent[parent[x]]
            x = parent[x]
        return x

    for pair in doc["pairs"]:
        other = pair["listed"] if "listed" in pair else pair["deleted"]
        a, b = find(to_bytes(pair["kept"])), find(to_bytes(other))
        if a != b:
            parent[a] = b
    groups = {}
    for path in list(parent):
        groups.setdefault(find(path), []).append(path)
    return list(groups.values())


# ---------------------------------------------------------------- the commands

def commands(tree, tree_name, outroot, vesk, tools, read_list, variants, pin, vesk_before=None):
    """The commands for one tree (absolute path), each with its own folder under outroot."""
    cmds = []

    def add(name, folder, kind, argv, **kw):
        d = os.path.join(outroot, folder)
        os.makedirs(d, exist_ok=True)
        # "{out}" in an argument or a file name stands for the command's folder.
        cmd = Command(name, kind, [a.replace("{out}", d) for a in argv], d,
                      **{k: v.replace("{out}", d) if isinstance(v, str) else v
                         for k, v in kw.items()})
        if pin:
            dp = d + "-1core"
            os.makedirs(dp, exist_ok=True)
            cmd.pinned = Command(name, kind, PIN + [a.replace("{out}", dp) for a in argv], dp,
                                 **{k: v.replace("{out}", dp) if isinstance(v, str) else v
                                    for k, v in kw.items()})
            cmd.pinned.is_pinned = True
        cmds.append(cmd)

    for name in tools:
        if name == "vesk":
            add(name, name, "tool", [vesk, "-r", "--hidden", "--json", "{out}/vesk.json", tree],
                parse=vesk_groups, output="{out}/vesk.json")
            for label, folder, argv, log_only, trees in VARIANTS if variants else ():
                if trees is not None and tree_name not in trees:
                    continue
                argv = [a.replace("{json}", "{out}/vesk.json") for a in argv]
                extra = {"stdout": os.devnull} if log_only else {}
                if "--json" in argv:
                    extra.update(parse=vesk_groups, output="{out}/vesk.json")
                add(label, folder, "variant", [vesk] + argv + [tree], **extra)
            if vesk_before:
                # The main row's command run by another build, in the same rounds.
                add("vesk before", "vesk-before", "variant",
                    [vesk_before, "-r", "--hidden", "--json", "{out}/vesk.json", tree],
                    parse=vesk_groups, output="{out}/vesk.json")
        elif name == "jdupes":
            add(name, name, "tool", ["jdupes", "-r", "-q", tree], parse=blank_line_sets)
        elif name == "rmlint":
            add(name, name, "tool", ["rmlint", "-T", "df", "--hidden", "-F",
                                     "-o", "fdupes:{out}/rmlint.fdupes", tree],
                parse=blank_line_sets, output="{out}/rmlint.fdupes")
        elif name == "fdupes":
            add(name, name, "tool", ["fdupes", "-r", "-q", tree], parse=blank_line_sets)
        elif name == "rdfind":
            add(name, name, "tool", ["rdfind", "-dryrun", "true", "-outputname",
                                     "{out}/results.txt", tree],
                parse=rdfind_results, output="{out}/results.txt")
        elif name == "duff":
            add(name, name, "tool", ["duff", "-r", "-a", "-0", tree], parse=duff_clusters)
    add("walk", "walk", "floor", ["find", tree, "-type", "f", "-printf", "%s\\n"])
    add("read", "read", "floor", ["xargs", "-0", "cat"], stdin=read_list, stdout=os.devnull)
    return cmds


def clear(cmd):
    for entry in os.listdir(cmd.outdir):
        p = os.path.join(cmd.outdir, entry)
        if os.path.isdir(p) and not os.path.islink(p):
            shutil.rmtree(p)
        else:
            os.unlink(p)


# Exit status of GNU time when the command was killed by SIGXFSZ (a file past RLIMIT_FSIZE).
FILE_TOO_LARGE = 128 + signal.SIGXFSZ


def run_once(cmd, kill_after, max_output):
    """One timed run. GNU time sits between us and the command only to report the command's own
    peak memory: a child forked from this Python process would inherit the interpreter's high-water
    mark (Linux keeps it across exec), while time forks from a process of about 1 MiB. Wall time
    is taken here, CPU time from wait4 on time (its own share is about 1 ms). No file the command
    writes may grow past max_output bytes (RLIMIT_FSIZE, inherited from here): a program that
    prints a line per pair of a large group would otherwise fill the disk."""
    clear(cmd)
    rss_file = cmd.outdir + ".rss"
    killed = []
    lock = threading.Lock()
    done = [False]
    argv = [TIME, "-f", "%M", "-o", rss_file, "--"] + cmd.argv
    with open(cmd.stdin or os.devnull, "rb") as fin, open(cmd.stdout, "wb") as fout, \
            open(cmd.stderr, "wb") as ferr:
        limit = resource.getrlimit(resource.RLIMIT_FSIZE)
        resource.setrlimit(resource.RLIMIT_FSIZE, (max_output, limit[1]))
        try:
            t0 = time.perf_counter()
            p = subprocess.Popen(argv, stdin=fin, stdout=fout, stderr=ferr, cwd=cmd.outdir,
                                 start_new_session=True)
        finally:
            resource.setrlimit(resource.RLIMIT_FSIZE, limit)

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


class Walk:
    """What warming a tree saw: the regular files read, and on a folder of the machine the
    groups by content and what no tool is expected to list."""

    def __init__(self):
        self.files = 0  # regular files (each name)
        self.bytes = 0  # bytes read
        self.seconds = 0.0
        self.names = 0  # extra names of a file already seen (hard links)
        self.symlinks = 0  # symbolic links (to files or folders), never followed
        self.special = 0  # FIFOs, sockets, devices: never opened
        self.unreadable = []  # paths that could not be read, or folders that could not be listed
        self.unreadable_files = set()  # their (device, inode), when known
        self.sparse = 0  # files without data blocks that were not read
        self.hashed = 0  # files hashed for the groups by content
        self.groups = None  # groups by content: lists of byte paths, one per file


def warm(tree, group):
    """Reads every regular file of the tree once, so the runs find the page cache warm. With
    group, the files that share their size with another file are hashed (SHA-256) on the way
    and grouped by content (empty files and second names of a file left out). Files without data
    blocks (sparse, like most of the million tree) are not read unless they are hashed."""
    w = Walk()
    t0 = time.perf_counter()
    entries = []
    seen = set()
    for folder, dirs, names in os.walk(os.fsencode(tree), onerror=lambda e: w.unreadable.append(
            os.fsencode(e.filename or b""))):
        w.symlinks += sum(1 for d in dirs if os.path.islink(os.path.join(folder, d)))
        for n in names:
            p = os.path.join(folder, n)
            try:
                st = os.lstat(p)
            except OSError:
                w.unreadable.append(p)
                continue
            if stat.S_ISLNK(st.st_mode):
                w.symlinks += 1
            elif not stat.S_ISREG(st.st_mode):
                w.special += 1
            else:
                w.files += 1
                key = (st.st_dev, st.st_ino)
                if key in seen:
                    w.names += 1
                    continue
                seen.add(key)
                entries.append((p, st))
    sizes = {}
    for _, st in entries:
        sizes[st.st_size] = sizes.get(st.st_size, 0) + 1
    by_content = {}
    buf = bytearray(1 << 20)
    view = memoryview(buf)
    for p, st in entries:
        hashing = group and st.st_size > 0 and sizes[st.st_size] > 1
        if st.st_blocks == 0 and st.st_size > 0 and not hashing:
            w.sparse += 1
            continue
        h = hashlib.sha256() if hashing else None
        try:
            with open(p, "rb", buffering=0) as f:
                while (got := f.readinto(buf)):
                    w.bytes += got
                    if h:
                        h.update(view[:got])
        except OSError:
            w.unreadable.append(p)
            w.unreadable_files.add((st.st_dev, st.st_ino))
            continue
        if h:
            w.hashed += 1
            by_content.setdefault((st.st_size, h.digest()), []).append(p)
    if group:
        w.groups = [g for g in by_content.values() if len(g) >= 2]
    w.seconds = time.perf_counter() - t0
    return w


def mounts_below(tree):
    """Mount points strictly inside the tree (so tools that cross file systems would see more)."""
    top = os.path.realpath(tree).rstrip("/") + "/"
    found = []
    with open("/proc/self/mountinfo") as f:
        for line in f:
            point = line.split()[4].replace("\\040", " ")
            if point.startswith(top):
                found.append(point)
    return found


class TreeResult:
    def __init__(self, name):
        self.name = name
        self.external = is_external(name)
        self.manifest = None
        self.walk = None
        self.mounts = []
        self.cmds = []
        self.checks = {}  # command name -> Check, or None when there is no usable output
        self.expected = None  # Normalised groups of the manifest, or by content


class Check:
    """One tool's groups against the reference (manifest, or groups by content) and, on a
    folder of the machine, against vesk's."""

    def __init__(self, got, expected, vesk=None):
        self.got = got
        self.agrees, self.missing, self.extra = got.compare(expected)
        self.vesk = got.compare(vesk) if vesk is not None else None


def all_runs(cmds):
    """The commands and their one-core copies."""
    return [c for cmd in cmds for c in (cmd, cmd.pinned) if c is not None]


def bench_tree(args, name, tools, rng, log):
    res = TreeResult(name)
    if res.external:
        tree = os.path.abspath(name)
        if not os.path.isdir(tree):
            raise SystemExit(f"run.py: {tree} is not a folder")
        outroot = os.path.join(args.work, external_slug(name))
        res.mounts = mounts_below(tree)
    else:
        res.manifest = load_manifest(args.dir, name)
        if res.manifest is None:
            raise SystemExit(f"run.py: no finished tree {name} in {args.dir} (run make_trees.py)")
        tree = os.path.abspath(tree_path(args.dir, name))
        outroot = os.path.join(args.work, name)
    os.makedirs(outroot, exist_ok=True)

    res.walk = warm(tree, group=res.external)
    os.sync()
    w = res.walk
    log(f"{name}: warmed {w.files} files, {w.bytes / 1e9:.2f} GB in {w.seconds:.1f} s"
        + (f"; {len(w.groups)} groups by content" if w.groups is not None else ""))
    expected_paths = w.groups if res.external else manifest_groups(args.dir, res.manifest)
    read_list = os.path.join(outroot, "duplicates.list0")
    with open(read_list, "wb") as f:
        f.write(b"".join(p + b"\0" for g in expected_paths for p in g))
    res.cmds = cmds = commands(tree, name, outroot, args.vesk, tools, read_list,
                               args.variants, args.pin, args.vesk_before)

    active = all_runs(cmds)
    for r in range(1, args.rounds + 1):
        order = list(active)
        rng.shuffle(order)
        for cmd in order:
            run = run_once(cmd, args.kill_after, args.max_output << 20)
            cmd.runs.append(run)
            log(f"{name} round {r}: {cmd.name + (' @1 core' if cmd.is_pinned else ''):30s} "
                f"{run.wall:8.3f} s wall {run.cpu:8.3f} s CPU {run.rss_kib / 1024:8.1f} MiB"
                + (f"  exit {run.code}" if run.code and not run.killed else "")
                + ("  KILLED" if run.killed else ""))
            if run.killed:
                cmd.stopped = f"killed after {args.kill_after:g} s in round {r}"
            elif run.code == FILE_TOO_LARGE:
                cmd.stopped = f"stopped in round {r}: a file it wrote (its output) reached " \
                              f"--max-output {args.max_output} MiB"
            elif run.code != 0:
                cmd.stopped = f"exit status {run.code} in round {r}"
            elif run.wall > args.slow and r < args.rounds:
                cmd.stopped = f"{r} round{'s' if r > 1 else ''} only: a run took " \
                              f"{fmt_s(run.wall)} s > {args.slow:g} s"
            if cmd.stopped:
                active.remove(cmd)
        if not active:
            break

    res.expected = Normalised(expected_paths)
    parsed = {}
    for cmd in cmds:
        if cmd.parse is None:
            continue
        if not cmd.runs or cmd.runs[-1].killed or cmd.runs[-1].code != 0:
            parsed[cmd.name] = None
            continue
        try:
            parsed[cmd.name] = Normalised(cmd.parse(cmd))
        except (OSError, ValueError, KeyError, IndexError, TypeError) as e:
            log(f"{name}: cannot read the output of {cmd.name}: {e}")
            parsed[cmd.name] = None
    vesk = parsed.get("vesk") if res.external else None
    for cmd_name, got in parsed.items():
        res.checks[cmd_name] = None if got is None else Check(got, res.expected, vesk)
    return res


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


def label_of(cmd):
    if cmd.kind == "floor":
        return {"walk": "floor: walk (`find`)",
                "read": "floor: read the duplicates (`xargs -0 cat`)"}[cmd.name]
    return cmd.name


def plural(n, noun):
    return f"{n:,} {noun}{'' if n == 1 else 's'}"


def fmt_mib(kib):
    return f"{kib / 1024:.1f}"


def killed_text(cmd):
    if any(r.killed for r in cmd.runs):
        return "killed"
    return "too much output" if any(r.code == FILE_TOO_LARGE for r in cmd.runs) else "failed"


def tree_header(res):
    if not res.external:
        m = res.manifest
        return (f"{m['files']:,} files with content, {m['bytes'] / 1e9:.2f} GB; "
                f"{plural(len(m['groups']), 'duplicate group')} holding {m['group_files']:,} files "
                f"({m['group_bytes'] / 1e9:.3f} GB)"
                + (f"; {len(m['near'])} near pairs (last byte differs)" if m["near"] else "")
                + (f"; plus {len(m['empty'])} empty files and {len(m['hardlinks'])} hard links"
                   if m["empty"] or m["hardlinks"] else "")
                + (f"; {m['note']}" if m.get("note") else "")
                + f" (seed {m['seed']}, scale {m['scale']:g}).")
    w = res.walk
    return (f"The machine's folder as it is (no manifest): {w.files:,} regular files "
            f"({w.names:,} of them further names of a file), {w.bytes / 1e9:.2f} GB read; "
            f"{plural(len(w.groups), 'duplicate group')} by content (SHA-256 of the "
            f"{w.hashed:,} files "
            f"that share their size) holding {sum(len(g) for g in w.groups):,} files; "
            f"{w.symlinks:,} symbolic links, {w.special:,} special files, "
            f"{len(w.unreadable):,} unreadable entries; "
            + (f"mount points inside: {', '.join(res.mounts)}." if res.mounts else
               "no mount point inside."))


def tree_report(res, pin):
    cmds, checks = res.cmds, res.checks
    lines = [f"### {res.name}", "", tree_header(res), ""]
    agree_head = "agrees (manifest)" if not res.external else "agrees (content / vesk)"
    head = "| command | wall (s) | CPU (s) | max RSS (MiB) | wall / vesk | CPU / vesk | RSS / vesk "
    rule = "|---|---:|---:|---:|---:|---:|---:"
    if pin:
        head += "| 1 core: wall (s) | 1 core: wall / vesk "
        rule += "|---:|---:"
    lines += [head + f"| {agree_head} | runs |", rule + "|---|---:|"]
    base = next((c for c in cmds if c.name == "vesk" and good(c)), None)
    base_pin = base.pinned if base and base.pinned and good(base.pinned) else None
    for cmd in cmds:
        if not cmd.runs:
            continue
        runs = f"{len(cmd.runs)}" + ("*" if cmd.stopped else "")
        if good(cmd):
            wall, cpu, rss = med(cmd, "wall"), med(cmd, "cpu"), med(cmd, "rss_kib")
            cells = [fmt_s(wall), fmt_s(cpu), fmt_mib(rss)]
            if base:
                cells += [ratio(wall, med(base, "wall")), ratio(cpu, med(base, "cpu")),
                          ratio(rss, med(base, "rss_kib"))]
            else:
                cells += ["—"] * 3
        else:
            cells = [killed_text(cmd)] + ["—"] * 5
        if pin:
            pc = cmd.pinned
            if pc and good(pc):
                cells += [fmt_s(med(pc, "wall")),
                          ratio(med(pc, "wall"), med(base_pin, "wall")) if base_pin else "—"]
                if pc.stopped:
                    runs += f" ({len(pc.runs)}* on 1 core)"
            else:
                cells += [killed_text(pc) if pc and pc.runs else "—", "—"]
        if cmd.kind == "floor":
            agrees = "(floor)"
        elif cmd.parse is None:
            agrees = "(no output)"
        else:
            c = checks.get(cmd.name)
            if c is None:
                agrees = "no output"
            elif not res.external:
                agrees = "yes" if c.agrees else "**NO**"
            else:
                agrees = ("yes" if c.agrees else "**NO**") + " / " + (
                    "—" if c.vesk is None or cmd.name == "vesk" else
                    "yes" if c.vesk[0] else "**NO**")
        lines.append(f"| {label_of(cmd)} | " + " | ".join(cells) + f" | {agrees} | {runs} |")
    floors = [c for c in cmds if c.kind == "floor" and good(c)]
    if len(floors) == 2:
        total = sum(med(c, "wall") for c in floors)
        row = f"| floor: walk + read | {fmt_s(total)} | | | " \
              f"{ratio(total, med(base, 'wall')) if base else '—'} | | "
        if pin:
            pfloors = [c.pinned for c in floors if c.pinned and good(c.pinned)]
            if len(pfloors) == 2:
                ptotal = sum(med(c, "wall") for c in pfloors)
                row += f"| {fmt_s(ptotal)} | " \
                       f"{ratio(ptotal, med(base_pin, 'wall')) if base_pin else '—'} "
            else:
                row += "| | "
        lines.append(row + "| | |")
    lines += [""] + goals(res, base, base_pin, floors)
    stopped = [f"\\* {c.name}{' on 1 core' if c.is_pinned else ''}: {c.stopped}."
               for c in all_runs(cmds) if c.stopped]
    if stopped:
        lines += [""] + stopped
    lines.append("")
    lines += agreement(res)
    lines.append("")
    return lines


def goals(res, base, base_pin, floors):
    """The figures the goals are about, one line each."""
    cmds = res.cmds
    out = []
    if base is None:
        vesk = next((c for c in cmds if c.name == "vesk"), None)
        if vesk is not None and vesk.runs:
            out.append(f"- vesk: {vesk.stopped or 'no finished run'}.")
    peers = [c for c in cmds if c.kind == "tool" and c.name != "vesk" and good(c)]
    vw = med(base, "wall") if base else None
    if base and peers:
        fastest = min(peers, key=lambda c: med(c, "wall"))
        fw = med(fastest, "wall")
        line = (f"- Wall: vesk {fmt_s(vw)} s, {ratio(vw, fw)} × the fastest peer "
                f"({fastest.name}, {fmt_s(fw)} s)")
        ppeers = [c.pinned for c in peers if c.pinned and good(c.pinned)]
        if base_pin and ppeers:
            pf = min(ppeers, key=lambda c: med(c, "wall"))
            pv = med(base_pin, "wall")
            line += (f"; on one core vesk {fmt_s(pv)} s, {ratio(pv, med(pf, 'wall'))} × the "
                     f"fastest peer on one core ({pf.name}, {fmt_s(med(pf, 'wall'))} s)")
        out.append(line + ".")
        lean = min(peers, key=lambda c: med(c, "rss_kib"))
        lr, vr = med(lean, "rss_kib"), med(base, "rss_kib")
        out.append(f"- Peak memory: vesk {fmt_mib(vr)} MiB, the leanest peer {fmt_mib(lr)} MiB "
                   f"({lean.name}); its + 50 % is {fmt_mib(lr * 1.5)} MiB, vesk / that = "
                   f"{ratio(vr, lr * 1.5)}.")
    byname = {c.name: c for c in cmds}
    qj, q = byname.get("vesk -q --json"), byname.get("vesk -q")
    if qj and q and good(qj) and good(q):
        wj, wq = med(qj, "wall"), med(q, "wall")
        out.append(f"- --json: vesk -q --json {fmt_s(wj)} s, {fmt_mib(med(qj, 'rss_kib'))} MiB "
                   f"against vesk -q {fmt_s(wq)} s, {fmt_mib(med(q, 'rss_kib'))} MiB: "
                   f"{(wj / wq - 1) * 100:+.1f} % wall.")
        qu = byname.get("vesk -q --json --unmatched")
        if qu and good(qu):
            wu = med(qu, "wall")
            out.append(f"- --json --unmatched (the files identical to no other too): "
                       f"{fmt_s(wu)} s, {fmt_mib(med(qu, 'rss_kib'))} MiB: "
                       f"{(wu / wq - 1) * 100:+.1f} % wall against vesk -q.")
    log_cmd = byname.get("vesk, log lines to /dev/null")
    if log_cmd and good(log_cmd):
        line = (f"- With log lines printed (to /dev/null): vesk {fmt_s(med(log_cmd, 'wall'))} s, "
                f"{fmt_mib(med(log_cmd, 'rss_kib'))} MiB")
        if qj and good(qj):
            line += (f"; with -q --json {fmt_s(med(qj, 'wall'))} s, "
                     f"{fmt_mib(med(qj, 'rss_kib'))} MiB")
        out.append(line + ".")
    before = byname.get("vesk before")
    if base and before and good(before):
        bw = med(before, "wall")
        line = (f"- Against the build before: vesk {fmt_s(vw)} s, {fmt_mib(med(base, 'rss_kib'))} "
                f"MiB; before {fmt_s(bw)} s, {fmt_mib(med(before, 'rss_kib'))} MiB: "
                f"{(vw / bw - 1) * 100:+.1f} % wall")
        if base_pin and before.pinned and good(before.pinned):
            pv, pb = med(base_pin, "wall"), med(before.pinned, "wall")
            line += f"; on one core {(pv / pb - 1) * 100:+.1f} %"
        out.append(line + ".")
    walk = byname.get("walk")
    if base and walk and good(walk):
        line = f"- Against the walk (`find`): vesk / walk = {ratio(vw, med(walk, 'wall'))}"
        if len(floors) == 2:
            total = sum(med(c, "wall") for c in floors)
            line += f"; against the floor (walk + read): {ratio(vw, total)}"
        out.append(line + ".")
    return out


def not_regular(got):
    """The listed paths that are not regular files, by kind."""
    kinds = {"symbolic links": 0, "special files": 0, "gone": 0}
    for p in got.missing:
        try:
            st = os.lstat(p)
        except OSError:
            kinds["gone"] += 1
            continue
        kinds["symbolic links" if stat.S_ISLNK(st.st_mode) else "special files"] += 1
    return ", ".join(f"{v} {k}" for k, v in kinds.items() if v)


def explain(res, got, missing, extra):
    """Why groups differ, as far as the tree tells: files the warming could not read."""
    notes = []
    unreadable = res.walk.unreadable_files if res.walk else set()
    touched = set().union(*missing, *extra) if missing or extra else set()
    if touched & unreadable:
        notes.append(f"{len(touched & unreadable)} of the files in differing groups could not "
                     "be read while warming")
    if got.missing:
        notes.append(f"lists paths that are not regular files ({not_regular(got)}), e.g. "
                     f"{got.missing[0]!r}")
    if got.overlap:
        notes.append(f"{got.overlap} files in more than one group")
    names = {**res.expected.names, **got.names}
    for what, groups in (("a group not found", missing), ("a group not expected", extra)):
        if groups:
            group = min(groups, key=lambda g: sorted(names.get(k, b"?") for k in g))
            paths = sorted(names.get(k, b"?") for k in group)
            notes.append(f"{what}: {len(group)} files, "
                         + ", ".join(repr(p) for p in paths[:3]) + (", ..." if len(paths) > 3
                                                                     else ""))
    return notes


def agreement(res):
    n = plural(len(res.expected.groups), "group")
    if res.external:
        lines = [f"Agreement with the groups by content ({n}) and with vesk's groups, compared as "
                 "sets of files after dropping empty files and counting each hard-linked file "
                 "once:", ""]
    else:
        lines = [f"Agreement with the manifest ({n}, compared as sets of files after dropping "
                 "empty files and counting each hard-linked file once):", ""]
    for cmd in res.cmds:
        if cmd.kind == "floor" or cmd.parse is None:
            continue
        c = res.checks.get(cmd.name)
        if c is None:
            lines.append(f"- {cmd.name}: no usable output ({cmd.stopped or 'unreadable output'})")
            continue
        got = c.got
        ref = "the groups by content" if res.external else "the manifest"
        detail = (f"{plural(len(got.groups), 'group')}, "
                  f"{'agrees' if c.agrees else 'DISAGREES'} with {ref}"
                  + (f" ({len(c.missing)} groups not found, {len(c.extra)} found that are not "
                     "there)" if c.missing or c.extra else ""))
        if c.vesk is not None and cmd.name != "vesk":
            agrees, missing, extra = c.vesk
            detail += (f"; {'agrees' if agrees else 'DISAGREES'} with vesk"
                       + (f" ({len(missing)} of vesk's groups not found, {len(extra)} found that "
                          "vesk has not)" if missing or extra else ""))
        detail += (f"; {got.paths:,} paths listed, of which empty files: {got.empty}, "
                   f"second names of a listed file: {got.extra_names}; "
                   f"sets of hard links only: {got.link_only}")
        notes = explain(res, got, c.missing, c.extra)
        if notes:
            detail += "; " + "; ".join(notes)
        lines.append(f"- {cmd.name}: {detail}")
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
    ap.add_argument("--trees", default=",".join(TREES + EXTERNAL),
                    help="generated trees by name, folders of the machine by absolute path")
    ap.add_argument("--tools", default=",".join(TOOLS))
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--slow", type=float, default=60,
                    help="no further rounds for a command after a run longer than this (s)")
    ap.add_argument("--kill-after", type=float, default=600, help="kill a run after this (s)")
    ap.add_argument("--max-output", type=int, default=1024,
                    help="MiB a command may write to one file (its output) before it is stopped")
    ap.add_argument("--pin", action="store_true",
                    help="also run every command on one core (taskset -c 0) in the same rounds")
    ap.add_argument("--no-variants", dest="variants", action="store_false",
                    help="leave out the extra vesk rows (-q --json, -q, log lines printed)")
    ap.add_argument("--vesk-before", help="another vesk build (e.g. the previous commit's) run "
                    "with the main row's arguments in the same rounds, as the row 'vesk before'")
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
        if not is_external(t) and t not in TREES:
            ap.error(f"unknown tree {t!r} (generated trees: {', '.join(TREES)}; a folder of the "
                     "machine is given by its absolute path)")
    if len({external_slug(t) if is_external(t) else t for t in trees}) != len(trees):
        ap.error("a tree is named twice")
    for t in tools:
        if t not in TOOLS:
            ap.error(f"unknown tool {t!r}")
        if t != "vesk" and not shutil.which(t):
            ap.error(f"{t} is not installed (apt-get install {t}, or leave it out with --tools)")
    if "vesk" in tools:
        args.vesk = os.path.abspath(args.vesk)
        if args.vesk_before:
            args.vesk_before = os.path.abspath(args.vesk_before)
            if not os.access(args.vesk_before, os.X_OK):
                ap.error(f"no vesk binary at {args.vesk_before}")
        if not os.access(args.vesk, os.X_OK):
            ap.error(f"no vesk binary at {args.vesk} (build it, pass --vesk, or leave it out "
                     "with --tools)")
    if not os.access(TIME, os.X_OK):
        ap.error(f"{TIME} (GNU time) is needed for the peak memory: apt-get install time")
    if args.pin and not shutil.which("taskset"):
        ap.error("--pin needs taskset: apt-get install util-linux")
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
                  f"round{'s' if args.rounds > 1 else ''} per tree, every command once per round "
                  "in a shuffled order; medians. "
                  "Wall time from spawn to exit; CPU = user + system; max RSS from the rusage "
                  "of the command (GNU time's %M). Ratios are tool / vesk"
                  + (f"; with --pin every command also ran on one core (`{' '.join(PIN)}` in "
                     "front of it) in the same rounds, its ratios to vesk on one core"
                     if args.pin else "")
                  + f"; a run past {args.kill_after:g} s is killed.")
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
        "rmlint": "rmlint -T df --hidden -F -o fdupes:OUT/rmlint.fdupes TREE",
        "fdupes": "fdupes -r -q TREE",
        "rdfind": "rdfind -dryrun true -outputname OUT/results.txt TREE",
        "duff": "duff -r -a -0 TREE",
    }
    for t in tools:
        report.append(f"| {t} | {versions[t]()} | `{shown[t]}` |")
        if t == "vesk" and args.variants:
            for label, _, argv, log_only, only in VARIANTS:
                text = " ".join(["vesk"] + [a.replace("{json}", "OUT/vesk.json") for a in argv]
                                + ["TREE"]) + (" > /dev/null" if log_only else "")
                report.append(f"| {label} | | `{text}`"
                              + (f" ({', '.join(only)} only)" if only else "") + " |")
    if "vesk" in tools and args.vesk_before:
        report.append(f"| vesk before | {version([args.vesk_before, '--version'])} | the main "
                      f"row's arguments, run by `{args.vesk_before}` |")
    report.append("| floor: walk | | `find TREE -type f -printf '%s\\n'` |")
    report.append("| floor: read | | `xargs -0 cat < LIST > /dev/null` (LIST: every file of the "
                  "manifest's groups, on a folder of the machine of the groups by content) |")
    report.append("")
    report.append(SYMLINKS)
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
    differ = []
    for name in trees:
        res = bench_tree(args, name, tools, rng, log)
        section = tree_report(res, args.pin)
        print("\n".join(section), flush=True)
        report += section
        for cmd in all_runs(res.cmds):
            if cmd.runs and not good(cmd):
                failed.append(f"{name}/{cmd.name}{' @1 core' if cmd.is_pinned else ''} "
                              f"({cmd.stopped})")
        for t, c in res.checks.items():
            if c is None and any(f.startswith(f"{name}/{t} (") for f in failed):
                continue  # already listed as killed or failed
            if c is None or not c.agrees:
                # On a folder of the machine a difference is reported, not a failure: its
                # files may change, be unreadable or be links that tools treat their own way.
                (differ if res.external and c is not None else failed).append(f"{name}/{t}")
    with open(args.out, "w", encoding="utf-8") as f:
        f.write("\n".join(report) + "\n")
    log(f"report written to {args.out}")
    if differ:
        log("differing from the groups by content (see the report): " + ", ".join(differ))
    if failed:
        log("disagreeing with the manifest, killed or failed: " + ", ".join(failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

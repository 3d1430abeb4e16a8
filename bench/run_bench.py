#!/usr/bin/env python3
"""Side-by-side benchmarks of pellscan and pellix2 against the floor that the reading rules
allow and the tools a user would reach for.

The floor (bench/read_floor) reads the verse file as the rules read a disk file, in blocks of
512 bytes with one system read each, and finds the line ends with memchr: no reader that keeps
the rules can do less.

Every comparison runs both sides in one session, interleaved (A B A B ...), and reports the
ratio of their medians: the machines are shared and noisy, so absolute times mean little and
only the ratios are worth keeping.

  run_bench.py --build DIR [--large] [--quick] [--only count|show|bytes|login|author|micro]

--large (or BENCH_LARGE=1) adds the 1 GB counting case; --quick runs fewer repetitions. The
generated inputs go to a temporary folder that is deleted at the end.
"""

import argparse
import array
import fcntl
import os
import pty
import re
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

MB = 1000 * 1000
FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
FORTUNE = shutil.which("fortune") or "/usr/games/fortune"
ROWS, COLUMNS = 24, 80

# The terminal's answers to the start-up queries: the cursor on the bottom row, and a VT220.
CURSOR_QUERY = b"\x1b[6n"
ATTRIBUTES_QUERY = b"\x1b[c"
CURSOR_ANSWER = b"\x1b[%d;1R" % ROWS
ATTRIBUTES_ANSWER = b"\x1b[?62;1;6c"


# ------------------------------------------------------------------------------------------
# Running one command and measuring it
# ------------------------------------------------------------------------------------------

class Run:
    def __init__(self, wall, cpu, peak_kb, output, status):
        self.wall, self.cpu, self.peak_kb, self.output, self.status = wall, cpu, peak_kb, output, status


def run_piped(build, argv, cwd=None):
    """Runs argv under bench/measure with standard output to a file: wall time, CPU time of the
    child and its peak memory (measure keeps the driver's own memory out of that figure)."""
    with tempfile.NamedTemporaryFile() as out:
        measure = [os.path.join(build, "bench", "measure"), "-o", out.name]
        if cwd:
            measure += ["-C", cwd]
        result = subprocess.run(measure + ["--"] + argv, check=True, capture_output=True,
                                text=True).stdout.split()
        return Run(float(result[0]), float(result[1]), int(result[2]), out.read(),
                   int(result[3]))


def run_on_pty(argv, cwd=None, env=None, stdout_file=None):
    """Runs argv with a new pseudo-terminal as its controlling terminal, answering the cursor
    and attributes queries as a terminal would; returns the run with every byte it sent."""
    start = time.perf_counter()
    pid, master = pty.fork()
    if pid == 0:
        try:
            if cwd:
                os.chdir(cwd)
            if stdout_file:
                fd = os.open(stdout_file, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
                os.dup2(fd, 1)
            os.execvpe(argv[0], argv, env or os.environ)
        finally:
            os._exit(127)
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    received = bytearray()
    scanned = 0
    while True:
        ready, _, _ = select.select([master], [], [], 10)
        if not ready:
            os.kill(pid, 9)
            raise RuntimeError("no output from %s for 10 s" % argv)
        try:
            chunk = os.read(master, 65536)
        except OSError:
            break
        if not chunk:
            break
        received += chunk
        # Answer each query once, in the order sent (a query may arrive split across reads).
        while True:
            cursor = received.find(CURSOR_QUERY, scanned)
            attributes = received.find(ATTRIBUTES_QUERY, scanned)
            found = [p for p in (cursor, attributes) if p >= 0]
            if not found:
                scanned = max(scanned, len(received) - 3)
                break
            first = min(found)
            if first == cursor:
                os.write(master, CURSOR_ANSWER)
                scanned = cursor + len(CURSOR_QUERY)
            else:
                os.write(master, ATTRIBUTES_ANSWER)
                scanned = attributes + len(ATTRIBUTES_QUERY)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    os.close(master)
    return Run(wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss, bytes(received),
               os.waitstatus_to_exitcode(status))


def side_by_side(commands, repeat):
    """commands: name -> callable returning a Run. One warm-up each, then `repeat` interleaved
    rounds; returns name -> list of runs."""
    runs = {name: [] for name in commands}
    for name, command in commands.items():
        command()
    for _ in range(repeat):
        for name, command in commands.items():
            runs[name].append(command())
    return runs


def median(runs, field):
    return statistics.median(getattr(run, field) for run in runs)


def ratio(a, b):
    return a / b if b > 0 else float("inf")


def versus(name, ours, theirs):
    """Two table columns: the wall and the CPU medians of our runs over theirs."""
    return {"%s vs %s" % (field, name): ratio(median(ours, field), median(theirs, field))
            for field in ("wall", "cpu")}


# ------------------------------------------------------------------------------------------
# Inputs
# ------------------------------------------------------------------------------------------

def make_verses(build, folder, size, kind, count=None):
    """A verse file PELLTEXT.DAT in `folder` and the same verses as a fortune file with its
    index; returns (verse count, fortune file)."""
    os.makedirs(folder, exist_ok=True)
    fortune = os.path.join(folder, "verses")
    argv = [os.path.join(build, "bench", "make_verses"), str(size), kind,
            os.path.join(folder, "PELLTEXT.DAT"), fortune]
    if count:
        argv.append(str(count))
    verses = int(subprocess.run(argv, check=True, capture_output=True, text=True).stdout)
    subprocess.run(["strfile", "-s", fortune, fortune + ".dat"], check=True)
    return verses, fortune


def sample_as_fortunes(sample, folder):
    """The verses of a verse file (after its four header lines) as a fortune file."""
    with open(sample, "rb") as f:
        lines = f.read().split(b"\r\n")[4:]
    fortune = os.path.join(folder, "sample")
    with open(fortune, "wb") as f:
        for line in lines:
            if line.startswith(b"@"):
                f.write(b"%\n")
            elif line or f.tell():
                f.write(line + b"\n")
    subprocess.run(["strfile", "-s", fortune, fortune + ".dat"], check=True)
    return fortune


def frozen_clock(at):
    env = dict(os.environ)
    env["LD_PRELOAD"] = FAKETIME_LIB
    env["FAKETIME"] = "2024-01-01 " + at
    env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1"
    return env


# ------------------------------------------------------------------------------------------
# The benchmarks
# ------------------------------------------------------------------------------------------

def bench_counting(build, work, sizes, repeats, table):
    pellscan = os.path.join(build, "pellscan")
    floor = os.path.join(build, "bench", "read_floor")
    for size in sizes:
        for kind in ("short", "long"):
            folder = os.path.join(work, "count-%d-%s" % (size, kind))
            verses, fortune = make_verses(build, folder, size, kind)
            data = os.path.join(folder, "PELLTEXT.DAT")
            runs = side_by_side({
                "pellscan": lambda: run_piped(build, [pellscan], cwd=folder),
                "floor": lambda: run_piped(build, [floor, data]),
                "grep": lambda: run_piped(build, ["grep", "-c", "^@", data]),
                "strfile": lambda: run_piped(build, ["strfile", "-s", fortune, fortune + ".idx"]),
            }, repeats[size])
            counted = runs["pellscan"][0].output.split()[-1].decode()
            grepped = runs["grep"][0].output.strip().decode()
            floored = runs["floor"][0].output.strip().decode()
            # Past 7 digits the total is printed in exponent form, to single precision; the
            # single stops counting at 16777216, where adding 1 no longer changes it.
            total = min(verses, 1 << 24)
            if (int(grepped) != verses or int(floored) != verses
                    or abs(float(counted) - total) > total * 1e-6):
                raise RuntimeError("counts differ: pellscan %s, floor %s, grep %s, verses %d"
                                   % (counted, floored, grepped, verses))
            p, fl, g, s = runs["pellscan"], runs["floor"], runs["grep"], runs["strfile"]
            lines = count_lines(data)
            table.append({
                "case": "%s MB, %s verses (%d), lines of %.0f bytes"
                        % (size // MB, kind, verses, os.path.getsize(data) / lines),
                **versus("floor", p, fl),
                **versus("grep -c", p, g),
                **versus("strfile", p, s),
                "pellscan wall s": median(p, "wall"),
                "floor wall s": median(fl, "wall"),
                "pellscan peak KB": max(r.peak_kb for r in p),
                "floor peak KB": max(r.peak_kb for r in fl),
                "grep peak KB": max(r.peak_kb for r in g),
                "strfile peak KB": max(r.peak_kb for r in s),
            })
            shutil.rmtree(folder)
            print("  counted %s" % table[-1]["case"], file=sys.stderr)


def bench_author(build, work, sizes, repeats, table):
    """pelltext check and show --at on the same file as pellscan: the author's tool reads the
    file a block at a time, so its memory stays flat whatever the size."""
    pellscan = os.path.join(build, "pellscan")
    pelltext = os.path.join(build, "pelltext")
    for size in sizes:
        folder = os.path.join(work, "author-%d" % size)
        make_verses(build, folder, size, "short")
        runs = side_by_side({
            "pellscan": lambda: run_piped(build, [pellscan], cwd=folder),
            "check": lambda: run_piped(build, [pelltext, "check", folder]),
            "show": lambda: run_piped(build, [pelltext, "show", "--at", "07:30", folder]),
        }, repeats[size])
        for name in ("check", "show"):
            if any(run.status not in (0, 1) for run in runs[name]):
                raise RuntimeError("pelltext %s failed: %s" % (name, runs[name][0].output[-200:]))
        p = runs["pellscan"]
        for name, what in (("check", "check"), ("show", "show --at 07:30")):
            r = runs[name]
            table.append({
                "case": "pelltext %s, %d MB" % (what, size // MB),
                **versus("pellscan", r, p),
                "pelltext wall s": median(r, "wall"),
                "pellscan wall s": median(p, "wall"),
                "pelltext peak KB": max(run.peak_kb for run in r),
                "pellscan peak KB": max(run.peak_kb for run in p),
            })
        shutil.rmtree(folder)
        print("  authored %d MB" % (size // MB), file=sys.stderr)


def count_lines(path):
    """Lines as the reading rules count them in a generated file: CR LF line ends."""
    lines = 0
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            lines += chunk.count(b"\r")
    return max(lines, 1)


def bench_showing(build, source, work, repeat, table):
    pellix2 = os.path.join(build, "pellix2")
    floor = os.path.join(build, "bench", "read_floor")
    folder = os.path.join(work, "show")
    os.makedirs(folder)
    sample = os.path.join(source, "examples", "PELLTEXT.DAT")
    fortune = sample_as_fortunes(sample, folder)
    examples = os.path.dirname(sample)
    # The fixed start-up: pellix2 on the same file with the clock at a moment that draws verse 1.
    first = frozen_clock(draw_time(build, 239, 1))
    runs = side_by_side({
        "pellix2": lambda: run_on_pty([pellix2, examples]),
        "start-up": lambda: run_on_pty([pellix2, examples], env=first),
        "floor": lambda: run_piped(build, [floor, sample]),
        "fortune": lambda: run_on_pty([FORTUNE, fortune]),
        "cat": lambda: run_on_pty(["cat", sample]),
    }, repeat)
    check_run(runs["pellix2"][0], "pellix2 on the sample file")
    table.append(showing_row("sample file (239 verses), any verse", runs))

    # The worst case: the last verse of a file of 32767, with the clock fixed at a moment that
    # draws it; fortune runs under the same fixed clock. The floor reads the file up to the
    # terminator in front of that verse.
    for kind in ("short", "long"):
        last = os.path.join(folder, "last-" + kind)
        _, fortune = make_verses(build, last, 0, kind, 32767)
        env = frozen_clock(draw_time(build, 32767, 32767))
        first = frozen_clock(draw_time(build, 32767, 1))
        data = os.path.join(last, "PELLTEXT.DAT")
        runs = side_by_side({
            "pellix2": lambda: run_on_pty([pellix2, last], env=env),
            "start-up": lambda: run_on_pty([pellix2, last], env=first),
            "floor": lambda: run_piped(build, [floor, data, "32766"]),
            "fortune": lambda: run_on_pty([FORTUNE, fortune], env=env),
            "cat": lambda: run_on_pty(["cat", data], env=env),
        }, repeat)
        shown = check_run(runs["pellix2"][0], "pellix2 on the last verse")
        last_reference = b"Ps %d:%d " % (32766 // 176 + 1, 32766 % 176 + 1)
        if last_reference not in shown:
            raise RuntimeError("pellix2 did not show the last verse")
        if b"Ps 1:1 " not in check_run(runs["start-up"][0], "pellix2 on the first verse"):
            raise RuntimeError("pellix2 did not show the first verse")
        if runs["floor"][0].output.strip() != b"32766":
            raise RuntimeError("the floor did not reach the last verse")
        table.append(showing_row("last of 32767 %s verses (%.1f MB)"
                                 % (kind, os.path.getsize(data) / MB), runs))
    shutil.rmtree(folder)


def draw_time(build, count, verse):
    return subprocess.run([os.path.join(build, "bench", "find_time"), str(count), str(verse)],
                          check=True, capture_output=True, text=True).stdout.strip()


def showing_row(case, runs):
    """pellix2 against the floor plus its own fixed start-up, fortune and cat."""
    p, u, fl, f, c = (runs[n] for n in ("pellix2", "start-up", "floor", "fortune", "cat"))
    return {
        "case": case,
        "wall vs floor + start-up": ratio(median(p, "wall"), median(fl, "wall") + median(u, "wall")),
        "cpu vs floor + start-up": ratio(median(p, "cpu"), median(fl, "cpu") + median(u, "cpu")),
        **versus("fortune", p, f),
        **versus("cat", p, c),
        "pellix2 wall s": median(p, "wall"),
        "start-up wall s": median(u, "wall"),
        "floor wall s": median(fl, "wall"),
    }


def check_run(run, what):
    if run.status != 0:
        raise RuntimeError("%s ended with status %d: %r" % (what, run.status, run.output[-300:]))
    return run.output


SGR = {15: b"\x1b[97m", 14: b"\x1b[93m", 7: b"\x1b[37m"}


def plain_stream(text, verse_color):
    """The same text and colours written once with plain sequences: the banner's two lines in
    bright white, the rest in the verse colour, a reset at the end."""
    lines = text.split(b"\r\n")
    banner = b"\r\n".join(lines[:2]) + b"\r\n"
    rest = b"\r\n".join(lines[2:])
    return SGR[15] + banner + SGR[verse_color] + rest + b"\x1b[0m"


def bench_terminal_bytes(build, source, work, table):
    pellix2 = os.path.join(build, "pellix2")
    folder = os.path.join(work, "bytes")
    os.makedirs(folder)
    sample_dir = os.path.join(source, "examples")
    # A screen of scrolling: one verse of twice the screen's rows, shown from the bottom row.
    scroll_dir = os.path.join(folder, "scroll")
    os.makedirs(scroll_dir)
    with open(os.path.join(scroll_dir, "PELLTEXT.DAT"), "wb") as f:
        f.write(b"PELLIX VERSE FILE 1.0\r\nNOCLS\r\n14\r\n1\r\n")
        for i in range(2 * ROWS):
            f.write(b"Line %2d of a long verse, and the LORD said unto Moses, Go in unto Pharaoh.\r\n"
                    % (i + 1))
        f.write(b"@\r\n")
    for case, directory in (("sample verse", sample_dir), ("a screen of scrolling", scroll_dir)):
        env = frozen_clock("12:00:00")
        screen = check_run(run_on_pty([pellix2, directory], env=env), case)
        text_file = os.path.join(folder, "text")
        check_run(run_on_pty([pellix2, directory], env=env, stdout_file=text_file), case)
        with open(text_file, "rb") as f:
            text = f.read()
        plain = plain_stream(text, 14)
        table.append({
            "case": case,
            "bytes to the terminal": len(screen),
            "plain text and colours": len(plain),
            "ratio": ratio(len(screen), len(plain)),
        })
    shutil.rmtree(folder)


def bench_micro(build, quick):
    binary = os.path.join(build, "bench", "micro_bench")
    if not os.path.exists(binary):
        return
    argv = [binary, "--benchmark_min_time=%s" % ("0.05" if quick else "0.3")]
    subprocess.run(argv, check=True)


# ------------------------------------------------------------------------------------------
# Report
# ------------------------------------------------------------------------------------------

def bench_login(build, source, work, repeat, table):
    """What the login snippet adds to a login: `bash -l -c true` on a pseudo-terminal, with a
    ~/.profile that sources the snippet and one that does not, interleaved."""
    home = os.path.join(work, "login-home")
    os.makedirs(home)
    with open(os.path.join(source, "login", "login.sh")) as template:
        snippet = (template.read().replace("@PELLIX_BIN_DIR@", build)
                   .replace("@PELLIX_DATA_DIR@", os.path.join(source, "examples")))
    snippet_path = os.path.join(work, "login.sh")
    with open(snippet_path, "w") as out:
        out.write(snippet)
    profile = os.path.join(home, ".profile")
    base = {"PATH": "/usr/bin:/bin", "HOME": home, "TERM": "xterm"}

    def login(with_snippet, **extra):
        def run():
            with open(profile, "w") as out:
                out.write(". %s\n" % snippet_path if with_snippet else "")
            return run_on_pty(["bash", "-l", "-c", "true"], cwd=home, env=dict(base, **extra))
        return run

    runs = side_by_side({
        "without": login(False),
        "quiet": login(True, PELLIX_QUIET="1"),
        "verse": login(True),
    }, repeat)
    if b"PELLIX2 1.0" not in check_run(runs["verse"][0], "a login with the snippet"):
        raise RuntimeError("the login snippet showed no verse")
    if b"PELLIX2" in runs["quiet"][0].output:
        raise RuntimeError("the login snippet showed a verse with PELLIX_QUIET=1")
    without = median(runs["without"], "wall")
    for name, case in (("without", "bash -l -c true, no snippet"),
                       ("quiet", "with the snippet, PELLIX_QUIET=1 (its checks only)"),
                       ("verse", "with the snippet showing a verse of the sample")):
        wall = median(runs[name], "wall")
        table.append({
            "case": case,
            "login wall s": wall,
            "login cpu s": median(runs[name], "cpu"),
            "added wall s": wall - without,
            "wall vs no snippet": ratio(wall, without),
        })
    shutil.rmtree(home)


def print_table(title, rows):
    if not rows:
        return
    columns = list(rows[0].keys())
    print("\n### " + title + "\n")
    print("| " + " | ".join(columns) + " |")
    print("|" + "---|" * len(columns))
    for row in rows:
        cells = []
        for column in columns:
            value = row[column]
            if isinstance(value, float):
                cells.append(("%.3f" if column.endswith(" s") else "%.2fx") % value)
            else:
                cells.append(str(value))
        print("| " + " | ".join(cells) + " |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--large", action="store_true", default=os.environ.get("BENCH_LARGE") == "1")
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--only", choices=["count", "show", "bytes", "login", "author", "micro"])
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    sizes = [1 * MB, 100 * MB] + ([1000 * MB] if args.large else [])
    repeats = {1 * MB: 5 if args.quick else 21, 100 * MB: 3 if args.quick else 21, 1000 * MB: 1 if args.quick else 3}
    show_repeat = 5 if args.quick else 25
    counting, showing, terminal, login, author = [], [], [], [], []
    with tempfile.TemporaryDirectory(prefix="pellix-bench-") as work:
        if args.only in (None, "count"):
            bench_counting(build, work, sizes, repeats, counting)
        if args.only in (None, "show"):
            bench_showing(build, args.source, work, show_repeat, showing)
        if args.only in (None, "bytes"):
            bench_terminal_bytes(build, args.source, work, terminal)
        if args.only in (None, "login"):
            bench_login(build, args.source, work, show_repeat, login)
        if args.only in (None, "author"):
            bench_author(build, work, [s for s in sizes if s >= 100 * MB], repeats, author)
    print("Ratios are pellix time over the other's, medians of interleaved runs; "
          "below 1.00x is faster. The floor reads 512-byte blocks and finds CRs with memchr.")
    print_table("Counting: pellscan against the floor, grep -c '^@' and strfile", counting)
    print_table("Showing: pellix2 start to exit on a pseudo-terminal, against the floor "
                "(reading up to the verse) plus pellix2's start-up (showing verse 1), "
                "fortune and cat", showing)
    print_table("Terminal bytes: pellix2 against the same text and colours written plainly",
                terminal)
    print_table("Login: bash -l -c true on a pseudo-terminal, with and without the login snippet "
                "in ~/.profile", login)
    print_table("Author's tool: pelltext check and show --at against pellscan on the same file",
                author)
    sys.stdout.flush()
    if args.only in (None, "micro"):
        bench_micro(build, args.quick)


if __name__ == "__main__":
    main()

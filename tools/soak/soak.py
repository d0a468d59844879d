#!/usr/bin/env python3
"""Long runs: velmora, the sound example and soak_slots side by side for SOAK_SECONDS.

    tools/soak/soak.py VELMORA SOUND_EXAMPLE SOAK_SLOTS

Each program runs from a copy of its folder, on a virtual display of its own (tools/with-xvfb.sh:
alone on its display a window never loses focus, so no game pauses), with SDL's disk audio
driver writing to /dev/null, so the mixer really mixes. The sound example is clicked every two
seconds, so it plays blips over its music. After SOAK_WARMUP seconds (60) every program is
sampled every SOAK_INTERVAL seconds (10) from /proc: resident memory, open files, threads, CPU
time and, for soak_slots, the live OpenGL textures it prints. Each program's report ends in

    soak: rss growth = X KiB, fds growth = N, threads growth = M, cpu = P % (name)

X is the growth of the low-water mark: the lowest resident memory of the last third of the
samples minus that of the first third, scaled to 30 minutes (the thirds' starts lie two thirds
of the run apart). Once a minute the runtime gives the memory that lies free back to the system;
within the minute the driver's blocks land on fresh pages again and resident memory rises by up
to a megabyte or so, a different amount each minute, until the next give-back. A leak is never
given back and raises the level the program returns to; those swings do not. The lines above
give, for comparison, the last sample minus the first (split into anonymous memory and mapped
files), the least-squares slope over all the samples and over their second half, and the
high-water marks of the two thirds; every sample is kept in samples.csv in the program's
folder. N and M are the
lowest count of the last three samples minus that of the first three, since a file or thread
open for a moment only adds. CPU is the share of one core over the sampled time.

The status is 1 when a program ended early, gave too few samples or (soak_slots) no texture
counts, and, unless SOAK_CHECK=0, when a goal is missed: X above 256, N, M or the texture
growth other than 0. The programs' folders (their output and error logs) are then kept.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
WITH_XVFB = os.path.join(HERE, "..", "with-xvfb.sh")
DISPLAY_SIZE = "1024x768"
GOAL_RSS_KIB = 256
FIT_SPAN_SECONDS = 30 * 60
EDGE_SAMPLES = 3
CLICK_EVERY_SECONDS = 2
STOP_WAIT_SECONDS = 20
TEXTURES_PREFIX = "gl-textures "


def setting(name, default):
    return float(os.environ.get(name, default))


class Program:
    def __init__(self, name, path, clicked=False, counts_textures=False):
        self.name, self.path, self.clicked = name, os.path.abspath(path), clicked
        self.counts_textures = counts_textures
        # (seconds, rss KiB, fds, threads, cpu ticks, textures or None, anonymous rss KiB)
        self.samples = []
        self.ended_early = False

    def start(self):
        self.folder = tempfile.mkdtemp(prefix="soak-%s-" % self.name)
        source = os.path.dirname(self.path)
        for entry in os.scandir(source):
            if entry.is_file() and entry.name != "Makefile" and not entry.name.endswith(".cmake"):
                shutil.copy2(entry.path, self.folder)
        self.program = os.path.join(self.folder, os.path.basename(self.path))
        pid_file = os.path.join(self.folder, "soak.pid")
        env = dict(os.environ, TMPDIR=self.folder, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE="/dev/null",
                   GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="1")
        self.stdout_path = os.path.join(self.folder, "soak.stdout")
        self.stderr_path = os.path.join(self.folder, "soak.stderr")
        # The shell writes its process id and display, then becomes the program.
        script = 'echo "$$ $DISPLAY" > "$1.part" && mv "$1.part" "$1" && exec "$2"'
        self.launcher = subprocess.Popen(
            [WITH_XVFB, "-s", DISPLAY_SIZE, "sh", "-c", script, "sh", pid_file, self.program],
            env=env, stdout=open(self.stdout_path, "wb"), stderr=open(self.stderr_path, "wb"))
        for _ in range(100):
            if os.path.exists(pid_file) or self.launcher.poll() is not None:
                break
            time.sleep(0.1)
        if not os.path.exists(pid_file):
            raise RuntimeError("%s did not start: %s" % (self.name, self.stderr_tail()))
        pid, self.display = open(pid_file).read().split()
        self.pid = int(pid)

    def alive(self):
        try:
            with open("/proc/%d/status" % self.pid) as status:
                return "VmRSS:" in status.read()
        except OSError:
            return False

    def sample(self, seconds):
        if not self.alive():
            self.ended_early = True
            return
        try:
            status = dict(line.split(":", 1) for line in open("/proc/%d/status" % self.pid) if ":" in line)
            fds = len(os.listdir("/proc/%d/fd" % self.pid))
            stat = open("/proc/%d/stat" % self.pid).read()
        except OSError:
            self.ended_early = True
            return
        fields = stat[stat.rindex(")") + 2:].split()
        ticks = int(fields[11]) + int(fields[12])  # utime and stime
        rss = int(status["VmRSS"].split()[0])
        threads = int(status["Threads"])
        textures = self.textures() if self.counts_textures else None
        anonymous = int(status["RssAnon"].split()[0])
        self.samples.append((seconds, rss, fds, threads, ticks, textures, anonymous))

    def textures(self):
        last = None
        with open(self.stdout_path, errors="replace") as out:
            for line in out:
                if line.startswith(TEXTURES_PREFIX):
                    last = int(line[len(TEXTURES_PREFIX):])
        return last

    def click(self, turn):
        if not self.clicked or not shutil.which("xdotool"):
            return
        x = 80 + (turn * 97) % 480
        subprocess.run(["xdotool", "mousemove", str(x), "240", "mousedown", "1", "sleep", "0.05", "mouseup", "1"],
                       env=dict(os.environ, DISPLAY=self.display), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)

    def stop(self):
        if self.alive():
            os.kill(self.pid, signal.SIGTERM)
        try:
            self.launcher.wait(STOP_WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            if self.alive():
                os.kill(self.pid, signal.SIGKILL)
            self.launcher.wait()

    def stderr_tail(self):
        try:
            return open(self.stderr_path, errors="replace").read()[-2000:]
        except OSError:
            return ""

    def error_log_lines(self):
        try:
            return open(os.path.join(self.folder, "ErrorLog.txt"), errors="replace").read().splitlines()
        except OSError:
            return []


def slope_per_second(points):
    n = len(points)
    mean_t = sum(t for t, _ in points) / n
    mean_v = sum(v for _, v in points) / n
    spread = sum((t - mean_t) ** 2 for t, _ in points)
    if spread == 0:
        return 0.0
    return sum((t - mean_t) * (v - mean_v) for t, v in points) / spread


def third_marks(samples, pick):
    """pick (min or max) of the rss over the first and over the last third of the samples."""
    third = max(1, len(samples) // 3)
    return pick(x[1] for x in samples[:third]), pick(x[1] for x in samples[-third:])


def low_water_growth(samples):
    """The lowest rss of the last third minus that of the first, per FIT_SPAN_SECONDS."""
    third = len(samples) // 3
    span = samples[-third][0] - samples[0][0] if third else 0
    if span <= 0:
        return 0.0
    first, last = third_marks(samples, min)
    return (last - first) * FIT_SPAN_SECONDS / span


def edge_growth(values):
    k = min(EDGE_SAMPLES, max(1, len(values) // 2))
    return min(values[-k:]) - min(values[:k])


def describe(label, values):
    return "%s %d -> %d (lowest %d, highest %d)" % (label, values[0], values[-1], min(values), max(values))


def keep_samples(program):
    with open(os.path.join(program.folder, "samples.csv"), "w") as out:
        out.write("seconds,rss_kib,fds,threads,cpu_ticks,gl_textures,anonymous_kib\n")
        for x in program.samples:
            out.write("%.1f,%s\n" % (x[0], ",".join("" if v is None else str(v) for v in x[1:])))


def report(program, check):
    """Prints the program's figures and gives what went wrong: a broken run always, a missed goal
    when checking."""
    s = program.samples
    keep_samples(program)
    broken = []
    if program.ended_early:
        print("%s ended during the run:\n%s" % (program.name, program.stderr_tail()))
        broken.append("ended")
    if len(s) < 2:
        print("%s: too few samples (%d)" % (program.name, len(s)))
        return broken + ["samples"]
    times = [x[0] for x in s]
    rss, fds, threads = [x[1] for x in s], [x[2] for x in s], [x[3] for x in s]
    fitted = slope_per_second([(x[0], x[1]) for x in s]) * FIT_SPAN_SECONDS
    # Memory that settles (an allocator filling its pools) grows early; a leak grows to the end.
    late = slope_per_second([(x[0], x[1]) for x in s[len(s) // 2:]]) * FIT_SPAN_SECONDS
    growth = low_water_growth(s)
    cpu = (s[-1][4] - s[0][4]) / os.sysconf("SC_CLK_TCK") / (times[-1] - times[0]) * 100
    print("%s: %d samples from %.0f s to %.0f s" % (program.name, len(s), times[0], times[-1]))
    anonymous = [x[6] for x in s]
    print("  %s KiB" % describe("rss", rss))
    print("  rss last - first %+d KiB (anonymous %+d, mapped files %+d); fitted %+.0f KiB per 30 min, "
          "over the second half %+.0f" % (rss[-1] - rss[0], anonymous[-1] - anonymous[0],
                                          (rss[-1] - anonymous[-1]) - (rss[0] - anonymous[0]), fitted, late))
    print("  rss lowest in the first and last thirds %d and %d KiB, highest %d and %d KiB" % (
        third_marks(s, min) + third_marks(s, max)))
    print("  %s; %s" % (describe("fds", fds), describe("threads", threads)))
    line = "soak: rss growth = %.0f KiB, fds growth = %d, threads growth = %d, cpu = %.1f %%" % (
        growth, edge_growth(fds), edge_growth(threads), cpu)
    missed = []
    if growth > GOAL_RSS_KIB:
        missed.append("rss")
    if edge_growth(fds) != 0:
        missed.append("fds")
    if edge_growth(threads) != 0:
        missed.append("threads")
    if program.counts_textures:
        textures = [x[5] for x in s if x[5] is not None]
        if len(textures) < 2:
            print("  no texture counts read")
            broken.append("texture counts")
        else:
            print("  %s" % describe("gl textures", textures))
            line += ", gl textures growth = %d" % (textures[-1] - textures[0])
            if textures[-1] != textures[0]:
                missed.append("textures")
    log = program.error_log_lines()
    print("  error log: %d lines%s" % (len(log), (", last: " + log[-1]) if log else ""))
    print("%s (%s)" % (line, program.name))
    return broken + (missed if check else [])


def main():
    if len(sys.argv) != 4:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    seconds = setting("SOAK_SECONDS", 1800)
    warmup = setting("SOAK_WARMUP", 60)
    interval = setting("SOAK_INTERVAL", 10)
    check = os.environ.get("SOAK_CHECK", "1") != "0"
    programs = [Program("velmora", sys.argv[1]), Program("sound", sys.argv[2], clicked=True),
                Program("soak_slots", sys.argv[3], counts_textures=True)]
    print("soak: %.0f s, sampling every %.0f s after %.0f s" % (seconds, interval, warmup), flush=True)
    try:
        for program in programs:
            program.start()
        begin = time.monotonic()
        next_sample, turn = begin + warmup, 0
        while time.monotonic() - begin < seconds and not any(p.ended_early for p in programs):
            time.sleep(CLICK_EVERY_SECONDS)
            turn += 1
            for program in programs:
                program.click(turn)
            if time.monotonic() >= next_sample:
                for program in programs:
                    program.sample(time.monotonic() - begin)
                next_sample += interval
    finally:
        for program in programs:
            if hasattr(program, "launcher"):
                program.stop()
    missed = []
    for program in programs:
        missed += ["%s %s" % (program.name, goal) for goal in report(program, check)]
    if missed:
        print("soak: goals missed: %s; the programs' folders are kept: %s" % (
            ", ".join(missed), " ".join(p.folder for p in programs)))
    else:
        for program in programs:
            shutil.rmtree(program.folder, ignore_errors=True)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())

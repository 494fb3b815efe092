# The measuring half of fast_speed.sh: see there.
import os, shutil, statistics, subprocess, sys, tempfile, time, wave

issue, scripts, runs, extra = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[5:]
count_instructions = sys.argv[4] == '1'
capture = os.environ.get('CAPTURE') == '1'
work = tempfile.mkdtemp()


def launch(name, args, audio=None, wrapper=()):
    # A new file renamed into place: the last run's executable may stay busy for writing a moment after it
    # has been reaped, which a copy over it would meet.
    shutil.copy(issue, os.path.join(work, 'issue.new'))
    os.replace(os.path.join(work, 'issue.new'), os.path.join(work, 'issue'))
    cmd = [*wrapper, './issue', '--video=none', '--clock=2026-01-01T12:00:00', f'--script={scripts}/{name}.zs']
    cmd += ([f'--audio={audio}'] if audio else []) + extra + args
    began = time.monotonic()
    proc = subprocess.Popen(cmd, cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    launch.wall = time.monotonic() - began
    return os.waitstatus_to_exitcode(status), usage.ru_utime + usage.ru_stime


def cpu_times(name, args, audio=None, walls=None):
    times = []
    for _ in range(runs):
        code, cpu = launch(name, args, audio=audio)
        if code != 0:
            return None
        times.append(cpu)
        if walls is not None:
            walls.append(launch.wall)
    return times


def instructions(name, args):
    # A run is deterministic, so the instructions it executes are the same in every run to a fraction of a
    # per cent: the figure to compare two builds by on a machine too busy for its times to settle.
    out = os.path.join(work, 'cachegrind.out')
    code, _ = launch(name, args, wrapper=('valgrind', '--tool=cachegrind', '--cache-sim=no',
                                          f'--cachegrind-out-file={out}'))
    if code != 0:
        return None
    with open(out) as f:
        for line in f:
            if line.startswith('summary:'):
                return int(line.split()[1])
    return None


def report(name, args):
    code, _ = launch(name, args, audio='length.wav')
    if code != 0:
        print(f'{name}: the scenario failed')
        return
    with wave.open(os.path.join(work, 'length.wav')) as w:
        virtual = w.getnframes() / w.getframerate()
    silent_walls = []
    times, start = cpu_times(name, args, walls=silent_walls), cpu_times('startup', args)
    if times is None or start is None:
        print(f'{name}: the scenario failed')
        return
    # Other work on the machine only ever adds to a run's time: the best run is the one it disturbed least.
    t, s, m = min(times), min(start), statistics.median(times)
    line = (f'{name:8} {virtual:6.1f} virtual s in {t:6.3f} CPU s (median {m:6.3f}): {virtual / t:5.0f} times '
            f'real time, {virtual / max(t - s, 1e-6):5.0f} past a start-up of {s:.3f} s')
    if capture:
        # The same scenario with its sound captured to a file, as golden WAV tests and editors run it.
        # Its sound is made on other threads, so the wall time (what an editor waits) is given beside the CPU
        # time (what the machine spends); the threads lower the one and raise the other.
        captured_walls = []
        captured = cpu_times(name, args, audio='capture.wav', walls=captured_walls)
        if captured is None:
            line += '; captured: the scenario failed'
        else:
            c, w, sw = min(captured), min(captured_walls), min(silent_walls)
            line += (f'; captured {c:6.3f} CPU s, {c / t:4.2f} times the silent run\'s CPU '
                     f'({(c - s) / max(t - s, 1e-6):4.2f} past start-up); wall: captured {w:6.3f} s, '
                     f'silent {sw:6.3f} s, {w / sw:4.2f} times the silent run\'s wall time')
    if count_instructions:
        n, n0 = instructions(name, args), instructions('startup', args)
        line += f'; {(n - n0) / virtual / 1e6:7.2f} M instructions a virtual s' if n and n0 else '; not counted'
    print(line)


try:
    report('menu', ['/nointro'])
    report('viewer', ['/nointro'])
    report('intro', [])
finally:
    shutil.rmtree(work)

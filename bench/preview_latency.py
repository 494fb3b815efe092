#!/usr/bin/env python3
# The live preview as an editor feels it: the time from saving a file of the sample issue to the new
# picture on screen, for a text, an ANSI screen, a picture and a tune, each saved while the reader looks at
# it. zeb-build --watch runs headless at real speed; the time runs from just before the save to the
# builder's line that the engine has the new build on screen. Reported beside it, as the reference
# measured in the same run, the builder's own part: what the preview adds is the difference.
# Goal: under 250 ms for each. usage: bench/preview_latency.py [BUILD_DIR] [SAVES]
import os, shutil, statistics, struct, subprocess, sys, tempfile, threading, time, zlib

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(here)
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, 'build'))
saves = int(sys.argv[2]) if len(sys.argv) > 2 else 7
GOAL_MS = 250

# Each: the scenario that takes the reader to the place (it ends with a marker file, then waits), the file
# saved, and the two contents it is saved with in turn.
OPEN_MENU = 'until text "Press F1 for Options" within 60s\nwait 1s\n'
OPEN_EDITORIAL_PICTURE = OPEN_MENU + 'key Enter\nuntil mode 13h within 20s\nwait 2s\n'


def png(width, height, shade):
    # A drawn picture's colours: flat tones in bands and blocks, as the issue's own pictures have. (A
    # photograph of 64000 colours costs the builder's palette reduction some 300 ms more, which is the
    # builder's own part and shows in its column.)
    rows = b''.join(b'\0' + bytes(v for x in range(width) for v in (
        (x // 20) * 16 % 256, (y // 25) * 32 % 256, shade if (x // 40 + y // 40) % 2 else 255 - shade))
                    for y in range(height))
    chunk = lambda kind, data: struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


def text_swap(path, a, b):
    with open(path, 'rb') as f:
        data = f.read()
    return data, data.replace(a, b, 1)


def cases(work):
    editorial = os.path.join(work, 'articles/editorial.txt')
    menu = os.path.join(work, 'menu.ans')
    tune = os.path.join(work, 'tunes/night-drive.tune')
    picture = os.path.join(work, 'pictures/editorial.png')
    # A text screen is marked with a dump, a picture with a screenshot.
    text_ready, picture_ready = 'dump bench-ready.txt\n', 'screenshot bench-ready.png\n'
    return [
        ('text', OPEN_EDITORIAL_PICTURE + 'key Space\nuntil text "EDITORIAL" within 10s\nwait 2s\n' + text_ready,
         editorial, text_swap(editorial, b'EDITORIAL', b'EDITORJAL')),
        ('ANSI screen', OPEN_MENU + text_ready, menu, text_swap(menu, b'Editorial', b'Editorjal')),
        ('picture', OPEN_EDITORIAL_PICTURE + picture_ready, picture, (png(320, 200, 40), png(320, 200, 200))),
        ('tune', OPEN_MENU + text_ready, tune, text_swap(tune, b'speed 6', b'speed 7')),
    ]


def run_case(name, script, path, contents, work):
    with open(os.path.join(work, 'bench.zs'), 'w') as f:
        f.write(script + 'wait 600s\n')
    with open(path, 'wb') as f:
        f.write(contents[0])
    for marker in ('bench-ready.txt', 'bench-ready.png'):
        if os.path.exists(os.path.join(work, marker)):
            os.remove(os.path.join(work, marker))
    proc = subprocess.Popen([os.path.join(build, 'tools/zeb-build'), '--watch', '--engine',
                             os.path.join(build, 'zebrolux-engine'), '--video=none', '--speed=real', '--audio=off',
                             '--script=bench.zs', 'issue.toml', '--', '/nointro'], cwd=work, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    lines, cond = [], threading.Condition()

    def read():
        for line in proc.stderr:
            with cond:
                lines.append((time.monotonic(), line))
                cond.notify_all()
    threading.Thread(target=read, daemon=True).start()
    deadline = time.monotonic() + 90
    while not any(os.path.exists(os.path.join(work, m)) for m in ('bench-ready.txt', 'bench-ready.png')):
        if time.monotonic() > deadline or proc.poll() is not None:
            proc.kill()
            return None, None, ''.join(l for _, l in lines)
        time.sleep(0.05)
    shown, built = [], []
    for i in range(saves):
        time.sleep(0.6)
        with cond:
            seen = len(lines)
        saved = time.monotonic()
        with open(path, 'wb') as f:
            f.write(contents[(i + 1) % 2])
        with cond:
            while not any('on screen' in l for _, l in lines[seen:]):
                if not cond.wait(timeout=10):
                    break
            hit = next(((t, l) for t, l in lines[seen:] if 'on screen' in l), None)
        if hit is None:
            proc.terminate()
            proc.wait()
            return None, None, ''.join(l for _, l in lines)
        shown.append((hit[0] - saved) * 1000)
        built.append(float(hit[1].split('rebuilt in ')[1].split(' ms')[0]))
    proc.terminate()
    proc.wait()
    return shown, built, ''


def main():
    work = tempfile.mkdtemp(prefix='zeb-preview-bench-')
    try:
        issue = os.path.join(work, 'ZEB-29')
        shutil.copytree(os.path.join(root, 'content/ZEB-29'), issue)
        os.makedirs(os.path.join(issue, 'pictures'), exist_ok=True)
        print(f'Save to screen in the live preview of ZEB-29, {saves} saves each (goal: under {GOAL_MS} ms)')
        print(f'{"what is saved":<14}{"median ms":>10}{"worst ms":>10}{"builder ms":>12}{"preview adds":>14}')
        failed = False
        for name, script, path, contents in cases(issue):
            shown, built, err = run_case(name, script, path, contents, issue)
            if shown is None:
                print(f'{name:<14}  did not come back on screen:\n{err}')
                failed = True
                continue
            median, worst, builder = statistics.median(shown), max(shown), statistics.median(built)
            mark = '' if worst < GOAL_MS else '  over the goal'
            print(f'{name:<14}{median:>10.0f}{worst:>10.0f}{builder:>12.0f}{median - builder:>14.0f}{mark}')
        return 1 if failed else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())

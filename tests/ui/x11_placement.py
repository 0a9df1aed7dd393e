#!/usr/bin/env python3
"""Where the main window opens and what it stores, under a real window
manager (openbox on Xvfb), with the skin on and off: a stored place is
applied whatever the skin, and closing stores the place the window is
really at, for a window that was placed and for one that never was.

Usage: x11_placement.py QVR1CONFIG
"""
import os
import re
import subprocess
import sys
import tempfile
import time

PROGRAM = sys.argv[1]
TITLE = 'Marlo Utility Tool V1.01'
failures = []


def wait_for(condition, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    return None


def start_display():
    """Xvfb on a display it picks, and openbox on it."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b''
    while not number.endswith(b'\n'):
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    display = ':' + number.decode().strip()
    wm = subprocess.Popen(['openbox'], env=dict(os.environ, DISPLAY=display), stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    return display, [wm, xvfb]


def frame_of(display, window):
    """The window's frame, as the window manager drew it: (left, top), from
    the client's place and the frame's extents around it."""
    env = dict(os.environ, DISPLAY=display)
    info = subprocess.run(['xwininfo', '-id', window], capture_output=True, text=True, env=env).stdout
    extents = subprocess.run(['xprop', '-id', window, '_NET_FRAME_EXTENTS'], capture_output=True, text=True,
                             env=env).stdout
    x = re.search(r'Absolute upper-left X:\s+(-?\d+)', info)
    y = re.search(r'Absolute upper-left Y:\s+(-?\d+)', info)
    sides = re.search(r'=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)', extents)
    if not (x and y and sides):
        return None
    return (int(x.group(1)) - int(sides.group(1)), int(y.group(1)) - int(sides.group(3)))


def settled_frame(display, window):
    """The frame's place once it has stopped moving."""
    last = None
    steady = 0
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and steady < 10:
        now = frame_of(display, window)
        steady = steady + 1 if now == last else 0
        last = now
        time.sleep(0.1)
    return last


def run(display, folder, name, stored):
    """Starts the program on `stored` settings, closes it through the window
    manager, and gives (frame it opened at, Xpos, Ypos it stored)."""
    config = os.path.join(folder, name)
    os.makedirs(os.path.join(config, 'Marlo Electronics Ltd'))
    store = os.path.join(config, 'Marlo Electronics Ltd', 'QVR1 Config.conf')
    with open(store, 'w') as f:
        f.write('[General]\n' + ''.join('%s=%s\n' % kv for kv in stored.items()) + '[Devices]\n')
        for n in range(1, 5):
            f.write('COM%d=%s\n' % (n, os.path.join(folder, 'no-tty%d' % n)))
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM='xcb', XDG_CONFIG_HOME=config,
               XDG_DATA_HOME=os.path.join(folder, 'data'), HOME=folder)
    errors = open(os.path.join(folder, name + '.err'), 'w+')
    program = subprocess.Popen([PROGRAM], env=env, stdout=subprocess.DEVNULL, stderr=errors, text=True)
    try:
        window = wait_for(lambda: subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', '^' + TITLE + '$'],
                                                 capture_output=True, text=True,
                                                 env=dict(os.environ, DISPLAY=display)).stdout.split()[:1])
        if not window:
            failures.append('%s: no window came up' % name)
            return None
        frame = settled_frame(display, window[0])
        # As a user closes it: the window manager's Alt+F4 on the active
        # window, pressed again while a busy machine has not taken it.
        for attempt in range(4):
            subprocess.run(['xdotool', 'windowactivate', '--sync', window[0], 'key', 'alt+F4'],
                           env=dict(os.environ, DISPLAY=display), capture_output=True)
            try:
                program.wait(timeout=30)
                break
            except subprocess.TimeoutExpired:
                pass
        if program.poll() is None:
            program.kill()
            program.wait()
            errors.seek(0)
            failures.append('%s: the window did not close: %s' % (name, errors.read()[-2000:]))
            return None
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
    values = {}
    with open(store) as f:
        for line in f:
            if '=' in line:
                key, value = line.strip().split('=', 1)
                values[key] = value
    return frame, values.get('Xpos'), values.get('Ypos')


display, helpers = start_display()
try:
    with tempfile.TemporaryDirectory() as folder:
        for skin in ('1', '0'):
            name = 'stored-skin%s' % skin
            got = run(display, folder, name, {'Skin': skin, 'Xpos': '100', 'Ypos': '150'})
            if got is None:
                continue
            frame, xpos, ypos = got
            if frame != (100, 150):
                failures.append('%s: opened with its frame at %s, not (100, 150)' % (name, frame))
            if (xpos, ypos) != ('100', '150'):
                failures.append('%s: stored Xpos=%s, Ypos=%s, not 100, 150' % (name, xpos, ypos))

            name = 'never-placed-skin%s' % skin
            got = run(display, folder, name, {'Skin': skin})
            if got is None:
                continue
            frame, xpos, ypos = got
            if frame is None or (xpos, ypos) != (str(frame[0]), str(frame[1])):
                failures.append('%s: stored Xpos=%s, Ypos=%s for a frame at %s' % (name, xpos, ypos, frame))
            elif frame[0] < 0 or frame[1] < 0:
                failures.append('%s: opened off the screen at %s' % (name, frame))
finally:
    for process in helpers:
        process.terminate()
        process.wait()

for failure in failures:
    print('FAIL:', failure)
print('4 runs, %d failures' % len(failures))
sys.exit(1 if failures else 0)

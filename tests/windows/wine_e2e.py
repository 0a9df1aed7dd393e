#!/usr/bin/env python3
"""The Windows build end to end under Wine, beside the Linux build.

qvr1ctl.exe and the window run in a Wine prefix of this test's own, whose
COM1 to COM4 are mapped (HKLM\\Software\\Wine\\Ports) to links in this test's
folder, each made by a native qvr1sim on a pseudo-terminal: never a device
of the host, and no COM5 or above. Nothing here probes ports (no Find QVR-1,
no `ports --probe`, no `--port auto`): Wine gives the host's own serial
devices to the COM numbers left free.

- send --only zone 3, read and verify: the same exit, the same bytes at the
  mixer and the same file as the Linux build's qvr1ctl against its own
  qvr1sim; the time of each read is printed, and their ratio;
- key, the keys given on the standard input: the same bytes at the mixer;
- export to the standard output keeps its CR LF, never CR CR LF;
- -o onto a name Windows keeps for a device (NUL) is refused with exit 5;
- Ctrl-C (Wine hands SIGINT to the console handler as CTRL_C_EVENT) stops a
  read part way: exit 130, no file;
- the window, on Xvfb with Wine's X11 driver, reads the mixer on COM1 and
  leaves its settings under HKEY_CURRENT_USER\\Marlo Electronics Ltd\\QVR1 Config.

Usage: wine_e2e.py --wine WINE-TEST --ctl QVR1CTL.EXE --window WINE_WINDOW.EXE
                   --native FOLDER --data CTL-DATA
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from wine_checks import check, summary, windows_path



class Simulator:
    """The native qvr1sim on a pseudo-terminal, linked at `link`, tracing
    what arrives; its settings saved to `save` when it ends."""

    def __init__(self, sim, link, folder, *options):
        self.save = link + ".held.qvx"
        self.trace_path = link + ".trace"
        self.trace = open(self.trace_path, "w")
        self.process = subprocess.Popen([sim, "--trace", "--link", link, "--save", self.save, *options],
                                        stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, stderr=self.trace,
                                        text=True)
        self.device = self.process.stdout.readline().strip()
        deadline = time.monotonic() + 10
        while not os.path.islink(link) and time.monotonic() < deadline:
            time.sleep(0.05)

    def stop(self):
        """Ends it; what arrived (the bytes of every rx line) and what it held."""
        self.process.terminate()
        self.process.wait(timeout=30)
        self.trace.close()
        received = []
        first = last = None
        with open(self.trace_path) as trace:
            for line in trace:
                parts = line.rstrip("\n").split(" ", 3)
                if len(parts) < 3:
                    continue
                ms = int(parts[1])
                first = ms if first is None else first
                last = ms
                if parts[0] == "rx":
                    received.append(parts[3] if len(parts) > 3 else "")
        held = open(self.save, "rb").read() if os.path.exists(self.save) else b""
        span = (last - first) / 1000 if first is not None else 0.0
        return "".join(received), held, span

    def received_so_far(self):
        self.trace.flush()
        with open(self.trace_path) as trace:
            return sum(1 for line in trace if line.startswith("rx "))


class Prefix:
    """A Wine prefix of this test's own, whose COM1-COM4 lead to `folder`."""

    def __init__(self, wine_test, folder):
        self.wine_test = wine_test
        self.path = os.path.join(folder, "prefix")
        self.environment = dict(os.environ, QVR1_WINE_PREFIX_DIR=self.path, QT_QPA_PLATFORM="offscreen")
        for n in range(1, 5):
            self.run(["reg", "add", "HKLM\\Software\\Wine\\Ports", "/v", f"COM{n}", "/d",
                      os.path.join(folder, f"COM{n}"), "/f"])
        # Wine maps the ports when it starts: a new session takes them.
        self.stop_server()

    def run(self, arguments, environment=None, given=b""):
        """Runs a Windows program to its end, `given` as its standard input.
        Its output goes through files: what Wine starts alongside (its
        services) would hold a pipe open."""
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, tempfile.TemporaryFile() as feed:
            feed.write(given)
            feed.seek(0)
            done = subprocess.run([self.wine_test, *arguments], env=environment or self.environment, stdout=out,
                                  stderr=err, stdin=feed, timeout=600)
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(done.args, done.returncode, out.read(), err.read())

    def start(self, arguments, out, err, environment=None):
        return subprocess.Popen([self.wine_test, *arguments], env=environment or self.environment, stdout=out,
                                stderr=err, stdin=subprocess.DEVNULL)

    def server(self, option):
        # The server goes on in the background: it gets no pipe of ours.
        subprocess.run(["wineserver", option], env=dict(self.environment, WINEPREFIX=self.path),
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)

    def stop_server(self):
        self.server("--kill")
        self.server("--wait")

    def keep_server(self):
        """A wineserver that stays between the programs, so that a timed
        run does not count Wine's start."""
        self.server("--persistent")
        self.run(["cmd", "/c", "exit"])


def timed(run):
    start = time.monotonic()
    result = run()
    return result, time.monotonic() - start


def main():
    parser = argparse.ArgumentParser()
    for name in ("wine", "ctl", "window", "native", "data"):
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()
    sim = os.path.join(args.native, "qvr1sim")
    native_ctl = os.path.join(args.native, "qvr1ctl")
    sample = os.path.join(args.data, "sample.qvx")

    with tempfile.TemporaryDirectory(prefix="qvr1-wine-e2e.") as top:
        linux = os.path.join(top, "linux")
        folder = os.path.join(top, "ctl")
        window_folder = os.path.join(top, "window")
        for made in (linux, folder, window_folder):
            os.mkdir(made)
        # qvr1ctl.exe and the window each in a prefix of their own, at the
        # same time: the window's has Wine's X11 driver.
        prefix = Prefix(args.wine, folder)
        window_prefix = Prefix(args.wine, window_folder)
        window = {}
        shown = threading.Thread(target=lambda: window.update(run_window(window_prefix, sim, args, window_folder,
                                                                          sample)))
        try:
            shown.start()
            prefix.keep_server()
            linux_read = run_cases(prefix, sim, native_ctl, args, folder, linux, sample)
            shown.join()
            check(window.get("file") is not None and window.get("file") == linux_read,
                  "the window's read: the Linux build's file")
        finally:
            shown.join()
            for used in (prefix, window_prefix):
                used.stop_server()
                shutil.rmtree(used.path, ignore_errors=True)

    return summary()


def both(prefix, sim, native_ctl, args, folder, linux, arguments, load=None, output=None, given=b""):
    """`arguments` through the Linux build on its own qvr1sim and through
    qvr1ctl.exe on COM1 under Wine; what each did and what each mixer saw."""
    options = ["--load", load] if load else []
    results = {}

    def side(name):
        link = os.path.join(linux if name == "linux" else folder, "COM1")
        simulator = Simulator(sim, link, folder, *options)
        out = os.path.join(folder, f"{name}-{output}") if output else None
        if name == "linux":
            command = [native_ctl, *[a.replace("PORT", link) for a in arguments]]
            if out:
                command += ["-o", out]
            done, seconds = timed(lambda: subprocess.run(command, capture_output=True, input=given, timeout=600))
        else:
            command = [args.ctl, *[windows_path(a) if os.path.isabs(a) else a.replace("PORT", "COM1")
                                   for a in arguments]]
            if out:
                command += ["-o", windows_path(out)]
            done, seconds = timed(lambda: prefix.run(command, given=given))
        received, held, span = simulator.stop()
        file = open(out, "rb").read() if out and os.path.exists(out) else None
        results[name] = dict(exit=done.returncode, out=done.stdout, err=done.stderr, received=received,
                             held=held, seconds=seconds, span=span, file=file)

    # The two at once, each on its own mixer.
    sides = [threading.Thread(target=side, args=(name,)) for name in ("linux", "windows")]
    for running in sides:
        running.start()
    for running in sides:
        running.join()
    return results["linux"], results["windows"]


def run_cases(prefix, sim, native_ctl, args, folder, linux, sample):
    lin, win = both(prefix, sim, native_ctl, args, folder, linux, ["send", sample, "--port", "PORT",
                                                                  "--only", "zone", "3"])
    check(lin["exit"] == 0 and win["exit"] == 0, f"send --only zone 3: exit {lin['exit']} and {win['exit']} "
                                                 f"({win['err'].decode(errors='replace').strip()})")
    check(win["received"] and win["received"] == lin["received"], "send --only zone 3: the same bytes at the mixer")
    check(win["held"] and win["held"] == lin["held"], "send --only zone 3: the mixers hold the same")

    lin, win = both(prefix, sim, native_ctl, args, folder, linux, ["read", "--port", "PORT"], load=sample,
                    output="read.qvx")
    check(lin["exit"] == 0 and win["exit"] == 0, f"read: exit {lin['exit']} and {win['exit']} "
                                                 f"({win['err'].decode(errors='replace').strip()})")
    check(win["file"] is not None and win["file"] == lin["file"], "read: the same file")
    check(win["received"] and win["received"] == lin["received"], "read: the same bytes at the mixer")
    linux_read = lin["file"]
    print(f"TIME read: Linux {lin['seconds']:.2f} s, Wine {win['seconds']:.2f} s, ratio "
          f"{win['seconds'] / lin['seconds']:.3f}; at the mixer {lin['span']:.2f} s and {win['span']:.2f} s, ratio "
          f"{win['span'] / lin['span']:.3f}")

    for load, expected in ((sample, 0), (None, 1)):
        lin, win = both(prefix, sim, native_ctl, args, folder, linux,
                        ["verify", sample, "--port", "PORT", "--only", "zone", "3"], load=load)
        name = "a mixer that holds it" if load else "a mixer that does not"
        check(lin["exit"] == expected and win["exit"] == expected,
              f"verify --only zone 3 on {name}: exit {lin['exit']} and {win['exit']}, {expected} expected")
        check(win["received"] == lin["received"], f"verify on {name}: the same bytes at the mixer")
        # The Linux build names its port by the link it opened, and each
        # names the file as it was given.
        words = lin["out"].replace(os.path.join(linux, "COM1").encode(), b"COM1")
        words = words.replace(sample.encode(), windows_path(sample).encode())
        check(win["out"] == words, f"verify on {name}: the same words ({win['out']!r}, {words!r})")

    # The keys from a pipe: three lines, as a script gives them.
    lin, win = both(prefix, sim, native_ctl, args, folder, linux, ["key", "--port", "PORT"],
                    given=b"5768\r\n1234\r\n1234\r\n")
    check(lin["exit"] == 0 and win["exit"] == 0, f"key from the standard input: exit {lin['exit']} and {win['exit']} "
                                                 f"({win['err'].decode(errors='replace').strip()})")
    check(win["received"] and win["received"] == lin["received"], "key: the same bytes at the mixer")

    native = subprocess.run([native_ctl, "export", sample], capture_output=True).stdout
    exported = prefix.run([args.ctl, "export", windows_path(sample)])
    check(exported.returncode == 0 and exported.stdout == native and b"\r\r\n" not in exported.stdout,
          "export to the standard output: the Linux build's bytes, CR LF kept")

    refused = prefix.run([args.ctl, "new", "-o", "NUL"])
    check(refused.returncode == 5 and b"device" in refused.stderr,
          f"new -o NUL: exit {refused.returncode} ({refused.stderr.decode(errors='replace').strip()})")

    # Ctrl-C part way through a read.
    link = os.path.join(folder, "COM1")
    simulator = Simulator(sim, link, folder, "--load", sample)
    out = os.path.join(folder, "interrupted.qvx")
    with tempfile.TemporaryFile() as stdout, tempfile.TemporaryFile() as errors:
        process = prefix.start([args.ctl, "read", "--port", "COM1", "-o", windows_path(out)], stdout, errors)
        deadline = time.monotonic() + 60
        while simulator.received_so_far() < 20 and time.monotonic() < deadline:
            time.sleep(0.1)
        # The Windows program is this process: wine-test runs it in its own.
        os.kill(process.pid, signal.SIGINT)
        try:
            process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        errors.seek(0)
        stderr = errors.read()
    simulator.stop()
    check(process.returncode == 130 and not os.path.exists(out),
          f"Ctrl-C stops a read: exit {process.returncode}, file {'written' if os.path.exists(out) else 'not written'}"
          f" ({stderr.decode(errors='replace').strip()})")
    return linux_read


def run_window(prefix, sim, args, folder, sample):
    """The window on Xvfb, with Wine's X11 driver in this prefix."""
    read = os.path.join(folder, "window.qvx")
    display = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    number = display.stdout.readline().strip()
    try:
        environment = dict(prefix.environment, DISPLAY=":" + number)
        environment.pop("QT_QPA_PLATFORM")
        prefix.run(["reg", "delete", "HKCU\\Software\\Wine\\Drivers", "/v", "Graphics", "/f"])
        prefix.stop_server()
        simulator = Simulator(sim, os.path.join(folder, "COM1"), folder, "--load", sample)
        shown = prefix.run([args.window, windows_path(read)], environment=environment)
        simulator.stop()
        words = shown.stdout.decode(errors="replace")
        check(shown.returncode == 0 and "port COM1" in words and "Read QVR1: 239 queries answered." in words,
              f"the window reads the mixer on COM1: exit {shown.returncode} ({words.strip()} "
              f"{shown.stderr.decode(errors='replace').strip()})")
        stored = prefix.run(["reg", "query", "HKCU\\Marlo Electronics Ltd\\QVR1 Config"], environment=environment)
        text = stored.stdout.decode(errors="replace")
        values = {}
        for line in text.splitlines():
            parts = line.split(None, 2)
            if len(parts) == 3 and parts[1].startswith("REG_"):
                values[parts[0]] = parts[2].strip()
        check(values.get("Port") == "COM1" and values.get("Xpos") in ("37", "0x25")
              and values.get("Ypos") in ("41", "0x29") and "Skin" in values,
              f"the window's settings under HKEY_CURRENT_USER\\Marlo Electronics Ltd\\QVR1 Config: {values}")
        return {"file": open(read, "rb").read() if os.path.exists(read) else None}
    finally:
        display.terminate()
        display.wait()


if __name__ == "__main__":
    sys.exit(main())

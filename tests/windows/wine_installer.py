#!/usr/bin/env python3
"""The Windows installer under Wine, in a Wine prefix of this test's own:
installed silently for the user (msiexec /i ... /qn), it puts the programs
in %LOCALAPPDATA%\\Programs\\QVR1 Config, a Start menu entry and the .qvx
association in place; the installed window starts, opens a .qvx file and
writes its settings; the installed qvr1ctl.exe answers; uninstalled
silently (msiexec /x ... /qn), nothing of it is left but the window's
settings under HKEY_CURRENT_USER\\Marlo Electronics Ltd\\QVR1 Config.

Usage: wine_installer.py --wine WINE-TEST --msi QVR1CONFIG.MSI
"""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile

from wine_checks import check, summary, windows_path

SETTINGS = "HKCU\\Marlo Electronics Ltd\\QVR1 Config"
KEYS = ["HKCU\\Software\\Classes\\.qvx", "HKCU\\Software\\Classes\\QVR1Config.Configuration",
        "HKCU\\Software\\Marlo Electronics Ltd\\QVR1 Config Installer"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", required=True)
    parser.add_argument("--msi", required=True)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="qvr1-wine-msi.") as folder:
        prefix = os.path.join(folder, "prefix")
        # What is installed runs on its own: no DLL folders of the build, and
        # the screen plugin it brings (on Wine's display driver without a
        # display).
        environment = dict(os.environ, QVR1_WINE_PREFIX_DIR=prefix, QVR1_WINE_DLLS="")
        environment.pop("QT_QPA_PLATFORM", None)
        server = dict(environment, WINEPREFIX=prefix)

        def wine(*arguments):
            return subprocess.run([args.wine, *arguments], env=environment, capture_output=True,
                                  stdin=subprocess.DEVNULL, timeout=300)

        def key_exists(key):
            return wine("reg", "query", key).returncode == 0

        try:
            # The installer is run as the user would, from the folder it is in.
            installed = wine("msiexec", "/i", windows_path(args.msi), "/qn")
            check(installed.returncode == 0, f"msiexec /i /qn: exit {installed.returncode}")
            users = glob.glob(os.path.join(prefix, "drive_c", "users", "*", "AppData", "Local", "Programs",
                                           "QVR1 Config"))
            check(len(users) == 1, "installed in %LOCALAPPDATA%\\Programs\\QVR1 Config")
            folder_of = users[0] if users else os.path.join(folder, "none")
            for name in ("qvr1config.exe", "qvr1ctl.exe", "Qt6Core.dll", "Qt6SerialPort.dll",
                         "platforms/qwindows.dll", "qt.conf", "licences/Qt/LGPL-3.0-only.txt"):
                check(os.path.isfile(os.path.join(folder_of, name)), f"installed {name}")
            home = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(folder_of))))
            entry = os.path.join(home, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs",
                                 "QVR1 Config.lnk")
            check(os.path.isfile(entry), "a Start menu entry")

            # The user's own classes, which Windows lays over the machine's.
            assoc = wine("reg", "query", "HKCU\\Software\\Classes\\.qvx", "/ve")
            ftype = wine("reg", "query", "HKCU\\Software\\Classes\\QVR1Config.Configuration\\shell\\open\\command",
                         "/ve")
            check(b"QVR1Config.Configuration" in assoc.stdout and b"qvr1config.exe" in ftype.stdout
                  and b"%1" in ftype.stdout,
                  f".qvx opens with the window: {assoc.stdout.strip()!r}, {ftype.stdout.strip()!r}")

            ctl = wine(os.path.join(folder_of, "qvr1ctl.exe"), "--version")
            check(ctl.returncode == 0 and ctl.stdout.startswith(b"qvr1ctl "),
                  f"the installed qvr1ctl.exe answers: {ctl.stdout.strip()!r}")
            # The installed window opens a .qvx as the association would hand
            # it one, shows itself (offscreen) and ends.
            config = os.path.join(folder, "lobby.qvx")
            made = wine(os.path.join(folder_of, "qvr1ctl.exe"), "new", "-o", windows_path(config))
            picture = os.path.join(folder, "installed.png")
            shown = wine(os.path.join(folder_of, "qvr1config.exe"), windows_path(config), "--screenshot",
                         windows_path(picture))
            check(made.returncode == 0 and shown.returncode == 0 and os.path.isfile(picture),
                  f"the installed window starts with a .qvx file: exit {shown.returncode}")
            check(key_exists(SETTINGS), "the window wrote its settings")

            removed = wine("msiexec", "/x", windows_path(args.msi), "/qn")
            check(removed.returncode == 0, f"msiexec /x /qn: exit {removed.returncode}")
            check(not os.path.exists(folder_of), "the install folder is gone")
            check(not os.path.exists(os.path.dirname(folder_of)) or os.listdir(os.path.dirname(folder_of)) == [],
                  "nothing left in %LOCALAPPDATA%\\Programs")
            check(not os.path.exists(entry), "the Start menu entry is gone")
            for key in KEYS:
                check(not key_exists(key), f"{key} is gone")
            check(key_exists(SETTINGS), "the window's settings stay")
        finally:
            subprocess.run(["wineserver", "--kill"], env=server, capture_output=True)
            subprocess.run(["wineserver", "--wait"], env=server, capture_output=True)
            shutil.rmtree(prefix, ignore_errors=True)

    return summary()


if __name__ == "__main__":
    sys.exit(main())

"""The Windows side of the end-to-end tests: one Wine prefix per build tree, an
X server, a Cyrillic (ANSI code page 1251) locale, and the client's program folder.
"""
import json
import os
import pathlib
import shutil
import socket
import subprocess
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("TABELIKS_WIN_BUILD", ROOT / "build" / "win64"))
WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
LOCALES = ROOT / "build" / "locale"
ARTIFACTS = ROOT / "build" / "artifacts"


def unix_to_wine(path):
    """Z: is the Unix root in every Wine prefix."""
    return "Z:" + str(path).replace("/", "\\")


class WineSession:
    """Xvfb, the prefix and a running wineserver, shared by all tests of a run."""

    def __init__(self, display=":77"):
        self.prefix = BUILD / "wineprefix"
        self.display = display
        self.scratch = pathlib.Path(tempfile.mkdtemp(prefix="tabeliks-e2e-"))
        self.env = dict(os.environ)
        self.env.update({
            "WINEPREFIX": str(self.prefix),
            "WINEDEBUG": os.environ.get("WINEDEBUG", "-all"),
            "WINEDLLOVERRIDES": "mscoree,mshtml=",  # no Mono or Gecko installer dialogs
            "DISPLAY": display,
            "LC_ALL": "ru_RU.UTF-8",
            "LOCPATH": str(LOCALES),
        })
        self._ensure_locale()
        self.xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._wait_for_display()
        first = not (self.prefix / "system.reg").exists()
        if first:
            self.run_quiet([WINE, "wineboot", "-i"], timeout=180)
        # A persistent wineserver makes every later start fast.
        subprocess.Popen([WINESERVER, "-p"], env=self.env).wait()
        self.drive_d = None

    def _ensure_locale(self):
        if not (LOCALES / "ru_RU.UTF-8").exists():
            LOCALES.mkdir(parents=True, exist_ok=True)
            subprocess.run(["localedef", "-i", "ru_RU", "-f", "UTF-8", str(LOCALES / "ru_RU.UTF-8")],
                           check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def _wait_for_display(self):
        number = self.display.lstrip(":")
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{number}"):
                return
            time.sleep(0.05)
        raise RuntimeError("Xvfb did not start")

    def run_quiet(self, args, timeout=60):
        """Output goes to a file: through a pipe, Wine commands can take seconds."""
        log = self.scratch / "wine-command.log"
        with open(log, "wb") as out:
            return subprocess.run(args, env=self.env, stdout=out, stderr=out, timeout=timeout).returncode

    def set_registry(self, values, hive="HKEY_CURRENT_USER"):
        """The program's settings key holds exactly `values`: name -> str (REG_SZ) or int (REG_DWORD)."""
        self.import_registry(f"{hive}\\Software\\TARNO\\KORVA", values, replace=True)

    def import_registry(self, key, values, replace=False):
        lines = ["Windows Registry Editor Version 5.00", ""]
        if replace:
            lines += [f"[-{key}]", ""]
        lines.append(f"[{key}]")
        for name, value in values.items():
            if isinstance(value, int):
                lines.append(f'"{name}"=dword:{value:08x}')
            else:
                escaped = value.replace("\\", "\\\\").replace('"', '\\"')
                lines.append(f'"{name}"="{escaped}"')
        reg = self.scratch / "settings.reg"
        reg.write_text("\r\n".join(lines) + "\r\n", encoding="utf-16")
        self.run_quiet([WINE, "regedit", "/S", unix_to_wine(reg)])

    def map_drive_d(self, folder):
        """Drive D: of the prefix points at `folder` (None removes it)."""
        link = self.prefix / "dosdevices" / "d:"
        if link.is_symlink() or link.exists():
            link.unlink()
        if folder is not None:
            link.symlink_to(folder)

    def screenshot(self, name):
        ARTIFACTS.mkdir(parents=True, exist_ok=True)
        path = ARTIFACTS / name
        subprocess.run(["import", "-display", self.display, "-window", "root", str(path)], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return path

    def close(self):
        self.map_drive_d(None)
        subprocess.run([WINESERVER, "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.xvfb.terminate()
        self.xvfb.wait()
        shutil.rmtree(self.scratch, ignore_errors=True)


class Driver:
    """The driver exe inside Wine, answering commands over a socket."""

    def __init__(self, session):
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        listener.settimeout(60)
        with open(session.scratch / "driver.log", "wb") as log:
            self.process = subprocess.Popen(
                [WINE, str(BUILD / "e2e" / "driver.exe"), str(listener.getsockname()[1])],
                env=session.env, stdout=log, stderr=log)
        self.connection, _ = listener.accept()
        listener.close()
        self.connection.settimeout(60)
        self._pending = b""

    def __call__(self, *words):
        self.connection.sendall(("\t".join(str(w) for w in words) + "\n").encode("utf-8"))
        while b"\n" not in self._pending:
            data = self.connection.recv(65536)
            if not data:
                raise RuntimeError("the driver went away")
            self._pending += data
        line, _, self._pending = self._pending.partition(b"\n")
        return json.loads(line)

    def close(self):
        try:
            self.connection.sendall(b"quit\n")
        except OSError:
            pass
        self.connection.close()
        self.process.wait(timeout=30)


def wait_until(condition, timeout=10.0, step=0.05):
    """The condition's first true value, or None after the time-out."""
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            return None
        time.sleep(step)


class ProgramFolder:
    """A folder with the client and module doubles, as it lies on a workstation."""

    def __init__(self, session, folder, sign_in="portal_gate", **scenario):
        self.session = session
        self.folder = pathlib.Path(folder)
        self.folder.mkdir(parents=True, exist_ok=True)
        shutil.copy(BUILD / "bin" / "tabeliks.exe", self.folder / "tabeliks.exe")
        self.trace = session.scratch / f"trace-{self.folder.name}.txt"
        if self.trace.exists():
            self.trace.unlink()
        if sign_in:
            install_sign_in(session, self.folder, sign_in, self.trace, **scenario)
        self.process = None

    def start(self):
        with open(self.session.scratch / "client.log", "wb") as log:
            self.started_at = time.monotonic()
            self.process = subprocess.Popen([WINE, str(self.folder / "tabeliks.exe")], env=self.session.env,
                                            stdout=log, stderr=log)
        return self

    def wait(self, timeout=30):
        return self.process.wait(timeout=timeout)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def trace_lines(self):
        return self.trace.read_text(encoding="utf-8").splitlines() if self.trace.exists() else []


def install_sign_in(session, folder, variant, trace, **scenario):
    """Puts a sign-in module double, as portal_gate.dll, with its scenario into `folder`."""
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    shutil.copy(BUILD / "doubles" / f"{variant}.dll", folder / "portal_gate.dll")
    lines = [f"trace={unix_to_wine(trace)}"] + [f"{k}={v}" for k, v in scenario.items()]
    (folder / "portal_gate.scenario").write_text("\n".join(lines) + "\n", encoding="utf-8")

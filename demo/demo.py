"""./tabeliks demo: the client as a teacher uses it, against the real journal
service with a demo school, under Wine on a virtual screen.

The sign-in module is still the test stand-in (the real companion modules are
not built yet): it signs in teacher 1 of the demo school without a form."""
import datetime
import pathlib
import socket
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from wine import ARTIFACTS, Driver, ProgramFolder, WineSession, wait_until  # noqa: E402

SERVICE = ROOT / "build" / "native" / "service" / "tabeliks-service"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def cp1251_hex(text):
    return text.encode("cp1251").hex().upper()


def main():
    work = pathlib.Path(tempfile.mkdtemp(prefix="tabeliks-demo-"))
    db = f"sqlite:{work / 'journal.db'}"
    print(subprocess.run([str(SERVICE), "--db", db, "demo"], check=True, capture_output=True, text=True)
          .stdout.splitlines()[0])
    port = free_port()
    service = subprocess.Popen([str(SERVICE), "--db", db, "serve", "--listen", f"127.0.0.1:{port}"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    session = WineSession(display=":76")
    driver = None
    try:
        session.set_registry({"ServiceHost": "127.0.0.1", "ServicePort": port})
        driver = Driver(session)
        print(f"journal service on 127.0.0.1:{port}; starting the client under Wine")
        program = ProgramFolder(session, work / "program", pmid=1, pStatusW1=1,
                                pTname1=cp1251_hex("Иванова М. П."), pDname1=cp1251_hex("Учитель"))
        program.start()
        if not wait_until(lambda: driver("count")["count"] > 0, 30):
            print("the people list did not fill; the error box says:", driver("errorbox")["text"])
            return 1
        combo = driver("combo")
        print("today's lessons:", ", ".join(i["text"] for i in combo["items"]),
              f"(showing {combo['items'][combo['selection']]['text']})")
        rows = driver("checks")["rows"]
        print(f"people of the lesson: {len(rows)}, first: {rows[0]['text']}")
        for row in (0, 2, 3):
            left, top, right, bottom = driver("checks")["rows"][row]["rect"]
            driver("click", left + 5, (top + bottom) // 2)
            wait_until(lambda: driver("checks")["rows"][row]["tick"] == 1, 5)
            time.sleep(0.2)
        ticked = [r["text"] for r in driver("checks")["rows"] if r["tick"] == 1]
        print("ticked present:", ", ".join(ticked))
        shot = session.screenshot("demo.png")
        print(f"screenshot of the window: {shot.relative_to(ROOT)}")
        driver("close")
        program.wait(15)
        report = subprocess.run([str(SERVICE), "--db", db, "report", "--date", datetime.date.today().isoformat()],
                                check=True, capture_output=True, text=True).stdout.splitlines()
        print("the service's report of today's marks (CSV):")
        print("  " + report[0])
        for line in report[1:]:
            if any(name in line for name in ticked):
                print("  " + line)
        return 0
    finally:
        if driver is not None:
            driver.close()
        session.close()
        service.terminate()
        service.wait()


if __name__ == "__main__":
    sys.exit(main())

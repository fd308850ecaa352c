"""Start-up of the client under Wine, from process start to the people list
bound, next to a minimal Win32 window program started the same way (the
floor); and the client's working set after binding 500 people."""
import pathlib
import statistics
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tests" / "e2e"))

from harness import lessons, people, shared  # noqa: E402
from peer import json_answer  # noqa: E402
from wine import BUILD, WINE, ProgramFolder, wait_until  # noqa: E402

RUNS = 7
PEOPLE = 500


def time_client(session, peer, driver, folder):
    program = ProgramFolder(session, folder, pmid=17, pStatusW1=1).start()
    bound = wait_until(lambda: driver("count")["count"] == PEOPLE and time.monotonic(), 30, step=0.005)
    elapsed = bound - program.started_at
    memory = driver("memory")
    driver("close")
    program.wait(15)
    return elapsed, memory


def time_floor(session, driver):
    started = time.monotonic()
    process = subprocess.Popen([WINE, str(BUILD / "e2e" / "minimal_window.exe")], env=session.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shown = wait_until(lambda: driver("visible", "MinimalWindow")["visible"] and time.monotonic(), 30, step=0.005)
    memory = driver("memory-class", "MinimalWindow")
    driver("close-class", "MinimalWindow")
    process.wait(15)
    return shown - started, memory


def main():
    session, peer, driver = shared()
    peer.script("DO_Schedule", json_answer(lessons(("08:30 Алгебра 7А", 301), ("10:10 Физика 8Б", 302))))
    peer.script("DO_LIST_people", json_answer(people(*[(f"Ученик Номер {i:03}", 7000 + i, "1" if i % 3 else "0")
                                                       for i in range(PEOPLE)])))
    client_times, floor_times = [], []
    time_floor(session, driver)  # warm the caches once for both
    for run in range(RUNS):
        elapsed, client_memory = time_client(session, peer, driver, session.scratch / f"bench-{run}")
        client_times.append(elapsed)
        elapsed, floor_memory = time_floor(session, driver)
        floor_times.append(elapsed)
    client, floor = statistics.median(client_times), statistics.median(floor_times)
    print(f"client start-up under Wine, median of {RUNS} runs (alternating)")
    print(f"  minimal Win32 window shown (floor)   {floor * 1000:7.0f} ms")
    print(f"  client: people list bound ({PEOPLE})   {client * 1000:7.0f} ms   ratio {client / floor:.2f} (goal <= 1.3)")
    mib = 1024 * 1024
    print(f"  working set after binding {PEOPLE} people: {client_memory['workingSet'] / mib:.1f} MiB "
          f"(goal < 8 MB), peak {client_memory['peakWorkingSet'] / mib:.1f} MiB")
    print(f"  minimal window's working set under the same Wine: {floor_memory['workingSet'] / mib:.1f} MiB; "
          f"the client adds {(client_memory['workingSet'] - floor_memory['workingSet']) / mib:.1f} MiB")


if __name__ == "__main__":
    main()

"""What every end-to-end test shares: one Wine session, one journal peer and one
driver for the whole run, and a test case base that starts the client."""
import atexit
import contextlib
import datetime
import json
import shutil
import tempfile
import pathlib
import unittest

from peer import JournalPeer, json_answer
from wine import Driver, ProgramFolder, WineSession, wait_until

_shared = {}


def shared():
    if not _shared:
        session = WineSession()
        peer = JournalPeer()
        session.set_registry({"ServiceHost": "127.0.0.1", "ServicePort": peer.port})
        driver = Driver(session)
        _shared.update(session=session, peer=peer, driver=driver)
        atexit.register(_close)
    return _shared["session"], _shared["peer"], _shared["driver"]


def _close():
    _shared["driver"].close()
    _shared["peer"].stop()
    _shared["session"].close()


def rows(member, *records):
    """An answer object whose member holds the given rows, each a list of
    (name, value) pairs in field order."""
    return json.dumps({member: [dict(r) for r in records]}, ensure_ascii=False)


def lessons(*texts_and_ids):
    return rows("DO_Schedule", *[[("t", "x"), ("g", "y"), ("text", t), ("id", i)] for t, i in texts_and_ids])


def people(*names_ids_marks):
    return rows("DO_LIST_people", *[[("fio", n), ("id", i), ("visit", v)] for n, i, v in names_ids_marks])


TODAY = lambda: datetime.date.today().isoformat()  # noqa: E731

TWO_LESSONS = lessons(("08:30 Алгебра 7А", 301), ("10:10 Физика 8Б", 302))
CLASS_7A = people(("Иванова Анна", 5001, "1"), ("Петров Пётр", 5002, "0"), ("Сидоров Сидор", 5003, "0"))
CLASS_8B = people(("Яковлева Яна", 6001, "0"), ("Юрьев Юрий", 6002, "1"))
MARKED = json_answer('{"u_do_group_visit":1}')


class ClientCase(unittest.TestCase):
    """Starts the client in a fresh program folder against the shared peer."""

    def setUp(self):
        self.session, self.peer, self.driver = shared()
        self.peer.reset()
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="prog-", dir=self.session.scratch))
        self.program = None

    def tearDown(self):
        self.stop_client()
        shutil.rmtree(self.folder, ignore_errors=True)

    @contextlib.contextmanager
    def cleanup_client(self):
        """For a table of cases: each case's client is stopped, whatever happens."""
        try:
            yield
        finally:
            self.stop_client()

    def stop_client(self):
        """Closes the client the way a user would, or ends it when it does not go."""
        if self.program is None:
            return
        if self.driver("errorbox")["text"] is not None:
            self.driver("errorbox-ok")
        self.driver("close")
        try:
            self.program.wait(timeout=15)
        except Exception:
            self.program.stop()
        self.program = None

    def start(self, schedule=TWO_LESSONS, class_list=CLASS_7A, wait_for="people", **scenario):
        """Starts the client with a signed-in teacher (mid 17 unless given) and waits
        until the lists are bound ("people"), the lessons are in ("lessons"), or
        the main window is up ("window")."""
        self.peer.script("DO_Schedule", json_answer(schedule) if isinstance(schedule, str) else schedule)
        self.peer.script("DO_LIST_people", json_answer(class_list) if isinstance(class_list, str) else class_list)
        self.peer.script("u_do_group_visit", MARKED)
        scenario.setdefault("pmid", 17)
        scenario.setdefault("pStatusW1", 1)
        self.program = ProgramFolder(self.session, self.folder, **scenario).start()
        self.assertTrue(wait_until(lambda: self.driver("main")["hwnd"], 20), "the main window did not appear")
        if wait_for == "people":
            self.assertTrue(wait_until(lambda: self.peer.received("DO_LIST_people") and self.driver("count")["count"] > 0))
        elif wait_for == "lessons":
            self.assertTrue(wait_until(lambda: self.peer.received("DO_Schedule")))
            self.settle()
        return self.program

    def settle(self, seconds=0.6):
        """Lets the client handle what it was given; for checks that nothing more happens."""
        wait_until(lambda: False, seconds)
        self.driver("count")  # returns once the client's window thread answers

    def fields(self, request):
        return request.fields

    def checks(self):
        return self.driver("checks")

    def click_row(self, row, where):
        """Clicks a row of the people list in its box or on its text."""
        left, top, right, bottom = self.checks()["rows"][row]["rect"]
        x = left + 5 if where == "box" else left + 60
        self.driver("click", x, (top + bottom) // 2)

    def wait_marks(self, count):
        return wait_until(lambda: len(self.peer.received("u_do_group_visit")) >= count)

    def wait_error(self):
        return wait_until(lambda: self.driver("errorbox")["text"], 10)

    def focus_people(self):
        """Keyboard focus follows the pointer here: rest it on the people list."""
        left, top, right, bottom = self.checks()["rect"]
        self.driver("move", right - 30, bottom - 30)

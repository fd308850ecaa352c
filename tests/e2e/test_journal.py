"""The journal screen: lessons, people, marks, and what each event sends."""
import unittest

from harness import CLASS_7A, CLASS_8B, TODAY, TWO_LESSONS, ClientCase, lessons, people, rows
from peer import chunked_answer, json_answer
from wine import wait_until

PEOPLE_BODY = ("name=DO_LIST_people&PGID=301&PRDATA={date}&PSAVE_PC=%22+%28%29%22&PSAVE_MID=17")


def layout(driver):
    """Each control's left, top, width and height in the main window's client area."""
    cl, ct = driver("main")["client"][:2]

    def place(rect):
        left, top, right, bottom = rect
        return [left - cl, top - ct, right - left, bottom - top]

    client = driver("main")["client"]
    return {"client": [client[2] - client[0], client[3] - client[1]], "lessons": place(driver("combo")["rect"]),
            "people": place(driver("checks")["rect"]), "status": place(driver("status")["rect"])}


class Layout(ClientCase):
    def test_the_window_is_laid_out_as_designed_and_scales_with_the_screen(self):
        self.start()
        self.assertEqual(layout(self.driver), {"client": [391, 541], "lessons": [71, 37, 312, 21],
                                               "people": [0, 64, 392, 459], "status": [0, 522, 391, 19]})
        self.stop_client()
        desktop = "HKEY_CURRENT_USER\\Control Panel\\Desktop"
        self.session.import_registry(desktop, {"LogPixels": 120})
        try:
            self.start()
            self.assertEqual(layout(self.driver), {"client": [489, 676], "lessons": [89, 46, 390, 26],
                                                   "people": [0, 80, 490, 574], "status": [0, 653, 489, 24]})
        finally:
            self.stop_client()
            self.session.import_registry(desktop, {"LogPixels": 96})


class Lessons(ClientCase):
    def test_start_sends_one_schedule_and_one_people_request(self):
        self.start(pTname1="C8E2E0EDEEE2E020C82E20C82E", pDname1="CCE0F2E5ECE0F2E8EAE0")
        self.settle()
        schedule, = self.peer.received("DO_Schedule")
        people_request, = self.peer.received("DO_LIST_people")
        self.assertEqual(schedule.raw, (
            "POST /answer.php HTTP/1.0\r\n"
            "Connection: keep-alive\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\n"
            f"Content-Length: {len('name=DO_Schedule&P1=2026-01-01&P2=17')}\r\n"
            f"Host: 127.0.0.1:{self.peer.port}\r\n"
            "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
            "Accept-Encoding: identity\r\n"
            "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
            "\r\n"
            f"name=DO_Schedule&P1={TODAY()}&P2=17").encode("ascii"))
        self.assertEqual(people_request.body, PEOPLE_BODY.format(date=TODAY()))
        combo = self.driver("combo")
        self.assertEqual([(i["text"], i["id"]) for i in combo["items"]],
                         [("08:30 Алгебра 7А", 301), ("10:10 Физика 8Б", 302)])
        self.assertEqual((combo["selection"], combo["enabled"]), (0, True))
        checks = self.checks()
        self.assertEqual([(r["text"], r["id"], r["tick"]) for r in checks["rows"]],
                         [("Иванова Анна", 5001, 1), ("Петров Пётр", 5002, 0), ("Сидоров Сидор", 5003, 0)])
        self.assertEqual(checks["selection"], -1)
        self.assertTrue(checks["focused"], "the people list is first in tab order")
        self.assertEqual(self.driver("status")["panels"], ["Иванова И. И.", "Математика", "ПК:  IP:", ""])
        self.session.screenshot("journal-window.png")

    def test_lesson_count_decides_the_lesson_list(self):
        cases = [
            ("no lesson", lessons(), 0, False, 0),
            ("one lesson", lessons(("08:30 Алгебра 7А", 301)), 1, False, 1),
        ]
        for shows, schedule, count, enabled, people_requests in cases:
            with self.subTest(shows), self.cleanup_client():
                self.peer.reset()
                self.start(schedule=schedule, wait_for="lessons")
                combo = self.driver("combo")
                self.assertEqual((combo["count"], combo["enabled"]), (count, enabled))
                self.assertEqual(combo["selection"], 0 if count else -1)
                self.assertEqual(len(self.peer.received("DO_LIST_people")), people_requests)
                if not count:
                    self.assertEqual(self.checks()["count"], 0)
                    self.session.screenshot("journal-no-lessons.png")  # the hint shows

    def test_choosing_another_lesson_fetches_its_people(self):
        self.start()
        self.peer.script("DO_LIST_people", json_answer(CLASS_8B))
        combo = self.driver("combo")
        left, top, right, bottom = combo["rect"]
        self.driver("click", right - 8, (top + bottom) // 2)  # opens the list
        dropped = wait_until(lambda: self.driver("combo-dropped")["visible"] and self.driver("combo-dropped"))
        self.assertTrue(dropped, "the lesson list did not open")
        l, t, r, b = dropped["rect"]
        self.driver("click", l + 20, t + dropped["itemHeight"] + dropped["itemHeight"] // 2)
        self.assertTrue(wait_until(lambda: len(self.peer.received("DO_LIST_people")) == 2))
        self.assertIn(("PGID", "302"), self.peer.received("DO_LIST_people")[1].fields)
        self.assertTrue(wait_until(lambda: self.checks()["rows"][0]["text"] == "Яковлева Яна"))
        checks = self.checks()
        self.assertEqual([(r["text"], r["tick"]) for r in checks["rows"]], [("Яковлева Яна", 0), ("Юрьев Юрий", 1)])
        self.assertEqual(checks["selection"], -1)

        # Arrow keys and typed first letters change the lesson too, each with one request.
        self.peer.script("DO_LIST_people", json_answer(CLASS_7A))
        self.driver("key", "up")
        self.assertTrue(wait_until(lambda: len(self.peer.received("DO_LIST_people")) == 3))
        self.assertIn(("PGID", "301"), self.peer.received("DO_LIST_people")[2].fields)
        self.driver("type", "10")
        self.assertTrue(wait_until(lambda: len(self.peer.received("DO_LIST_people")) == 4))
        self.assertIn(("PGID", "302"), self.peer.received("DO_LIST_people")[3].fields)
        self.driver("type", "10:1")  # the same lesson again: no change, no request
        self.settle()
        self.assertEqual(len(self.peer.received("DO_LIST_people")), 4)
        self.assertEqual(len(self.peer.received("DO_Schedule")), 1, "the lessons are fetched once per run")


class Marks(ClientCase):
    def marks(self):
        return [(dict(r.fields)["P2"], dict(r.fields)["P1"]) for r in self.peer.received("u_do_group_visit")]

    def test_clicks_keys_and_type_ahead_post_marks(self):
        self.start()
        self.click_row(0, "box")  # ticked: the click unticks and posts 0
        self.assertTrue(self.wait_marks(1))
        self.assertEqual(self.peer.received("u_do_group_visit")[0].body, "name=u_do_group_visit&P2=5001&P1=0")
        self.click_row(0, "text")  # selects only: posts the unchanged state again
        self.assertTrue(self.wait_marks(2))
        self.click_row(1, "box")
        self.assertTrue(self.wait_marks(3))
        self.assertEqual(self.marks(), [("5001", "0"), ("5001", "0"), ("5002", "1")])
        self.assertEqual([r["tick"] for r in self.checks()["rows"]], [0, 1, 0])

        self.focus_people()
        self.driver("key", "space")  # flips the selected row, posts nothing
        self.settle()
        self.assertEqual(len(self.marks()), 3)
        self.assertEqual(self.checks()["rows"][1]["tick"], 0)
        self.driver("key", "down")  # a move posts the new row's unchanged state
        self.assertTrue(self.wait_marks(4))
        self.driver("key", "up")
        self.assertTrue(self.wait_marks(5))
        self.assertEqual(self.marks()[3:], [("5003", "0"), ("5002", "0")])
        self.driver("type", "ив", 30)  # first letters, case ignored
        self.assertTrue(wait_until(lambda: self.checks()["selection"] == 0))
        self.assertTrue(self.wait_marks(7), "each typed letter that finds a row is a click")
        self.assertEqual(self.marks()[5:], [("5001", "0"), ("5001", "0")])
        # Right after "ив", "и" extends the search to "иви", which finds no row: no click.
        # After a pause of 500 ms or more, "с" starts a new search and finds Сидоров.
        self.driver("type", "ис", 700)
        self.assertTrue(wait_until(lambda: self.checks()["selection"] == 2))
        self.assertTrue(self.wait_marks(8))
        self.settle()
        self.assertEqual(self.marks()[7:], [("5003", "0")])

    def test_a_failed_mark_puts_the_box_back(self):
        self.start()
        self.peer.script("u_do_group_visit", json_answer("oops", status="500 Internal Server Error"))
        self.click_row(1, "box")
        self.assertEqual(self.wait_error(), "HTTP/1.1 500 Internal Server Error.")
        self.assertEqual(self.checks()["rows"][1]["tick"], 1, "flipped while the box is up")
        self.driver("errorbox-ok")
        self.assertTrue(wait_until(lambda: self.checks()["rows"][1]["tick"] == 0), "back as before the click")
        self.settle()
        self.assertEqual(len(self.peer.received("u_do_group_visit")), 1, "nothing retried")

    def test_a_click_in_an_empty_list_reports_the_missing_row(self):
        self.start(class_list=people(), wait_for="lessons")
        left, top, right, bottom = self.checks()["rect"]
        self.driver("click", left + 50, top + 50)
        self.assertEqual(self.wait_error(), "List index out of bounds (-1).")
        self.assertEqual(self.peer.received("u_do_group_visit"), [])


class Answers(ClientCase):
    def test_failing_exchanges_show_the_error_and_the_window_stays_usable(self):
        cases = [
            ("500", json_answer("", status="500 Internal Server Error"), "HTTP/1.1 500 Internal Server Error."),
            ("302", b"HTTP/1.1 302 Found\r\nLocation: http://elsewhere/\r\n\r\n", "HTTP/1.1 302 Found."),
            ("an array", json_answer("[]"), "Invalid class typecast."),
            ("no member", json_answer('{"other":[]}'), 'The journal service\'s answer has no member "DO_LIST_people".'),
            ("a bad identifier", json_answer(people(("Иванова Анна", 5001, "1"), ("Петров", "17a", "0"))),
             "'17a' is not a valid integer value."),
        ]
        for shows, answer, message in cases:
            with self.subTest(shows), self.cleanup_client():
                self.peer.reset()
                self.start(class_list=answer, wait_for="lessons")
                self.assertEqual(self.wait_error(), message)
                self.driver("errorbox-ok")
                self.assertTrue(wait_until(lambda: self.driver("errorbox")["text"] is None))
                self.settle()
                self.assertEqual(len(self.peer.received()), 2, "nothing retried after the box")
                # Still usable: another lesson can be chosen.
                self.peer.script("DO_LIST_people", json_answer(CLASS_8B))
                left, top, right, bottom = self.driver("combo")["rect"]
                self.driver("move", left + 30, (top + bottom) // 2)
                self.driver("click", left + 30, (top + bottom) // 2)
                self.driver("key", "escape")
                self.driver("key", "down")
                self.assertTrue(wait_until(lambda: self.checks()["count"] == 2), "the next lesson's people")

    def test_a_refused_connection_is_reported(self):
        closed_port = self.peer.port + 1 if self.peer.port < 65535 else self.peer.port - 1
        self.session.set_registry({"ServiceHost": "127.0.0.1", "ServicePort": closed_port})
        try:
            self.start(wait_for="window")
            self.assertEqual(self.wait_error(),
                             f"The journal service at 127.0.0.1:{closed_port} refused the connection.")
            self.driver("errorbox-ok")
            combo = self.driver("combo")
            self.assertEqual((combo["count"], combo["enabled"]), (0, False))
        finally:
            self.session.set_registry({"ServiceHost": "127.0.0.1", "ServicePort": self.peer.port})

    def test_cyrillic_arrives_intact_in_every_labelled_form(self):
        names = people(("Ёлкина Эльвира", -9, "1"), ("Щукин Щ.", 2, "0"))
        cases = [
            ("utf-8, chunked", chunked_answer(names)),
            ("JSON without charset", json_answer(names, content_type="application/json")),
            ("windows-1251", json_answer(names.encode("cp1251"), content_type="text/html; charset=windows-1251")),
        ]
        for shows, answer in cases:
            with self.subTest(shows), self.cleanup_client():
                self.peer.reset()
                self.start(schedule=lessons(("Урок", -5)), class_list=answer)
                self.assertIn(("PGID", "-5"), self.peer.received("DO_LIST_people")[0].fields)
                self.assertEqual([(r["text"], r["id"]) for r in self.checks()["rows"]],
                                 [("Ёлкина Эльвира", -9), ("Щукин Щ.", 2)])
                self.click_row(0, "text")
                self.assertTrue(self.wait_marks(1))
                self.assertEqual(self.peer.received("u_do_group_visit")[0].body, "name=u_do_group_visit&P2=-9&P1=1")


if __name__ == "__main__":
    unittest.main()

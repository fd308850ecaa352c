"""Sign-in and start: who may start, where the sign-in module comes from, what
the sign-in module is asked and when it goes."""
import os
import shutil
import unittest

from harness import ClientCase, TODAY
from wine import ProgramFolder, install_sign_in, unix_to_wine, wait_until

DEV_FOLDER = os.path.join("Users", "ТАРНО ПРОГРАММЫ", "ТАРНО")


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(d, f), folder) for d, _, fs in os.walk(folder) for f in fs)


class RefusedStart(ClientCase):
    def test_every_refusal_ends_silently(self):
        cases = [
            ("no sign-in module", None, {}),
            ("pmid 0", "portal_gate", {"pmid": 0, "pStatusW1": 1}),
            ("pStatusW1 0", "portal_gate", {"pmid": 15, "pStatusW1": 0}),
            ("pStatusW1 -1", "portal_gate", {"pmid": 15, "pStatusW1": -1}),
            ("no pmid export", "portal_gate_no_pmid", {"pmid": 15, "pStatusW1": 1}),
            ("no pStatusW1 export", "portal_gate_no_status", {"pmid": 15, "pStatusW1": 1}),
            ("a module the loader refuses", "garbage", {}),
        ]
        for shows, variant, scenario in cases:
            with self.subTest(shows):
                self.peer.reset()
                folder = self.folder / shows.replace(" ", "-")
                program = ProgramFolder(self.session, folder, sign_in=None)
                if variant == "garbage":
                    (folder / "portal_gate.dll").write_bytes(b"MZ this is not a module")
                elif variant:
                    install_sign_in(self.session, folder, variant, program.trace, **scenario)
                before = files_under(folder)
                self.driver("watch-start")
                program.start()
                self.assertEqual(program.wait(30), 0, "exit code")
                seen = self.driver("watch-stop")["windows"]
                self.assertEqual([w for w in seen if w.startswith("Tabeliks") or w.startswith("#32770")], [],
                                 "no window of the program")
                self.assertEqual(files_under(folder), before, "nothing written")
                self.assertEqual(self.peer.received(), [], "nothing asked of the service")
                if variant and variant != "garbage":
                    self.assertEqual(program.trace_lines()[-1], "portal_gate unloaded main-window=no")


class SignIn(ClientCase):
    def test_asks_the_module_in_order_and_keeps_it_until_the_window_exists(self):
        self.start(pmid=-7, pStatusW1=1)
        trace = self.program.trace_lines()
        self.assertEqual(trace[0], "portal_gate loaded " + unix_to_wine(self.folder / "portal_gate.dll"))
        self.assertEqual(trace[1:], [
            # The application window exists before sign-in; its title comes later.
            "portal_gate ShowSingleNonModalFormL owner=unowned text=tabeliks mode=12",
            "portal_gate pmid", "portal_gate pStatusW1", "portal_gate pDname1", "portal_gate pTname1",
            "portal_gate pTmail1", "portal_gate FormCloseLDLL",
            "portal_gate unloaded main-window=yes",
        ])
        main = self.driver("main")
        self.assertEqual(main["owner"], "ТАБЕЛИКС", "the application window carries the title")
        self.assertFalse(main["ownerOwned"])
        schedule = self.peer.received("DO_Schedule")[0]
        self.assertEqual(schedule.fields, [("name", "DO_Schedule"), ("P1", TODAY()), ("P2", "-7")])

    def test_missing_exports_are_skipped(self):
        self.start(sign_in="portal_gate_bare")
        self.assertEqual(self.program.trace_lines()[1:],
                         ["portal_gate pmid", "portal_gate pStatusW1", "portal_gate unloaded main-window=yes"])
        self.assertEqual(self.driver("status")["panels"], ["", "", "ПК:  IP:", ""])

    def test_names_arrive_from_the_ansi_code_page(self):
        ivan = "C8E2E0ED"  # Иван in windows-1251
        long_name = "C0" * 250 + "DFFFE0E1E2"  # 255 bytes
        self.start(pTname1=ivan, pDname1=long_name, pTmail1="", **{"pTname1.length": 3, "pDname1.length": 255})
        panels = self.driver("status")["panels"]
        self.assertEqual(panels[0], "Ива", "bytes past the length byte are ignored")
        self.assertEqual(panels[1], "А" * 250 + "Яяабв", "255 bytes arrive whole")


class ModuleFolder(ClientCase):
    def tearDown(self):
        self.session.map_drive_d(None)
        super().tearDown()

    def test_development_folder_wins_over_the_program_folder(self):
        drive = self.session.scratch / "drive-d"
        dev = drive / DEV_FOLDER
        install_sign_in(self.session, dev, "portal_gate", self.session.scratch / "dev-trace.txt", pmid=23,
                        pStatusW1=1)
        self.session.map_drive_d(drive)
        try:
            self.start(pmid=17)
            schedule = self.peer.received("DO_Schedule")[0]
            self.assertIn(("P2", "23"), schedule.fields)
            trace = (self.session.scratch / "dev-trace.txt").read_text(encoding="utf-8").splitlines()
            self.assertEqual(trace[0], "portal_gate loaded d:\\Users\\ТАРНО ПРОГРАММЫ\\ТАРНО\\portal_gate.dll")
            self.assertEqual(self.program.trace_lines(), [], "the program folder's module is never loaded")
        finally:
            shutil.rmtree(drive, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()

"""Settings from the registry: where the service is, how long to wait, and a
clear error for a value that cannot be used."""
import unittest

from harness import ClientCase
from peer import json_answer


class Settings(ClientCase):
    def tearDown(self):
        super().tearDown()
        self.session.set_registry({}, hive="HKEY_LOCAL_MACHINE")
        self.session.set_registry({"ServiceHost": "127.0.0.1", "ServicePort": self.peer.port})

    def test_machine_values_count_unless_the_user_has_their_own(self):
        self.session.set_registry({}, hive="HKEY_CURRENT_USER")
        self.session.set_registry({"ServiceHost": "127.0.0.1", "ServicePort": self.peer.port},
                                  hive="HKEY_LOCAL_MACHINE")
        self.start()
        self.assertEqual(len(self.peer.received("DO_Schedule")), 1)
        self.stop_client()
        # The user's own port wins over the machine's, which now leads nowhere.
        self.peer.reset()
        self.session.set_registry({"ServiceHost": "127.0.0.1", "ServicePort": 1}, hive="HKEY_LOCAL_MACHINE")
        self.session.set_registry({"ServicePort": self.peer.port}, hive="HKEY_CURRENT_USER")
        self.start()
        self.assertEqual(len(self.peer.received("DO_Schedule")), 1)

    def test_unusable_values_and_time_outs_are_reported(self):
        cases = [
            ("a port out of range", {"ServicePort": 70000}, None,
             "The setting ServicePort in the registry is 70000, not a port number."),
            ("a port written as text", {"ServicePort": "8080"}, None,
             "The setting ServicePort in the registry is not a number (REG_DWORD)."),
            ("a service that does not answer", {"ReadTimeoutMs": 700},
             [(5, json_answer('{"DO_Schedule":[]}'))], "The journal service did not answer within 700 ms."),
        ]
        for shows, values, schedule, message in cases:
            with self.subTest(shows), self.cleanup_client():
                self.peer.reset()
                self.session.set_registry({"ServiceHost": "127.0.0.1", "ServicePort": self.peer.port, **values})
                self.start(schedule=schedule or json_answer("{}"), wait_for="window")
                self.assertEqual(self.wait_error(), message)


if __name__ == "__main__":
    unittest.main()

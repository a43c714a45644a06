#!/usr/bin/env python3
"""The window's command bridge keeps answering values, never JSON text, however long the page lives and
however often its heap is collected; the chooser refuses a wrong PIN on screen after such collections.

Environment: see window_driver.py.
"""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_driver import OWNER_PIN, STORE, UI, WindowTestCase  # noqa: E402


@unittest.skipIf(UI == "placeholder", "the placeholder page has no chooser")
class BridgeWindowTest(WindowTestCase):
    def collect_for_a_while(self, rounds=3):
        """Heavy allocation and idle time in turns: the page's heap is collected many times over."""
        for _ in range(rounds):
            self.force_collections()
            time.sleep(1.5)

    def assert_answers_are_values(self, store_expected):
        # command, arguments, a check of the answer's type and value
        cases = [
            ("check_has_store", None,
             (lambda v: v is None) if not store_expected else (lambda v: isinstance(v, dict) and
                                                              v.get("store_name") == STORE["storeName"])),
            ("plugin:app|version", None, lambda v: v == "0.1.0"),
            ("list_kiosk_orders", {"statuses": ["queued"], "limit": 1}, lambda v: v == []),
            ("list_system_backups", None, lambda v: v == []),
        ]
        if store_expected:
            cases.append(("verify_pin", {"pin": "0000"}, lambda v: v is False))
        for cmd, args, check in cases:
            with self.subTest(cmd=cmd):
                answer = self.bridge(cmd, args)
                self.assertTrue(answer["ok"], answer)
                self.assertTrue(check(answer["value"]), f"{cmd} answered {answer['value']!r}")

    def test_1_answers_stay_values_on_a_long_lived_page(self):
        self.open("/login")
        self.collect_for_a_while()
        self.assert_answers_are_values(store_expected=False)
        # The page's own wrapper answers the same way as a fresh lookup of the handler.
        same = self.wd.execute_async("""
const done = arguments[arguments.length - 1];
const h = window.webkit.messageHandlers.korvane;
h.postMessage({cmd: 'check_has_store'}).then((v) => done(v === null), () => done(false));
""")
        self.assertTrue(same)

        registered = self.bridge("register_store", STORE)
        self.assertTrue(registered["ok"], registered)
        self.collect_for_a_while()
        self.assert_answers_are_values(store_expected=True)

    def test_2_wrong_pin_is_refused_on_screen_after_collections(self):
        self.open("/login")
        self.wd.wait_for_text(STORE["storeName"])
        self.collect_for_a_while()

        self.wd.click(self.wd.find_by_text("button", "Owner Dashboard"))
        for wrong in ["0000", "false", ""]:
            with self.subTest(pin=wrong):
                # The toast of the previous try has gone, so the next one is this try's answer.
                self.wd.wait_for("return !document.body.innerText.includes('Invalid PIN');", 20)
                field = self.wd.find_by_label("Enter Owner PIN")
                self.wd.clear(field)
                self.wd.type(field, wrong + "\ue007")
                self.wd.wait_for_text("Invalid PIN")
                time.sleep(0.3)
                self.assertEqual(self.wd.execute("return location.pathname;"), "/login")
                self.assertEqual(self.wd.property(field, "value"), "")
                self.assertNotIn("Access Granted", self.wd.execute("return document.body.innerText;"))
                self.collect_for_a_while(rounds=1)

        field = self.wd.find_by_label("Enter Owner PIN")
        self.wd.type(field, OWNER_PIN + "\ue007")
        self.wd.wait_for_path("/owner-dashboard")
        self.wd.wait_for_text("Owner Dashboard")
        # The sidebar shows the version text itself, not its JSON form.
        self.wd.wait_for("return document.body.innerText.includes('v 0.1.0');")
        self.assertNotIn('"0.1.0"', self.wd.execute("return document.body.innerText;"))
        self.wd.screenshot("owner-home-after-collections.png")


if __name__ == "__main__":
    unittest.main(verbosity=2)

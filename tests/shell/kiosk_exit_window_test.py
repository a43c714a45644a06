#!/usr/bin/env python3
"""The secure kiosk in the real window is left only with the PIN: history steps from the page, WebDriver's own
back, forward and refresh, loading the chooser's address, the keyboard's history and reload keys (through WebDriver
and as real key presses), the mouse's back and forward buttons and the context menu all leave the storefront where
it is, without reloading it. The exit PIN then goes back to the chooser and the log holds the kiosk_exit check.

Environment: see window_driver.py.
"""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_driver import STORE, UI, WebDriverError, WindowTestCase  # noqa: E402
from xvfb import XDisplay, XInput  # noqa: E402

KIOSK_PIN = "2468"
ENTER = "\ue007"
ALT, CONTROL, LEFT, RIGHT, BACKSPACE, F5 = "\ue00a", "\ue009", "\ue012", "\ue014", "\ue003", "\ue035"

ITEM = {
    "name": "Iced Latte", "category": "Drinks", "item_type": "retail", "sku": "LAT-1", "barcode": None,
    "machine_part_id": None, "unit": "cup", "allows_decimal": False, "stock_qty": 20, "reorder_level": 0,
    "cost_price": 40, "price": 100, "allergens": None, "details_json": None, "image_urls_json": None,
    "show_on_kiosk": True, "hide_when_out_of_stock": False, "is_active": True,
}

# The storefront is on screen, at /kiosk, in the same document as when it was opened (no reload).
STILL_OPEN = """
return location.pathname === '/kiosk' && window.__kioskDocument === true
  && !!document.querySelector('[data-testid=kiosk-shell]')
  && !document.body.innerText.includes('Secure Kiosk');
"""


@unittest.skipIf(UI == "placeholder", "the placeholder page has no kiosk")
class KioskExitWindowTest(WindowTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # A navigation the window refuses never finishes loading: WebDriver gives up on it after 5 s.
        cls.wd.s("POST", "/timeouts", {"pageLoad": 5000, "script": 30000})

    def tearDown(self):
        # A test that failed with the kiosk open gives the window back, so the next one can load its pages.
        try:
            if self.wd.execute("return location.pathname === '/kiosk' && !!document.querySelector('[data-testid=kiosk-shell]');"):
                self.leave_with_pin()
        except Exception:
            pass

    def open_kiosk(self, by_address):
        """Opens the kiosk from the chooser (in the same document) or by loading its address, and unlocks it."""
        if by_address:
            self.open("/kiosk")
        else:
            self.open("/login")
            self.wd.click(self.wd.find_by_text("button", "Self-Order Kiosk"))
        self.wd.wait_for_text("Secure Kiosk")
        self.wd.type(self.wd.find("input[aria-label='Kiosk security PIN']"), KIOSK_PIN + ENTER)
        self.wd.wait_for("return !!document.querySelector('[data-testid=kiosk-shell]');")
        self.wd.wait_for_text("Harbor Lane Cafe")
        self.wd.execute("window.__kioskDocument = true;")

    def assert_still_open(self, how):
        time.sleep(1.5)
        self.assertTrue(self.wd.execute(STILL_OPEN), f"{how} left the kiosk: {self.wd.execute('return location.href;')}")

    def leave_with_pin(self):
        self.wd.click(self.wd.find_by_text("button", "Unlock System"))
        self.wd.type(self.wd.find("input[aria-label='Unlock kiosk PIN']"), KIOSK_PIN + ENTER)
        self.wd.wait_for_path("/login")

    def exit_logs(self):
        return [e for e in self.ok("list_kiosk_security_logs", {}) if e["source"] == "kiosk_exit"]

    def keys(self, *sequence):
        """Presses the keys of a chord through WebDriver and lets them go."""
        down = [{"type": "keyDown", "value": k} for k in sequence]
        up = [{"type": "keyUp", "value": k} for k in reversed(sequence)]
        self.wd.s("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": down + up}]})
        self.wd.s("DELETE", "/actions")

    def window_origin(self):
        with XDisplay(self.env["DISPLAY"]) as d:
            windows = [w for w in d.windows() if w[4] > 200]
        self.assertTrue(windows, "no program window is mapped")
        return windows[0][2], windows[0][3]

    def point_at(self, x_input, css):
        """Moves the pointer onto the middle of the element (page coordinates turned into the screen's)."""
        rect = self.wd.execute(
            "const r = document.querySelector(arguments[0]).getBoundingClientRect();"
            "return [r.left + r.width / 2, r.top + r.height / 2];", css)
        left, top = self.window_origin()
        x_input.move(int(left + rect[0]), int(top + rect[1]))
        time.sleep(0.3)

    def popup_count(self):
        """The number of mapped windows that are no program window (a context menu is one)."""
        with XDisplay(self.env["DISPLAY"]) as d:
            return len([w for w in d.windows() if w[4] <= 1100])

    def test_1_store(self):
        self.open("/login")
        self.ok("register_store", STORE)
        self.ok("update_kiosk_settings", {"enabled": True, "showOnLogin": True, "pin": KIOSK_PIN})
        self.ok("create_inventory_item", {"input": ITEM})

    def test_2_history_and_addresses_from_the_page(self):
        ways = [
            ("history.back()", "history.back();"),
            ("history.go(-1)", "history.go(-1);"),
            ("history.forward()", "history.forward();"),
            ("location to the chooser", "location.href = '/login';"),
            ("location.replace of an owner page", "location.replace('/owner-dashboard');"),
            ("location.reload()", "location.reload();"),
        ]
        for by_address in (False, True):
            self.open_kiosk(by_address)
            for how, script in ways:
                self.wd.execute(script)
                self.assert_still_open(f"{how} (opened {'by address' if by_address else 'from the chooser'})")
            self.leave_with_pin()

    def test_3_webdriver_navigation(self):
        self.open_kiosk(by_address=True)
        for how, method, path, body in [
            ("WebDriver back", "POST", "/back", {}),
            ("WebDriver forward", "POST", "/forward", {}),
            ("WebDriver refresh", "POST", "/refresh", {}),
            ("loading the chooser's address", "POST", "/url", {"url": "app://localhost/login"}),
            ("loading the service terminal's address", "POST", "/url", {"url": "app://localhost/service-terminal"}),
        ]:
            try:
                self.wd.s(method, path, body)
            except WebDriverError:
                pass  # the refused load times out
            self.assert_still_open(how)
        self.leave_with_pin()

    def test_4_keyboard(self):
        self.open_kiosk(by_address=False)
        for how, chord in [("Alt+Left", (ALT, LEFT)), ("Alt+Right", (ALT, RIGHT)), ("Backspace", (BACKSPACE,)),
                           ("F5", (F5,)), ("Ctrl+R", (CONTROL, "r"))]:
            self.keys(*chord)
            self.assert_still_open(f"{how} through WebDriver")
        with XInput(self.env["DISPLAY"]) as x:
            self.point_at(x, "[data-testid=kiosk-shell] header")
            for combo in ("Alt_L+Left", "Alt_L+Right", "BackSpace", "F5", "Control_L+r", "Control_L+Shift_L+r"):
                x.key(combo)
                self.assert_still_open(f"{combo} pressed on the keyboard")
            # Escape may take the window out of fullscreen; the kiosk stays open and locked.
            x.key("Escape")
            self.assert_still_open("Escape")
        self.leave_with_pin()

    def test_5_mouse_buttons_and_context_menu(self):
        self.open_kiosk(by_address=False)
        with XInput(self.env["DISPLAY"]) as x:
            self.point_at(x, "[data-testid=kiosk-shell] header")
            for button in (8, 9):
                x.click(button)
                self.assert_still_open(f"mouse button {button}")
            # The storefront's context menu would offer Back and Reload: none opens at all.
            before = self.popup_count()
            x.click(3)
            time.sleep(1)
            self.assertEqual(self.popup_count(), before, "a context menu opened over the storefront")
            self.assert_still_open("the context menu")
            # In a text field the menu opens, for editing only.
            self.point_at(x, "input[aria-label='Search kiosk items']")
            x.click(1)
            x.click(3)
            time.sleep(1)
            self.assertGreater(self.popup_count(), before, "no context menu in the search field")
            x.key("Escape")
            end = time.time() + 10
            while self.popup_count() > before and time.time() < end:
                time.sleep(0.2)
            self.assert_still_open("the search field's context menu")
        self.leave_with_pin()

    def test_6_only_the_pin_leaves(self):
        before = len(self.exit_logs())
        self.open_kiosk(by_address=False)
        self.wd.click(self.wd.find_by_text("button", "Unlock System"))
        self.wd.type(self.wd.find("input[aria-label='Unlock kiosk PIN']"), "9999" + ENTER)
        self.wd.wait_for_text("Invalid Security PIN")
        self.assert_still_open("a wrong exit PIN")
        self.wd.type(self.wd.find("input[aria-label='Unlock kiosk PIN']"), KIOSK_PIN + ENTER)
        self.wd.wait_for_path("/login")
        logs = self.exit_logs()
        self.assertEqual([e["success"] for e in logs[: len(logs) - before]], [True, False])
        # Once left, the window navigates freely again: back to the kiosk's lock screen, and a reload.
        self.wd.execute("history.back();")
        self.wd.wait_for_text("Secure Kiosk")
        self.wd.execute("window.__kioskDocument = false; location.reload();")
        self.wd.wait_for("return document.readyState === 'complete' && window.__kioskDocument === undefined;")

    def test_7_storefront_in_both_themes(self):
        # The storefront keeps its own light palette whatever the program's theme.
        for theme in ("light", "dark"):
            self.open("/login")
            self.wd.execute("localStorage.setItem('korvane-theme', arguments[0]);", theme)
            self.open_kiosk(by_address=True)
            time.sleep(0.5)
            self.wd.screenshot(f"kiosk-storefront-{theme}.png")
            self.leave_with_pin()
        self.wd.execute("localStorage.setItem('korvane-theme', 'light');")


if __name__ == "__main__":
    unittest.main()

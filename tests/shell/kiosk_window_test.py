#!/usr/bin/env python3
"""The kiosk in the real window: it starts locked, a wrong PIN leaves it locked and out of fullscreen, the right PIN
opens the storefront in fullscreen, and an order placed there reaches the queue through the
window's own bridge. Screenshots of the lock screen, the storefront and the owner's kiosk pages go to
KORVANE_ARTIFACTS.

Environment: see window_driver.py.
"""
import json
import os
import sqlite3
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_driver import STORE, UI, WindowTestCase, mapped_toplevel_windows  # noqa: E402

KIOSK_PIN = "2468"
ENTER = "\ue007"

ITEM = {
    "name": "Iced Latte", "category": "Drinks", "item_type": "retail", "sku": "LAT-1", "barcode": None,
    "machine_part_id": None, "unit": "cup", "allows_decimal": False, "stock_qty": 20, "reorder_level": 0,
    "cost_price": 40, "price": 100, "allergens": None, "details_json": None, "image_urls_json": None,
    "show_on_kiosk": True, "hide_when_out_of_stock": False, "is_active": True,
}

IN_FULLSCREEN = "return document.fullscreenElement !== null;"


@unittest.skipIf(UI == "placeholder", "the placeholder page has no kiosk")
class KioskWindowTest(WindowTestCase):
    def window_size(self):
        windows = [w for w in mapped_toplevel_windows(self.env["DISPLAY"]) if w[2] > 200]
        self.assertTrue(windows, "no program window is mapped")
        return windows[0][2], windows[0][3]

    def settled(self):
        self.wd.wait_for("return !document.querySelector('[data-testid=loading-counter]');", 30)
        time.sleep(0.5)

    def pin_field(self):
        return self.wd.find("input[aria-label='Kiosk security PIN']")

    def test_1_unlock_fullscreen_and_order(self):
        self.open("/login")
        self.ok("register_store", STORE)
        self.ok("update_kiosk_settings", {"enabled": True, "showOnLogin": True, "pin": KIOSK_PIN})
        self.ok("create_inventory_item", {"input": ITEM})

        self.open("/kiosk")
        self.wd.wait_for_text("Secure Kiosk")
        self.settled()
        self.wd.screenshot("kiosk-locked.png")
        normal = self.window_size()

        self.wd.type(self.pin_field(), "9999" + ENTER)
        self.wd.wait_for_text("Invalid Kiosk PIN")
        time.sleep(0.5)
        self.assertFalse(self.wd.execute(IN_FULLSCREEN), "a wrong PIN must not leave the kiosk in fullscreen")
        self.assertEqual(self.wd.property(self.pin_field(), "value"), "")

        self.wd.type(self.pin_field(), KIOSK_PIN + ENTER)
        self.wd.wait_for("return !!document.querySelector('[data-testid=kiosk-shell]');")
        self.wd.wait_for(IN_FULLSCREEN, 10)
        self.wd.wait_for_text("Harbor Lane Cafe")
        time.sleep(0.5)
        self.wd.screenshot("kiosk-storefront.png")

        self.wd.click(self.wd.find_by_text("p", "Iced Latte"))
        self.wd.click(self.wd.find_by_text("button", "Add to Order (PHP 100.00)"))
        self.wd.click(self.wd.find_by_text("button", "View Order"))
        self.wd.click(self.wd.find_by_text("button", "Send to Queue"))
        self.wd.wait_for_text("Your Queue Number")
        orders = self.ok("list_kiosk_orders", {})
        self.assertEqual(len(orders), 1)
        shown = self.wd.execute("""
const el = document.querySelector('[data-testid=kiosk-sent-queue]');
return {text: el.innerText, lines: Math.round(el.getBoundingClientRect().height / parseFloat(getComputedStyle(el).lineHeight))};
""")
        # The number to listen for, large and on one line.
        self.assertEqual(shown, {"text": orders[0]["queue_number"], "lines": 1})
        time.sleep(0.3)
        self.wd.screenshot("kiosk-queue-number.png")
        self.wd.click(self.wd.find_by_text("button", "Start New Order"))
        self.wd.wait_for("return !document.querySelector('[data-testid=kiosk-sent-queue]');", 10)
        self.assertEqual(orders[0]["source"], "secure-kiosk")
        self.assertEqual(orders[0]["subtotal"], 100)

        # Leaving needs the PIN again; the window comes out of fullscreen.
        self.wd.click(self.wd.find("button[aria-label='Exit fullscreen']"))
        self.wd.type(self.wd.find("input[aria-label='Unlock kiosk PIN']"), KIOSK_PIN + ENTER)
        self.wd.wait_for_path("/login")
        self.wd.wait_for("return document.fullscreenElement === null;", 10)
        self.assertEqual(self.window_size(), normal)

    def test_2_owner_pages_fit_the_window(self):
        pages = [
            ("/owner-dashboard/09-kiosk/01-settings", "Kiosk Configuration", "kiosk-settings"),
            ("/owner-dashboard/09-kiosk/02-menu", "Visibility Rules", "menu-visibility"),
            ("/owner-dashboard/09-kiosk/03-screensaver", "Configured Assets", "screensaver"),
            ("/owner-dashboard/09-kiosk/04-security", "Security Logs", "kiosk-security"),
            ("/service-terminal/02-kiosk/01-queue", "Queue Detail", "kiosk-queue"),
        ]
        for theme in ("light", "dark"):
            for path, ready, name in pages:
                self.open(path)
                self.wd.execute("localStorage.setItem('korvane-theme', arguments[0]);", theme)
                self.open(path)
                try:
                    self.wd.wait_for_text(ready, 60)
                except AssertionError:
                    self.wd.screenshot(f"{name}-{theme}-failed.png")
                    raise AssertionError(self.wd.execute("return document.body.innerText.slice(0, 600);"))
                self.settled()
                self.wd.screenshot(f"{name}-{theme}.png")
        self.wd.execute("localStorage.setItem('korvane-theme', 'light');")

    def test_3_an_order_with_figures_out_of_range_shows_with_a_dash(self):
        """An order an older build stored with an infinite subtotal (answered as null) shows in the queue."""
        self.open("/service-terminal")
        if not self.bridge("check_has_store")["value"]:
            self.ok("register_store", STORE)
        lines = json.dumps({"notes": None, "lines": [{"item_id": 1, "item_name": "Iced Latte", "unit": "cup",
                                                      "quantity": 1, "unit_price": None, "line_total": None,
                                                      "image_urls_json": None, "modifiers_json": None}]})
        db_path = os.path.join(self.env["XDG_DATA_HOME"], "com.korvane.point.of.sale", "korvane_pos.db")
        with sqlite3.connect(db_path, timeout=30) as db:
            db.execute("INSERT INTO kiosk_orders (queue_number, session_id, status, source, order_json, subtotal, "
                       "item_count, created_at, updated_at) VALUES ('19990101-0099', '19990101-0099', 'queued', "
                       "'kiosk', ?, 9e999, 1, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)", (lines,))
        db.close()
        order = [o for o in self.ok("list_kiosk_orders", {}) if o["queue_number"] == "19990101-0099"][0]
        self.assertIsNone(order["subtotal"])
        for theme in ("light", "dark"):
            self.open("/service-terminal/02-kiosk/01-queue")
            self.wd.execute("localStorage.setItem('korvane-theme', arguments[0]);", theme)
            self.open("/service-terminal/02-kiosk/01-queue")
            self.wd.wait_for_text("19990101-0099")
            self.settled()
            self.assertNotIn("System Crash", self.wd.execute("return document.body.innerText;"))
            cells = self.wd.execute("""
const row = [...document.querySelectorAll('tr')].find((r) => r.innerText.includes('19990101-0099'));
return [...row.querySelectorAll('td')].map((td) => td.innerText.trim());
""")
            self.assertEqual(cells[-1], "-")
            self.wd.screenshot(f"kiosk-queue-dash-{theme}.png")
        self.wd.execute("localStorage.setItem('korvane-theme', 'light');")


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""The cashier's money screens in the real program: a balanced drawer count and the refund of a taxed sale,
typed and pressed in the window, checked in the database through the window's own bridge."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_driver import WindowTestCase  # noqa: E402

# Sets a React-controlled field as typing would.
SET_FIELD = """
const [id, value] = arguments;
const input = document.getElementById(id);
if (!input) return false;
const setter = Object.getOwnPropertyDescriptor(window.HTMLInputElement.prototype, 'value').set;
setter.call(input, value);
input.dispatchEvent(new Event('input', {bubbles: true}));
return true;
"""

# Presses the button with this text the given number of times in one go (no repaint in between).
PRESS = """
const [text, times] = arguments;
const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === text);
if (!button) return false;
for (let i = 0; i < times; i++) button.click();
return true;
"""

ITEM = {"category": "Meals", "item_type": "retail", "sku": None, "barcode": None, "machine_part_id": None, "unit": "pcs",
        "allows_decimal": False, "stock_qty": 100, "reorder_level": 0, "cost_price": 0, "allergens": None,
        "details_json": None, "image_urls_json": None, "show_on_kiosk": True, "hide_when_out_of_stock": False,
        "is_active": True}


class ServiceDeskWindowTest(WindowTestCase):
    def go_home(self):
        super().go_home()
        self.wd.wait_for("return document.getElementById('root').children.length > 0;")

    def sell(self, name, price):
        item = self.ok("create_inventory_item", {"input": dict(ITEM, name=name, price=price)})
        return self.ok("process_checkout", {"request": {
            "payment_method_code": "cash", "payment_reference": None, "kiosk_session_id": None, "kiosk_order_id": None,
            "amount_paid": 10000, "notes": None, "lines": [{"item_id": item["id"], "quantity": 1, "modifiers_json": None}]}})

    def open(self, path, text):
        self.wd.s("POST", "/url", {"url": f"app://localhost/{path}"})
        self.wd.wait_for("return document.body.innerText.includes(arguments[0]);", 30, text)

    def wait_text(self, text):
        self.wd.wait_for("return document.body.innerText.includes(arguments[0]);", 30, text)

    def test_01_balanced_count_is_stored_once_with_no_variance(self):
        self.go_home()
        self.sell("Iced Tea", 40.10)
        self.sell("Pandesal", 12.30)
        self.open("service-terminal/07-cash/02-count", "Count the drawer")
        self.wait_text("PHP 52.40")
        self.assertTrue(self.wd.execute(SET_FIELD, "cash-count-total", "52.40"))
        self.wait_text("PHP 0.00")
        self.assertNotIn("PHP -0.00", self.wd.execute("return document.body.innerText;"))
        self.assertTrue(self.wd.execute(PRESS, "Save Cash Count", 2))
        self.wait_text("Cash count saved.")
        time.sleep(1)
        counts = self.ok("list_cash_counts", {"limit": 10})
        self.assertEqual(len(counts), 1)
        self.assertEqual((counts[0]["expected_amount"], counts[0]["actual_amount"], counts[0]["variance_amount"]),
                         (52.4, 52.4, 0))

    def test_02_full_refund_of_a_taxed_sale(self):
        self.go_home()
        self.ok("save_catalog_charge", {"input": {
            "id": None, "name": "VAT", "charge_type": "tax", "scope": "overall", "target_item_id": None, "rate_percent": 12,
            "fixed_amount": 0, "is_active": True, "sort_order": 0, "notes": None}})
        sale = self.sell("Family Meal", 99.99)["transaction"]
        self.open("service-terminal/06-returns/01-refund", "Recent sales")
        self.wd.wait_for("const f = document.getElementById('refund-amount'); return !!f && f.value === '111.99';")
        self.assertTrue(self.wd.execute(PRESS, "Complete Refund", 2))
        self.wait_text("Refund saved.")
        time.sleep(1)
        refunds = self.ok("list_refund_requests", {})
        self.assertEqual([(r["transaction_id"], r["refund_amount"]) for r in refunds], [(sale["id"], 111.99)])


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""Money records in the real program on a computer set to UTC: a drawer count over more than 200 sales of the
Manila day, a refused thousands separator, and a refund after a restore, each checked through the window's own
bridge."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from service_desk_window_test import ITEM, PRESS, SET_FIELD  # noqa: E402
from window_driver import WindowTestCase  # noqa: E402

# Sells one unit of the item `count` times through the bridge, one sale after another, in one script.
SELL_MANY = """
const [itemId, count, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
(async () => {
  for (let i = 0; i < count; i++) {
    await window.webkit.messageHandlers.korvane.postMessage({cmd: 'process_checkout', args: {request: {
      payment_method_code: 'cash', payment_reference: null, kiosk_session_id: null, kiosk_order_id: null,
      amount_paid: 1000, notes: null, lines: [{item_id: itemId, quantity: 1, modifiers_json: null}]}}});
  }
})().then(() => done('ok'), (error) => done(String(error && error.message)));
"""


class DrawerAndRestoreWindowTest(WindowTestCase):
    @classmethod
    def prepare_environment(cls):
        # The shop's day is Manila's whatever the computer's zone.
        cls.env["TZ"] = "UTC"

    def item(self, name, price):
        return self.ok("create_inventory_item", {"input": dict(ITEM, name=name, price=price, stock_qty=1000)})

    def sell(self, item, quantity=1):
        return self.ok("process_checkout", {"request": {
            "payment_method_code": "cash", "payment_reference": None, "kiosk_session_id": None, "kiosk_order_id": None,
            "amount_paid": 10000, "notes": None,
            "lines": [{"item_id": item["id"], "quantity": quantity, "modifiers_json": None}]}})["transaction"]

    def wait_text(self, text):
        self.wd.wait_for("return document.body.innerText.includes(arguments[0]);", 30, text)

    def field(self, element_id):
        return self.wd.execute("const f = document.getElementById(arguments[0]); return f && f.value;", element_id)

    def test_01_drawer_count_over_more_than_200_sales(self):
        self.go_home()
        snack = self.item("Turon", 12.25)
        self.assertEqual(self.wd.execute_async(SELL_MANY, snack["id"], 230), "ok")
        self.open("/service-terminal/07-cash/02-count")
        self.wait_text("Count the drawer")
        # 230 x 12.25: every sale of the Manila day, not the 200 most recent.
        self.wait_text("PHP 2817.50")

        self.assertTrue(self.wd.execute(SET_FIELD, "cash-count-total", "1,250.50"))
        self.wait_text("Enter a valid amount.")
        self.assertEqual(
            self.wd.execute("return document.getElementById('cash-count-total').getAttribute('aria-invalid');"), "true")
        self.assertTrue(self.wd.execute(PRESS, "Save Cash Count", 1))
        time.sleep(1)
        self.assertEqual(self.ok("list_cash_counts", {"limit": 10}), [])
        self.assertEqual(self.field("cash-count-total"), "1,250.50")

        self.assertTrue(self.wd.execute(SET_FIELD, "cash-count-total", "2800"))
        self.wait_text("PHP -17.50")
        self.assertTrue(self.wd.execute(PRESS, "Save Cash Count", 1))
        self.wait_text("Cash count saved.")
        counts = self.ok("list_cash_counts", {"limit": 10})
        self.assertEqual(len(counts), 1)
        count = counts[0]
        self.assertEqual((count["expected_amount"], count["actual_amount"], count["variance_amount"]),
                         (2817.5, 2800, -17.5))
        # The range is the Manila day of now, even though the computer runs on UTC.
        manila_today = time.strftime("%Y-%m-%d", time.gmtime(time.time() + 8 * 3600))
        self.assertEqual((count["date_range_start"], count["date_range_end"]), (manila_today, manila_today))

    def test_02_a_restore_never_ties_an_old_refund_to_a_new_sale(self):
        self.go_home()
        coffee = self.item("Brewed Coffee", 100)
        self.sell(coffee)
        backup = self.ok("create_system_backup", {"secure": False})
        sale2 = self.sell(coffee, 2)
        self.assertEqual(sale2["total"], 200)
        self.ok("create_refund_request", {"input": {"transaction_id": sale2["id"], "reference": sale2["reference"],
                                                    "refund_amount": 200, "reason": "damaged", "notes": None}})
        self.ok("import_system_backup", {"filePath": backup["file_path"]})
        sale = self.sell(coffee, 5)
        self.assertEqual(sale["total"], 500)
        self.assertGreater(sale["id"], sale2["id"])

        # The refund screen lists the new sale as open and refunds it on its own.
        self.open("/service-terminal/06-returns/01-refund")
        self.wait_text(sale["reference"])
        self.wd.wait_for("const f = document.getElementById('refund-amount'); return !!f && f.value === '500.00';")
        self.assertTrue(self.wd.execute(PRESS, "Complete Refund", 1))
        self.wait_text("Refund saved.")
        time.sleep(1)
        refunds = self.ok("list_refund_requests", {})
        self.assertEqual(sorted((r["transaction_id"], r["refund_amount"]) for r in refunds),
                         [(sale2["id"], 200), (sale["id"], 500)])


if __name__ == "__main__":
    unittest.main()

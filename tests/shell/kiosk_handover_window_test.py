#!/usr/bin/env python3
"""A kiosk order handed over to the counter in the real window and paid by GCash: the amount starts at the total the
screen shows with the item discount taken off (a total with half a centavo, shown rounded up), and the sale stores
that amount with no change, which the receipt shows too. Read back through the window's own bridge.

Environment: see window_driver.py.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_driver import ELEMENT_KEY, STORE, UI, WindowTestCase  # noqa: E402

ITEM = {
    "name": "Halo-Halo Special", "category": "Desserts", "item_type": "retail", "sku": None, "barcode": None,
    "machine_part_id": None, "unit": "cup", "allows_decimal": False, "stock_qty": 20, "reorder_level": 0,
    "cost_price": 0, "price": 191.00, "allergens": None, "details_json": None, "image_urls_json": None,
    "show_on_kiosk": True, "hide_when_out_of_stock": False, "is_active": True,
}
# 5.5 % of 191.00 is 10.505: the sale's total is 180.495, shown (and paid) as 180.50.
DISCOUNT = {
    "id": None, "name": "Merienda Week", "scope": "item", "target_item_id": None, "discount_type": "percentage",
    "value": 5.5, "min_purchase": 0, "is_active": True, "starts_at": None, "ends_at": None, "notes": None,
}

SHOWS = "return document.querySelector(`[data-testid=${arguments[0]}]`)?.innerText === arguments[1];"
OPTION = """
return [...document.querySelectorAll('[data-radix-popper-content-wrapper] [role=option]')]
  .find((o) => o.innerText.trim() === arguments[0]) || null;
"""


@unittest.skipIf(UI == "placeholder", "the placeholder page has no checkout")
class KioskHandoverWindowTest(WindowTestCase):
    def shown(self, test_id, text):
        self.wd.wait_for(SHOWS, 20, test_id, text)

    def test_gcash_pays_the_shown_total_with_no_change(self):
        self.open("/login")
        self.ok("register_store", STORE)
        item = self.ok("create_inventory_item", {"input": ITEM})
        self.ok("save_catalog_discount", {"input": dict(DISCOUNT, target_item_id=item["id"])})
        self.ok("update_kiosk_settings", {"enabled": True, "showOnLogin": False, "pin": ""})
        session = self.ok("get_next_kiosk_session_id")
        order = self.ok("create_kiosk_order", {"request": {
            "session_id": session, "source": "secure-kiosk", "notes": None,
            "lines": [{"item_id": item["id"], "quantity": 1, "modifiers_json": None}]}})
        self.assertEqual(order["subtotal"], 191.0)

        for theme in ("light", "dark"):
            self.wd.execute("localStorage.setItem('korvane-theme', arguments[0]);", theme)
            self.open(f"/service-terminal?kioskOrderId={order['id']}&kioskLoadToken={order['id']}-{theme}")
            self.wd.wait_for_text(f"Serving queue {order['queue_number']}")
            self.shown("cart-total", "PHP 180.50")
            self.assertEqual(self.wd.field_value_becomes("Cash Received", "180.50"), "180.50")
            self.shown("change-due", "PHP 0.00")
            self.wd.screenshot(f"kiosk-handover-{theme}.png")

        self.wd.click(self.wd.find_by_label("Payment Method"))
        self.wd.type(self.wd.find("[data-radix-popper-content-wrapper] input"), "GCash")
        self.wd.click(self.wd.wait_for(OPTION, 10, "GCash")[ELEMENT_KEY])
        amount = self.wd.find_by_label("Tender Amount")
        self.assertEqual(self.wd.property(amount, "value"), "180.50")
        self.wd.type(self.wd.find_by_label("Reference Number"), "GC-7781")
        self.wd.screenshot("kiosk-handover-gcash-dark.png")
        self.wd.click(self.wd.find_by_text("button", "Complete Checkout"))
        self.wd.wait_for_text("Sale Receipt")
        self.shown("receipt-amount-paid", "PHP 180.50")
        self.shown("receipt-change", "PHP 0.00")
        self.wd.screenshot("kiosk-handover-receipt-dark.png")
        self.wd.execute("localStorage.setItem('korvane-theme', 'light');")

        sales = self.ok("list_recent_sales", {"limit": 5})
        self.assertEqual(len(sales), 1)
        sale = sales[0]
        self.assertEqual(sale["payment_method_code"], "gcash")
        self.assertEqual(sale["payment_reference"], "GC-7781")
        self.assertAlmostEqual(sale["total"], 180.495, places=9)
        self.assertEqual((sale["amount_paid"], sale["change_amount"]), (180.5, 0.0))
        served = self.ok("get_kiosk_order", {"orderId": order["id"]})
        self.assertEqual((served["status"], served["transaction_id"]), ("served", sale["id"]))


if __name__ == "__main__":
    unittest.main(verbosity=2)

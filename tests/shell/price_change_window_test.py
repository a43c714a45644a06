#!/usr/bin/env python3
"""A held order sold in the real window after the owner raised a price, through the window's own bridge: the
screen says the old and the new total, asks for the new one, and every figure it shows is what the sale stores.
Then the drawer count expects that sale's cash with the float paid in."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_driver import UI, WindowTestCase  # noqa: E402


def item(name, price):
    return {
        "name": name, "category": "Cafe", "item_type": "retail", "sku": None, "barcode": None,
        "machine_part_id": None, "unit": "pcs", "allows_decimal": False, "stock_qty": 50, "reorder_level": 0,
        "cost_price": 0, "price": price, "allergens": None, "details_json": None, "image_urls_json": None,
        "show_on_kiosk": True, "hide_when_out_of_stock": False, "is_active": True,
    }


def charge(name, **extra):
    return dict({"id": None, "name": name, "charge_type": "tax", "scope": "overall", "target_item_id": None,
                 "rate_percent": 0, "fixed_amount": 0, "is_active": True, "sort_order": 0, "notes": None}, **extra)


def text_of(testid):
    return f"return document.querySelector('[data-testid={testid}]')?.innerText ?? null;"


def shows(testid, text):
    return f"return document.querySelector('[data-testid={testid}]')?.innerText === '{text}';"


@unittest.skipIf(UI == "placeholder", "the placeholder page has no checkout")
class PriceChangeWindowTest(WindowTestCase):
    def test_held_order_sold_after_a_price_change(self):
        self.open("/service-terminal")
        coffee = self.ok("create_inventory_item", {"input": item("Coffee", 90)})
        cookie = self.ok("create_inventory_item", {"input": item("Cookie", 33.33)})
        self.ok("save_catalog_charge", {"input": charge("VAT", rate_percent=12)})
        self.ok("save_catalog_charge", {"input": charge("Service", charge_type="fee", fixed_amount=15, sort_order=1)})
        # Held at 2 x 90 + 33.33 with 12 % and 15: 253.9296, shown 253.93.
        line = lambda record, quantity: {"item": record, "quantity": quantity, "unit_price": record["price"],
                                         "modifiers_json": None, "selected_options": [], "notes": None}
        draft = self.ok("create_held_order_draft", {"input": {
            "name": "Table 4", "total": 253.9296, "amount_paid": 253.93, "payment_method_code": "cash",
            "payment_reference": None, "kiosk_session_id": None, "lines": [line(coffee, 2), line(cookie, 1)]}})
        self.ok("update_inventory_item", {"itemId": coffee["id"], "input": item("Coffee", 97.5)})

        # 2 x 97.50 + 33.33 = 228.33, + 27.3996 + 15 = 270.7296.
        for theme in ("light", "dark"):
            self.wd.execute("localStorage.setItem('korvane-theme', arguments[0]);", theme)
            self.open(f"/service-terminal?heldOrderId={draft['id']}")
            self.wd.wait_for("return !!document.querySelector('[data-testid=price-change]');")
            self.wd.wait_for(shows("cart-total", "PHP 270.73"))
            notice = self.wd.execute(text_of("price-change"))
            self.assertIn("Old total PHP 253.93, new total PHP 270.73", notice)
            self.assertEqual(self.wd.field_value_becomes("Cash Received", "270.73"), "270.73")
            self.wd.screenshot(f"checkout-held-price-change-{theme}.png")
        self.wd.execute("localStorage.setItem('korvane-theme', 'light');")

        amount = self.wd.find_by_label("Cash Received")
        self.wd.clear(amount)
        self.wd.type(amount, "300")
        self.wd.wait_for(shows("change-due", "PHP 29.27"))
        self.wd.click(self.wd.find_by_text("button", "Complete Checkout"))
        self.wd.wait_for_text("Sale Receipt")

        sales = self.ok("list_recent_sales", {"limit": 5})
        self.assertEqual(len(sales), 1)
        sale = sales[0]
        self.assertEqual(f"{sale['total']:.2f}", "270.73")
        self.assertEqual((sale["amount_paid"], sale["change_amount"]), (300.0, 29.27))
        self.wd.wait_for(shows("receipt-change", "PHP 29.27"))
        lines = self.ok("get_sale_transaction", {"transactionId": sale["id"]})["lines"]
        self.assertEqual([(l["item_name"], l["unit_price"], l["quantity"]) for l in lines],
                         [("Coffee", 97.5, 2.0), ("Cookie", 33.33, 1.0)])
        self.assertEqual(self.ok("list_held_order_drafts"), [])

        # The drawer: the sale's cash (paid less change) and a float of 2,000.
        self.ok("create_cash_movement", {"input": {"movement_type": "pay_in", "amount": 2000, "reason": "float",
                                                   "notes": None}})
        for theme in ("light", "dark"):
            self.wd.execute("localStorage.setItem('korvane-theme', arguments[0]);", theme)
            self.open("/service-terminal/07-cash/02-count")
            self.wd.wait_for("return document.querySelector('[aria-label=\"Expected Cash\"]')?.innerText"
                             ".includes('PHP 2270.73') ?? false;")
            self.wd.wait_for("return !!document.querySelector('[data-testid=expected-cash-lines]');")
            self.wd.screenshot(f"cash-count-{theme}.png")
        self.wd.execute("localStorage.setItem('korvane-theme', 'light');")


if __name__ == "__main__":
    unittest.main()

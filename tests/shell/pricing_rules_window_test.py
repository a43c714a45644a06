#!/usr/bin/env python3
"""Discount and tax/fee rules made by the owner in the real window price the cashier's sale: the owner unlocks the
dashboard with the PIN, fills in the rule forms and presses their buttons, the cashier rings the sale up at the
service terminal, and the total on screen and the sale stored (read back through the window's own bridge) are the
centavos worked out by hand below.

Environment: see window_driver.py.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_driver import ELEMENT_KEY, OWNER_PIN, STORE, UI, WindowTestCase  # noqa: E402

ITEM = {
    "category": "Meals", "item_type": "retail", "sku": None, "barcode": None, "machine_part_id": None, "unit": "pcs",
    "allows_decimal": False, "stock_qty": 500, "reorder_level": 0, "cost_price": 0, "allergens": None,
    "details_json": None, "image_urls_json": None, "show_on_kiosk": True, "hide_when_out_of_stock": False,
    "is_active": True,
}
PRICES = {"Adobo Rice Bowl": 185.00, "Iced Tea": 45.00, "Turon": 33.33}

# Each case: the discount rule and the tax/fee rule as the owner types them (target None: no item is chosen),
# the cart (item, quantity) and the sale's amounts in centavos, worked out by hand.
CASES = [
    {
        "name": "percent item discount, percent overall tax",
        "discount": {"tab": "Item Discounts", "name": "Bowl Week", "target": "Adobo Rice Bowl",
                     "type": "Percentage (%)", "value": "10", "min_purchase": None},
        "charge": {"tab": "Overall", "name": "VAT", "type": "Tax", "target": None, "rate": "12", "fixed": "0"},
        "cart": [("Adobo Rice Bowl", 2)],
        # 2 x 185.00 = 370.00; 10% off: 37.00; 12% of 333.00: 39.96; 333.00 + 39.96 = 372.96
        "expected": {"subtotal": 37000, "discount_total": 3700, "tax_total": 3996, "fee_total": 0, "total": 37296},
    },
    {
        "name": "fixed cart promo over its minimum, overall fee with a rate and a fixed part",
        "discount": {"tab": "Cart Promos", "name": "Barkada Promo", "target": None,
                     "type": "Fixed (PHP)", "value": "50", "min_purchase": "300"},
        "charge": {"tab": "Overall", "name": "Service Charge", "type": "Fee", "target": None, "rate": "5",
                   "fixed": "10"},
        "cart": [("Adobo Rice Bowl", 1), ("Iced Tea", 3)],
        # 185.00 + 3 x 45.00 = 320.00 (at least 300.00); less 50.00: 270.00; 10.00 + 5% of 270.00 = 23.50
        "expected": {"subtotal": 32000, "discount_total": 5000, "tax_total": 0, "fee_total": 2350, "total": 29350},
    },
    {
        "name": "fixed item discount per unit, item tax with a fraction of a centavo",
        "discount": {"tab": "Item Discounts", "name": "Tea Time", "target": "Iced Tea",
                     "type": "Fixed (PHP)", "value": "12.50", "min_purchase": None},
        "charge": {"tab": "Item Level", "name": "Turon Tax", "type": "Tax", "target": "Turon", "rate": "12",
                   "fixed": "0"},
        "cart": [("Iced Tea", 3), ("Turon", 1)],
        # 3 x 45.00 + 33.33 = 168.33; 3 x 12.50 off: 37.50; 12% of 33.33 = 3.9996 (4.00);
        # 168.33 - 37.50 + 3.9996 = 134.8296 (134.83)
        "expected": {"subtotal": 16833, "discount_total": 3750, "tax_total": 400, "fee_total": 0, "total": 13483},
    },
]


def centavos(amount):
    return round(amount * 100)


def money(cents):
    return f"PHP {cents // 100}.{cents % 100:02d}"


# The first visible element of the given tag whose own text or accessible name is exactly the given text, inside
# the element matched by the scope selector (the document when none).
FIND_IN = """
const [scope, tag, text] = arguments;
const root = scope ? document.querySelector(scope) : document;
if (!root) return null;
return [...root.querySelectorAll(tag)].find((e) => (e.innerText.trim() === text
  || e.getAttribute('aria-label') === text) && e.getClientRects().length > 0) || null;
"""

OPTION_OF = "return [...arguments[0].options].find((o) => o.text.trim() === arguments[1]) || null;"

TOAST_SHOWN = """
return [...document.querySelectorAll('[data-sonner-toast]')].some((t) => t.innerText.includes(arguments[0]));
"""


@unittest.skipIf(UI == "placeholder", "the placeholder page has no dashboards")
class PricingRulesWindowTest(WindowTestCase):
    def element(self, tag, text, scope=None):
        return self.wd.wait_for(FIND_IN, 10, scope, tag, text)[ELEMENT_KEY]

    def press(self, text, scope=None):
        self.wd.click(self.element("button", text, scope))

    def fill(self, label, text):
        field = self.wd.find_by_label(label)
        self.wd.clear(field)
        self.wd.type(field, text)
        self.assertEqual(self.wd.property(field, "value"), text)

    def choose(self, label, option):
        """Picks the option of the select box labelled label."""
        box = {ELEMENT_KEY: self.wd.find_by_label(label)}
        self.wd.click(self.wd.execute(OPTION_OF, box, option)[ELEMENT_KEY])
        self.wd.wait_for("return arguments[0].selectedOptions[0].text.trim() === arguments[1];", 10, box, option)

    def choose_item(self, label, name):
        """Opens the searchable item list labelled label, types the name and picks its entry."""
        self.wd.click(self.wd.find_by_label(label))
        search = self.wd.find("[data-radix-popper-content-wrapper] input")
        self.wd.type(search, name)
        # An entry reads the item's name and its category.
        entry = self.element("[role=option]", f"{name} [{ITEM['category']}]", "[data-radix-popper-content-wrapper]")
        self.wd.click(entry)
        self.wd.wait_for("return !document.querySelector('[data-radix-popper-content-wrapper]');", 10)

    def wait_for_toast(self, text):
        self.wd.wait_for(TOAST_SHOWN, 20, text)

    def unlock_owner_dashboard(self):
        self.open("/login")
        self.wd.wait_for_text(STORE["storeName"])
        self.press("Owner Dashboard")
        self.wd.type(self.wd.find_by_label("Enter Owner PIN"), OWNER_PIN + "\ue007")
        self.wd.wait_for_path("/owner-dashboard")

    def open_from_sidebar(self, group, page, heading):
        if not self.wd.execute(FIND_IN, "aside", "a", page):
            self.press(group, "aside")
        self.wd.click(self.element("a", page, "aside"))
        self.wd.wait_for("return [...document.querySelectorAll('main h1')].some((h) => h.innerText === arguments[0]);",
                         20, heading)

    def create_discount(self, rule):
        self.open_from_sidebar("Catalog", "Discounts & Promos", "Discounts & Promos")
        self.press(rule["tab"])
        self.fill("Name", rule["name"])
        if rule["target"]:
            self.choose_item("Target Item", rule["target"])
        self.choose("Type", rule["type"])
        self.fill("Percent Value" if rule["type"].startswith("Percent") else "Fixed Value", rule["value"])
        if rule["min_purchase"] is not None:
            self.fill("Minimum Purchase (PHP)", rule["min_purchase"])
        self.press("Create Rule")
        self.wait_for_toast("Discount created.")

    def create_charge(self, rule):
        self.open_from_sidebar("Catalog", "Taxes & Fees", "Taxes & Fees")
        self.press(rule["tab"])
        self.fill("Name", rule["name"])
        self.choose("Type", rule["type"])
        if rule["target"]:
            self.choose_item("Target Item", rule["target"])
        self.fill("Rate Percent (%)", rule["rate"])
        self.fill("Fixed Amount (PHP)", rule["fixed"])
        self.press("Create Rule")
        self.wait_for_toast("Tax/Fee created.")

    def ring_up(self, cart, total_text):
        """Rings the cart up at the service terminal and takes the shown total in cash; answers the shown total."""
        self.open("/login")
        self.wd.wait_for_text(STORE["storeName"])
        self.press("Service Terminal")
        self.wd.wait_for_path("/service-terminal")
        for name, quantity in cart:
            self.press(f"Add to Cart: {name}")
            quantity_field = self.wd.find(f"input[aria-label='Quantity of {name}']")
            for _ in range(quantity - 1):
                self.press(f"Increase quantity of {name}")
            self.wd.wait_for("return arguments[0].value === arguments[1];", 10, {ELEMENT_KEY: quantity_field},
                             str(quantity))
        self.wd.wait_for("return document.querySelector('[data-testid=cart-total]')?.innerText === arguments[0];",
                         20, total_text)
        shown_total = self.wd.execute("return document.querySelector('[data-testid=cart-total]').innerText;")
        # The customer hands over exactly the amount on the screen.
        self.fill("Cash Received", shown_total.removeprefix("PHP "))
        self.wd.wait_for("return document.querySelector('[data-testid=change-due]')?.innerText === 'PHP 0.00';", 10)
        self.press("Complete Checkout")
        self.wd.wait_for_text("Sale Receipt")
        return shown_total

    def test_rules_made_on_the_screens_price_the_sale(self):
        self.open("/login")
        self.ok("register_store", STORE)
        for name, price in PRICES.items():
            self.ok("create_inventory_item", {"input": dict(ITEM, name=name, price=price)})

        for number, case in enumerate(CASES, 1):
            with self.subTest(case=case["name"]):
                # Each case starts from a catalog without rules.
                for rule in self.ok("list_catalog_discounts", {"includeInactive": True}):
                    self.ok("delete_catalog_discount", {"discountId": rule["id"]})
                for rule in self.ok("list_catalog_charges", {"includeInactive": True}):
                    self.ok("delete_catalog_charge", {"chargeId": rule["id"]})

                self.unlock_owner_dashboard()
                self.create_discount(case["discount"])
                self.create_charge(case["charge"])
                discounts = self.ok("list_catalog_discounts", {"includeInactive": True})
                charges = self.ok("list_catalog_charges", {"includeInactive": True})
                self.assertEqual([d["name"] for d in discounts], [case["discount"]["name"]])
                self.assertEqual([c["name"] for c in charges], [case["charge"]["name"]])

                expected = case["expected"]
                before = {s["id"] for s in self.ok("list_recent_sales", {"limit": 50})}
                self.assertEqual(self.ring_up(case["cart"], money(expected["total"])), money(expected["total"]))
                self.wd.screenshot(f"sale-{number}.png")

                sales = [s for s in self.ok("list_recent_sales", {"limit": 50}) if s["id"] not in before]
                self.assertEqual(len(sales), 1)
                sale = sales[0]
                self.assertEqual({key: centavos(sale[key]) for key in expected}, expected)
                self.assertEqual((centavos(sale["amount_paid"]), centavos(sale["change_amount"])),
                                 (expected["total"], 0))
                detail = self.ok("get_sale_transaction", {"transactionId": sale["id"]})
                self.assertEqual(sorted((line["item_name"], line["quantity"]) for line in detail["lines"]),
                                 sorted(case["cart"]))

if __name__ == "__main__":
    unittest.main(verbosity=2)

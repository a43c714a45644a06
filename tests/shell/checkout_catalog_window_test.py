#!/usr/bin/env python3
"""Sales rung up from the checkout catalog in the real window, which asks the back end for each page: a category
chip, "Show more" for the next page, a search by SKU and by barcode, and a kiosk order handed over into the cart.
The cart's taxed total is what the sale stores, read back through the window's own bridge. Screenshots of the
catalog (chips, cards, "Show more", an empty search) in light and dark.

Environment: see window_driver.py.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_driver import ELEMENT_KEY, STORE, UI, WindowTestCase  # noqa: E402

BASE = {
    "category": "Bread", "item_type": "retail", "sku": None, "barcode": None, "machine_part_id": None,
    "unit": "pcs", "allows_decimal": False, "stock_qty": 50, "reorder_level": 0, "cost_price": 0,
    "allergens": None, "details_json": None, "image_urls_json": None, "show_on_kiosk": True,
    "hide_when_out_of_stock": False, "is_active": True,
}
BREADS = 65  # one page of cards (60) and five more
VAT = {
    "id": None, "name": "VAT", "charge_type": "tax", "scope": "overall", "target_item_id": None,
    "rate_percent": 12, "fixed_amount": 0, "is_active": True, "sort_order": 0, "notes": None,
}

CARDS = ("return document.querySelectorAll('ul[aria-label=Items] button[aria-label^=\"Add to Cart: \"]').length"
         " === arguments[0];")
CHIPS = "return [...document.querySelectorAll('[aria-label=Categories] button')].map((b) => b.innerText.trim());"
SHOWS = "return document.querySelector(`[data-testid=${arguments[0]}]`)?.innerText === arguments[1];"
EMPTY = """
const box = arguments[0];
Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(box, '');
box.dispatchEvent(new Event('input', {bubbles: true}));
"""
CARD = "return document.querySelector(`button[aria-label=\"Add to Cart: ${arguments[0]}\"]`);"


def box_ref(element):
    return {ELEMENT_KEY: element}


@unittest.skipIf(UI == "placeholder", "the placeholder page has no checkout")
class CheckoutCatalogWindowTest(WindowTestCase):
    def card(self, name):
        return self.wd.wait_for(CARD, 20, name)[ELEMENT_KEY]

    def cards(self, count):
        self.wd.wait_for(CARDS, 20, count)

    def search(self, text):
        """Empties the search field as the page sees it, then types text key by key."""
        box = self.wd.find('input[aria-label="Search catalog"]')
        self.wd.execute(EMPTY, box_ref(box))
        if text:
            self.wd.type(box, text)

    def chip(self, name):
        self.wd.click(self.wd.find_by_text("button", name))
        self.wd.wait_for("return [...document.querySelectorAll('[aria-label=Categories] button')]"
                         ".some((b) => b.innerText.trim() === arguments[0] && b.getAttribute('aria-pressed') === 'true');",
                         10, name)

    def test_sales_from_the_paged_catalog_and_a_kiosk_order(self):
        self.open("/login")
        self.ok("register_store", STORE)
        items = {}
        for i in range(1, BREADS + 1):
            name = f"Bread {i:02d}"
            items[name] = self.ok("create_inventory_item", {"input": dict(BASE, name=name, price=10 + i)})["id"]
        items["Ube Cake"] = self.ok("create_inventory_item", {"input": dict(
            BASE, name="Ube Cake", category="Cakes", sku="UBE-250", price=250)})["id"]
        items["Calamansi Juice"] = self.ok("create_inventory_item", {"input": dict(
            BASE, name="Calamansi Juice", category="Drinks", barcode="4801234567", price=45)})["id"]
        self.ok("create_inventory_item", {"input": dict(BASE, name="Extra Ube", category="Add-ons",
                                                         item_type="addon", price=20)})
        self.ok("save_catalog_charge", {"input": VAT})

        for theme in ("light", "dark"):
            self.wd.execute("localStorage.setItem('korvane-theme', arguments[0]);", theme)
            self.open("/service-terminal")
            self.card("Bread 01")
            # The chips come from the back end: the sellable items' categories in the catalog's order.
            self.assertEqual(self.wd.execute(CHIPS), ["ALL", "Bread", "Cakes", "Drinks"])
            self.cards(60)
            self.wd.wait_for_text("Show 7 more (7 not shown)")
            self.chip("Bread")
            self.wd.wait_for_text("Show 5 more (5 not shown)")
            self.cards(60)
            self.wd.screenshot(f"checkout-catalog-{theme}.png")
            self.wd.execute("document.querySelector('ul[aria-label=Items] li:last-child').scrollIntoView();")
            self.wd.screenshot(f"checkout-catalog-show-more-{theme}.png")
            self.search("no such bread")
            self.wd.wait_for_text("No items match this search.")
            self.wd.screenshot(f"checkout-catalog-empty-search-{theme}.png")
        self.wd.execute("localStorage.setItem('korvane-theme', 'light');")

        # One sale: the sixty-fifth bread from the next page, then a cake by its SKU and a juice by its barcode.
        self.search("")
        self.cards(60)
        self.wd.click(self.wd.find_by_text("button", "Show 5 more (5 not shown)"))
        self.cards(BREADS)
        self.wd.click(self.card("Bread 65"))
        self.shown("cart-total", "PHP 84.00")  # 75.00 and 12 % VAT
        self.chip("ALL")
        self.search("ube-25")
        self.cards(1)
        self.wd.click(self.card("Ube Cake"))
        self.search("4801234")
        self.cards(1)
        self.wd.click(self.card("Calamansi Juice"))
        # 75 + 250 + 45 = 370.00, with 44.40 VAT.
        self.shown("cart-total", "PHP 414.40")
        self.assertEqual(self.wd.field_value_becomes("Cash Received", "414.40"), "414.40")
        self.wd.click(self.wd.find_by_text("button", "Complete Checkout"))
        self.wd.wait_for_text("Sale Receipt")
        sale = self.ok("list_recent_sales", {"limit": 5})[0]
        self.assertEqual((sale["total"], round(sale["tax_total"], 9), sale["amount_paid"], sale["change_amount"]),
                         (414.4, 44.4, 414.4, 0.0))
        detail = self.ok("get_sale_transaction", {"transactionId": sale["id"]})
        self.assertEqual(sorted((line["item_name"], line["quantity"]) for line in detail["lines"]),
                         [("Bread 65", 1), ("Calamansi Juice", 1), ("Ube Cake", 1)])

        # A kiosk order handed over: its items are asked for by id, none of them on the catalog's page.
        self.ok("update_kiosk_settings", {"enabled": True, "showOnLogin": False, "pin": ""})
        session = self.ok("get_next_kiosk_session_id")
        order = self.ok("create_kiosk_order", {"request": {
            "session_id": session, "source": "secure-kiosk", "notes": None,
            "lines": [{"item_id": items["Ube Cake"], "quantity": 2, "modifiers_json": None},
                      {"item_id": items["Bread 65"], "quantity": 1, "modifiers_json": None},
                      {"item_id": items["Calamansi Juice"], "quantity": 1, "modifiers_json": None}]}})
        self.open(f"/service-terminal?kioskOrderId={order['id']}&kioskLoadToken={order['id']}-catalog")
        self.wd.wait_for_text(f"Serving queue {order['queue_number']}")
        # 500 + 75 + 45 = 620.00, with 74.40 VAT.
        self.shown("cart-total", "PHP 694.40")
        self.assertEqual(self.wd.field_value_becomes("Cash Received", "694.40"), "694.40")
        self.wd.click(self.wd.find_by_text("button", "Complete Checkout"))
        self.wd.wait_for_text("Sale Receipt")
        sales = self.ok("list_recent_sales", {"limit": 5})
        self.assertEqual(len(sales), 2)
        self.assertEqual((sales[0]["total"], round(sales[0]["tax_total"], 9)), (694.4, 74.4))
        served = self.ok("get_kiosk_order", {"orderId": order["id"]})
        self.assertEqual((served["status"], served["transaction_id"]), ("served", sales[0]["id"]))

    def shown(self, test_id, text):
        self.wd.wait_for(SHOWS, 20, test_id, text)


if __name__ == "__main__":
    unittest.main(verbosity=2)

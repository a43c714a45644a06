#!/usr/bin/env python3
"""One sale in the real window, through its own bridge: the total the screen asks for is what the sale stores,
and "Print Receipt" saves a scannable receipt image into the downloads folder, never over an earlier one. A
second program whose downloads folder cannot be made tells the user in the window."""
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_driver import UI, WindowTestCase  # noqa: E402

ITEM = {
    "name": "Ube Cake", "category": "Cakes", "item_type": "retail", "sku": None, "barcode": None,
    "machine_part_id": None, "unit": "pcs", "allows_decimal": False, "stock_qty": 50, "reorder_level": 0,
    "cost_price": 0, "price": 250, "allergens": None, "details_json": None, "image_urls_json": None,
    "show_on_kiosk": True, "hide_when_out_of_stock": False, "is_active": True,
}
VAT = {
    "id": None, "name": "VAT", "charge_type": "tax", "scope": "overall", "target_item_id": None,
    "rate_percent": 12, "fixed_amount": 0, "is_active": True, "sort_order": 0, "notes": None,
}


def scan(path):
    run = subprocess.run(["zbarimg", "--quiet", "--raw", "-Sdisable", "-Sqrcode.enable", path],
                         capture_output=True, text=True, timeout=60)
    return run.stdout.strip()


def wait_for_files(folder, count, timeout=30):
    end = time.time() + timeout
    names = []
    while time.time() < end:
        names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        if len(names) >= count:
            return names
        time.sleep(0.2)
    raise AssertionError(f"expected {count} files in {folder}, found {names}")


@unittest.skipIf(UI == "placeholder", "the placeholder page has no checkout")
class CheckoutWindowTest(WindowTestCase):
    @classmethod
    def prepare_environment(cls):
        cls.downloads = os.path.join(cls.env["HOME"], "Receipts")
        with open(os.path.join(cls.env["XDG_CONFIG_HOME"], "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOWNLOAD_DIR="$HOME/Receipts"\n')

    def test_sale_and_its_receipt_image(self):
        self.open("/service-terminal")
        self.assertTrue(self.bridge("create_inventory_item", {"input": ITEM})["ok"])
        self.assertTrue(self.bridge("save_catalog_charge", {"input": VAT})["ok"])
        self.open("/service-terminal")
        self.wd.click(self.wd.find('button[aria-label="Add to Cart: Ube Cake"]'))
        # The screen asks for the taxed total, so the sale is accepted as the cashier sees it.
        self.wd.wait_for("return document.querySelector('[data-testid=cart-total]')?.innerText === 'PHP 280.00';")
        self.assertEqual(self.wd.field_value_becomes("Cash Received", "280.00"), "280.00")
        amount = self.wd.find_by_label("Cash Received")
        self.wd.clear(amount)
        self.wd.type(amount, "300")
        self.wd.wait_for("return document.querySelector('[data-testid=change-due]')?.innerText === 'PHP 20.00';")
        self.wd.screenshot("checkout.png")
        self.wd.click(self.wd.find_by_text("button", "Complete Checkout"))
        self.wd.wait_for_text("Sale Receipt")

        sales = self.bridge("list_recent_sales", {"limit": 5})["value"]
        self.assertEqual(len(sales), 1)
        sale = sales[0]
        self.assertEqual((sale["total"], sale["tax_total"], sale["amount_paid"], sale["change_amount"]),
                         (280.0, 30.0, 300.0, 20.0))
        self.wd.wait_for("return document.querySelector('[data-testid=receipt-change]')?.innerText === 'PHP 20.00';")
        self.wd.screenshot("sale-receipt.png")

        reference = sale["reference"]
        self.wd.click(self.wd.find_by_text("button", "Print Receipt"))
        wait_for_files(self.downloads, 1)
        self.wd.click(self.wd.find_by_text("button", "Print Receipt"))
        names = wait_for_files(self.downloads, 2)
        self.assertEqual(names, sorted([f"{reference}.png", f"{reference} (2).png"]))
        for name in names:
            path = os.path.join(self.downloads, name)
            # The file is complete once WebKit has moved it into place.
            end = time.time() + 15
            while time.time() < end and not open(path, "rb").read().endswith(b"IEND\xaeB`\x82"):
                time.sleep(0.2)
            with open(path, "rb") as f:
                self.assertTrue(f.read(8).startswith(b"\x89PNG"))
            self.assertEqual(scan(path), reference)


@unittest.skipIf(UI == "placeholder", "the placeholder page has no toasts")
class DownloadFailureWindowTest(WindowTestCase):
    @classmethod
    def prepare_environment(cls):
        blocker = os.path.join(cls.env["HOME"], "not-a-folder")
        open(blocker, "w").close()
        with open(os.path.join(cls.env["XDG_CONFIG_HOME"], "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOWNLOAD_DIR="$HOME/not-a-folder/Receipts"\n')

    def test_a_failed_save_is_told_in_the_window(self):
        self.open("/service-terminal")
        # The toast area is mounted (it listens for the window's report) once the screen is shown.
        self.wd.wait_for_text("Checkout (POS)")
        self.wd.wait_for("return !!document.querySelector('section[aria-label^=\"Notifications\"]');")
        self.wd.execute("""
const a = document.createElement('a');
a.href = URL.createObjectURL(new Blob(['x'], {type: 'image/png'}));
a.download = 'TXN-1.png';
document.body.appendChild(a);
a.click();
a.remove();
""")
        self.wd.wait_for_text("Could not save TXN-1.png: the folder ")
        self.wd.wait_for_text("(Not a directory).")

    def test_amounts_of_no_shop_size_are_refused_by_the_windows_bridge(self):
        self.open("/service-terminal")
        sales = len(self.ok("list_recent_sales", {"limit": 100}))
        movements = len(self.ok("list_cash_movements", {"limit": 100}))
        item = self.ok("create_inventory_item", {"input": dict(ITEM, name="Bounded Cake")})
        cases = [
            ("create_inventory_item", {"input": dict(ITEM, name="Gold Cake", price=1e20)},
             "Price and cost must be less than 1,000,000,000."),
            ("process_checkout", {"request": {"payment_method_code": "cash", "amount_paid": 1e20,
                                              "lines": [{"item_id": item["id"], "quantity": 1, "modifiers_json": None}]}},
             "Amount paid must be less than 1,000,000,000."),
            ("create_cash_movement", {"input": {"movement_type": "pay_in", "amount": 1e12, "reason": "float",
                                                  "notes": None}},
             "Amount must be less than 1,000,000,000."),
        ]
        for cmd, args, error in cases:
            with self.subTest(cmd=cmd):
                self.assertEqual(self.bridge(cmd, args), {"ok": False, "error": error})
        self.assertEqual(len(self.ok("list_recent_sales", {"limit": 100})), sales)
        self.assertEqual(len(self.ok("list_cash_movements", {"limit": 100})), movements)


if __name__ == "__main__":
    unittest.main(verbosity=2)

// The owner's inventory and catalog screens against the real back end; each flow checks the stored data.
import { readFileSync } from "node:fs";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { settled, useBrowser, type Harness, type Session } from "./support";

const openSession = useBrowser();
const OWNER = "/owner-dashboard";

interface Item {
  id: number;
  name: string;
  category: string;
  stock_qty: number;
  price: number;
  cost_price: number;
  reorder_level: number;
  is_active: boolean;
  image_urls_json: string | null;
  item_type: string;
  show_on_kiosk: boolean;
}

interface CatalogGroup {
  id: number;
  item_ids: number[];
}

const ITEM_DEFAULTS = {
  category: "General",
  item_type: "retail",
  sku: null as string | null,
  barcode: null as string | null,
  machine_part_id: null,
  unit: "pcs",
  allows_decimal: false,
  stock_qty: 0,
  reorder_level: 0,
  cost_price: 0,
  price: 0,
  allergens: null,
  details_json: null,
  image_urls_json: null,
  show_on_kiosk: true,
  hide_when_out_of_stock: false,
  is_active: true,
};

async function createItem(harness: Harness, input: Partial<typeof ITEM_DEFAULTS> & { name: string }): Promise<Item> {
  return harness.call<Item>("create_inventory_item", { input: { ...ITEM_DEFAULTS, ...input } });
}

async function storedItem(harness: Harness, id: number): Promise<Item | undefined> {
  const items = await harness.call<Item[]>("list_inventory_items", { search: "", includeInactive: true });
  return items.find((item) => item.id === id);
}

async function sell(harness: Harness, lines: Array<{ item_id: number; quantity: number; modifiers_json?: string | null }>) {
  return harness.call<{ transaction: Record<string, number>; lines: Array<Record<string, number>> }>("process_checkout", {
    request: { payment_method_code: "cash", amount_paid: 100000, lines },
  });
}

async function open(page: Page, harness: Harness, path: string) {
  await page.goto(`${harness.url}${OWNER}/${path}`);
  await settled(page);
}

async function toast(page: Page, text: string) {
  await page.locator("[data-sonner-toast]", { hasText: text }).first().waitFor();
}

/** Chooses an entry of a searchable select by typing into its search box. */
async function choose(page: Page, trigger: Locator, search: string, option: string | RegExp) {
  await trigger.click();
  await page.keyboard.type(search);
  await page.getByRole("option", { name: option }).first().click();
}

let s: Session;
afterEach(async () => {
  await s?.close();
});
beforeEach(async () => {
  s = await openSession();
});

describe("catalog records", () => {
  it.each<[string, string | null, string, string, string[]]>([
    ["04-catalog/01-categories", null, "Create Category", "save_catalog_category", ["Category name is required."]],
    ["04-catalog/02-modifiers", null, "Create Modifier", "save_catalog_modifier", ["Modifier name is required.", "Modifier option name is required."]],
    ["04-catalog/03-discounts", null, "Create Rule", "save_catalog_discount", ["Discount name is required."]],
    ["04-catalog/04-taxes", null, "Create Rule", "save_catalog_charge", ["Tax/Fee name is required."]],
    ["03-inventory/04-suppliers", "Add Supplier", "Save Supplier", "create_supplier", ["Supplier name is required."]],
  ])("%s marks an empty name at its field and sends nothing", async (path, opener, save, command, messages) => {
    const { page, harness } = s;
    await open(page, harness, path);
    if (opener) await page.getByRole("button", { name: opener }).click();
    await page.getByRole("button", { name: save, exact: true }).click();
    for (const message of messages) await page.getByText(message).waitFor();
    expect(harness.calls.filter((c) => c.cmd === command)).toHaveLength(0);
  });
});

describe("item library", () => {
  it("marks an empty name at its field, and names the item that already has a SKU", async () => {
    const { page, harness } = s;
    await createItem(harness, { name: "Fresh Milk 1L", sku: "MILK-1" });
    await open(page, harness, "03-inventory/01-items");
    await page.getByRole("button", { name: "Add New Item" }).click();
    const dialog = page.getByRole("dialog", { name: "Create Inventory Item" });
    await dialog.getByLabel("Selling Price").fill("1-2");
    await dialog.getByRole("button", { name: "Create Item" }).click();
    // Every failing field is marked on the first press, the name among them.
    await dialog.getByText("Item name is required.").waitFor();
    await dialog.getByText("Enter a number.").waitFor();
    expect(await dialog.getByLabel("Item Name").getAttribute("aria-invalid")).toBe("true");
    await dialog.getByLabel("Item Name").fill("Milk Tea");
    await dialog.getByLabel("Selling Price").fill("95");
    await dialog.getByLabel("SKU").fill(" MILK-1 ");
    await dialog.getByRole("button", { name: "Create Item" }).click();
    // The back end's sentence as it is, and at the SKU box the item that holds the SKU.
    await toast(page, "SKU already exists.");
    await dialog.getByText("SKU already exists. It belongs to Fresh Milk 1L.").waitFor();
    expect(await dialog.getByLabel("SKU").getAttribute("aria-invalid")).toBe("true");
    expect(await harness.call<Item[]>("list_inventory_items", { search: "", includeInactive: true })).toHaveLength(1);
  });

  it("creates, edits after a sale without undoing it, archives, restores and deletes an item", async () => {
    const { page, harness } = s;
    await open(page, harness, "03-inventory/01-items");
    await page.getByRole("button", { name: "Add New Item" }).click();
    const dialog = page.getByRole("dialog", { name: "Create Inventory Item" });
    await dialog.getByLabel("Item Name").fill("Fresh Milk 1L");
    await dialog.getByLabel("Custom inventory category").fill("Dairy");
    await dialog.getByLabel("SKU").fill("  MILK-1 ");
    await dialog.getByLabel("Stock Quantity").fill("10");
    await dialog.getByLabel("Reorder Level").fill("2");
    await dialog.getByLabel("Cost Price").fill("60");
    // A scanner ends its scan with Enter: it must not submit the dialog.
    await dialog.getByLabel("Barcode").fill("4800016644290");
    await dialog.getByLabel("Barcode").press("Enter");
    // Text that is not a number is refused at the field, never stored as 0 or 2.
    await dialog.getByLabel("Selling Price").fill("1-2");
    await dialog.getByRole("button", { name: "Create Item" }).click();
    await dialog.getByText("Enter a number.").waitFor();
    expect(await harness.call<Item[]>("list_inventory_items", { search: "", includeInactive: true })).toEqual([]);
    await dialog.getByLabel("Selling Price").fill("85.50");
    await dialog.getByRole("button", { name: "Create Item" }).dblclick();
    await toast(page, "Item added.");
    await dialog.waitFor({ state: "detached" });
    const created = await harness.call<Item[]>("list_inventory_items", { search: "", includeInactive: true });
    expect(created).toHaveLength(1);
    expect(created[0]).toMatchObject({ name: "Fresh Milk 1L", category: "Dairy", stock_qty: 10, price: 85.5, reorder_level: 2 });
    expect(created[0]).toMatchObject({ sku: "MILK-1", barcode: "4800016644290" });
    const id = created[0].id;

    // The dialog is opened, then 3 are sold at the counter; a price-only edit must keep the 7 left.
    const row = page.getByRole("row", { name: /Fresh Milk 1L/ });
    await row.getByRole("button", { name: "Edit" }).click();
    const edit = page.getByRole("dialog", { name: "Edit Inventory Item" });
    await edit.getByLabel("Selling Price").fill("90");
    await sell(harness, [{ item_id: id, quantity: 3 }]);
    await edit.getByRole("button", { name: "Save Changes" }).click();
    await toast(page, "Item updated.");
    expect(await storedItem(harness, id)).toMatchObject({ price: 90, stock_qty: 7 });

    // A stock figure typed by the owner is written as typed.
    await row.getByRole("button", { name: "Edit" }).click();
    await edit.getByLabel("Stock Quantity").fill("12");
    await edit.getByRole("button", { name: "Save Changes" }).click();
    await toast(page, "Item updated.");
    expect((await storedItem(harness, id))?.stock_qty).toBe(12);

    await row.getByRole("button", { name: "Archive" }).click();
    await toast(page, "Item archived.");
    expect((await storedItem(harness, id))?.is_active).toBe(false);
    await row.getByText("Archived").waitFor();
    await row.getByRole("button", { name: "Restore" }).click();
    await toast(page, "Item restored.");
    expect((await storedItem(harness, id))?.is_active).toBe(true);

    // An item with sales history cannot be deleted; a fresh one can.
    await row.getByRole("button", { name: "Delete" }).click();
    await page.getByRole("button", { name: "Delete Item" }).click();
    await toast(page, "Cannot delete 'Fresh Milk 1L'.");
    await page.getByRole("button", { name: "Cancel" }).click();
    const spare = await createItem(harness, { name: "Spare Cup" });
    await page.getByRole("button", { name: "Refresh" }).click();
    await page.getByRole("row", { name: /Spare Cup/ }).getByRole("button", { name: "Delete" }).click();
    await page.getByRole("button", { name: "Delete Item" }).click();
    await toast(page, "Item deleted.");
    expect(await storedItem(harness, spare.id)).toBeUndefined();

    // The four links stay inside the program.
    await page.getByRole("main").getByRole("link", { name: "Low Stock Alerts" }).click();
    await page.waitForURL(`${harness.url}${OWNER}/03-inventory/05-alerts`);
  });

  it("scales a large picture down to 1600 px before storing it and keeps a small one as it is", async () => {
    const { page, harness } = s;
    await open(page, harness, "03-inventory/01-items");
    const photo = async (width: number, height: number) =>
      Buffer.from(
        await page.evaluate(
          async ([w, h]) => {
            const canvas = document.createElement("canvas");
            canvas.width = w;
            canvas.height = h;
            const context = canvas.getContext("2d")!;
            const gradient = context.createLinearGradient(0, 0, w, h);
            gradient.addColorStop(0, "#c0392b");
            gradient.addColorStop(1, "#2980b9");
            context.fillStyle = gradient;
            context.fillRect(0, 0, w, h);
            const blob = await new Promise<Blob>((done) => canvas.toBlob((b) => done(b!), "image/jpeg", 0.92));
            return Array.from(new Uint8Array(await blob.arrayBuffer()));
          },
          [width, height],
        ),
      );
    const big = await photo(4032, 3024);
    const small = await photo(800, 600);
    await page.getByRole("button", { name: "Add New Item" }).click();
    const dialog = page.getByRole("dialog", { name: "Create Inventory Item" });
    await dialog.getByLabel("Item Name").fill("Pandesal");
    await dialog.locator('input[type="file"]').setInputFiles([
      { name: "big.jpg", mimeType: "image/jpeg", buffer: big },
      { name: "small.jpg", mimeType: "image/jpeg", buffer: small },
    ]);
    await dialog.getByText("2/5").waitFor();
    await dialog.getByRole("button", { name: "Create Item" }).click();
    await toast(page, "Item added.");
    // The lists name the stored pictures by address; a backup carries them as the data URLs that were stored.
    const [item] = await harness.call<Item[]>("list_inventory_items", { search: "", includeInactive: true });
    const addresses = JSON.parse(item.image_urls_json ?? "[]") as string[];
    expect(addresses.map((a) => a.startsWith("/pictures/"))).toEqual([true, true]);
    const backup = await harness.call<{ file_path: string }>("create_system_backup", { secure: false });
    const exported = JSON.parse(readFileSync(backup.file_path, "utf8")) as { tables: { inventory_items: Item[] } };
    const pictures = JSON.parse(exported.tables.inventory_items[0].image_urls_json ?? "[]") as string[];
    expect(pictures).toHaveLength(2);
    const sizes = await page.evaluate(async (urls) => {
      const size = (url: string) =>
        new Promise<[number, number]>((done) => {
          const image = new Image();
          image.onload = () => done([image.naturalWidth, image.naturalHeight]);
          image.src = url;
        });
      return Promise.all(urls.map(size));
    }, pictures);
    expect(sizes).toEqual([
      [1600, 1200],
      [800, 600],
    ]);
    expect(pictures[0].startsWith("data:image/jpeg;base64,")).toBe(true);
    expect(pictures[1]).toBe(`data:image/jpeg;base64,${small.toString("base64")}`);
  });

  it("asks the back end for the page it shows: paging, sorting and search", async () => {
    const { page, harness } = s;
    for (let i = 1; i <= 30; i += 1) {
      const n = String(i).padStart(2, "0");
      await createItem(harness, { name: `Bulk ${n}`, sku: `BLK-${n}`, stock_qty: 100 - i, is_active: i !== 30 });
    }
    await open(page, harness, "03-inventory/01-items");
    const names = () => page.locator("tbody tr td:first-child .font-medium").allInnerTexts();
    const footer = page.getByText("Page 1 / 2");
    await footer.waitFor();
    await page.getByText("30 items").waitFor();
    expect(await names()).toHaveLength(25);
    expect((await names())[0]).toBe("Bulk 01");
    // Only pages travel: no load of the whole list.
    expect(harness.calls.filter((call) => call.cmd === "list_inventory_items")).toEqual([]);
    const pageCalls = harness.calls.filter((call) => call.cmd === "page_inventory_items");
    expect(pageCalls.length).toBeGreaterThan(0);
    expect(pageCalls.every((call) => call.args.limit === 25)).toBe(true);

    await page.getByRole("button", { name: "Next" }).click();
    await page.getByText("Page 2 / 2").waitFor();
    await page.getByRole("row", { name: /Bulk 30/ }).getByText("Archived").waitFor();
    expect(await names()).toEqual(["Bulk 26", "Bulk 27", "Bulk 28", "Bulk 29", "Bulk 30"]);

    // A sort applies to the whole list, not only the page shown.
    await page.getByRole("button", { name: "Stock", exact: true }).click();
    await page.getByRole("row").nth(1).filter({ hasText: "Bulk 05" }).waitFor();
    expect(await names()).toEqual(["Bulk 05", "Bulk 04", "Bulk 03", "Bulk 02", "Bulk 01"]);
    await page.getByRole("button", { name: "Prev", exact: true }).click();
    await page.getByRole("row").nth(1).filter({ hasText: "Bulk 30" }).waitFor();

    // The search goes back to page 1 and finds by name or SKU, as the back end's search does.
    const search = page.getByLabel("Search inventory items");
    await search.fill("blk-07");
    await page.getByText("1 item", { exact: true }).waitFor();
    expect(await names()).toEqual(["Bulk 07"]);
    await search.fill("bulk 1_");
    await page.getByText("10 items").waitFor();
    await search.fill("no such item");
    await page.getByText("No items found.").waitFor();
    await search.fill("");
    await page.getByText("30 items").waitFor();

    // A delete that empties the last page steps back to the page before it.
    await page.getByRole("button", { name: "Next" }).click();
    await page.getByText("Page 2 / 2").waitFor();
    const lastFive = await names();
    for (const name of lastFive) {
      await page.getByRole("row", { name: new RegExp(name) }).getByRole("button", { name: "Delete" }).click();
      await page.getByRole("button", { name: "Delete Item" }).click();
      await toast(page, "Item deleted.");
      await page.getByRole("row", { name: new RegExp(name) }).waitFor({ state: "detached" });
    }
    await page.getByText("Page 1 / 1").waitFor();
    await page.getByText("25 items").waitFor();
    expect(await names()).toHaveLength(25);
  });

  it("a file dropped beside the drop zone does not take the window away", async () => {
    const { page, harness } = s;
    await open(page, harness, "03-inventory/01-items");
    const before = page.url();
    const prevented = await page.evaluate(() => {
      const transfer = new DataTransfer();
      transfer.items.add(new File(["x"], "stray.png", { type: "image/png" }));
      const over = new DragEvent("dragover", { dataTransfer: transfer, bubbles: true, cancelable: true });
      const drop = new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true });
      document.body.dispatchEvent(over);
      document.body.dispatchEvent(drop);
      return [over.defaultPrevented, drop.defaultPrevented];
    });
    expect(prevented).toEqual([true, true]);
    expect(page.url()).toBe(before);
  });
});

describe("stock counting and alerts", () => {
  it("refuses text that is not a number, saves a count, and lists the items at or below reorder level", async () => {
    const { page, harness } = s;
    const rice = await createItem(harness, { name: "Rice 5kg", stock_qty: 20, reorder_level: 5 });
    await createItem(harness, { name: "Sugar 1kg", stock_qty: 0, reorder_level: 0 });
    await open(page, harness, "03-inventory/02-counts");
    const box = page.getByLabel("New count of Rice 5kg");
    const row = page.getByRole("row", { name: /Rice 5kg/ });
    // Untouched: nothing is sent.
    await row.getByRole("button", { name: "Save Count" }).click();
    for (const text of ["1,250", "12,50", "1O", "-1"]) {
      await box.fill(text);
      await row.getByRole("button", { name: "Save Count" }).click();
      await toast(page, "Invalid count value.");
    }
    expect(harness.calls.some((call) => call.cmd === "set_inventory_stock")).toBe(false);
    expect((await storedItem(harness, rice.id))?.stock_qty).toBe(20);
    await box.fill("4");
    await row.getByRole("button", { name: "Save Count" }).dblclick();
    await toast(page, "Stock updated for Rice 5kg.");
    expect(harness.calls.filter((call) => call.cmd === "set_inventory_stock")).toHaveLength(1);
    expect((await storedItem(harness, rice.id))?.stock_qty).toBe(4);
    const movements = await harness.call<Array<{ movement_type: string; quantity: number; note: string }>>(
      "list_inventory_movements",
      { itemId: rice.id },
    );
    expect(movements[0]).toMatchObject({ movement_type: "stock_count", quantity: -16, note: "Manual stock count" });

    await page.getByRole("link", { name: "Low Stock Alerts" }).click();
    await page.getByRole("row", { name: /Rice 5kg/ }).getByText("Reorder Needed").waitFor();
    expect(await page.getByRole("row", { name: /Sugar 1kg/ }).count()).toBe(0);
  });
});

describe("suppliers and purchase orders", () => {
  it("saves a supplier and receives one purchase order with removable draft lines", async () => {
    const { page, harness } = s;
    const flour = await createItem(harness, { name: "Flour 25kg", stock_qty: 2, cost_price: 900 });
    const oil = await createItem(harness, { name: "Cooking Oil", stock_qty: 1, cost_price: 120, allows_decimal: true });
    await open(page, harness, "03-inventory/04-suppliers");
    await page.getByRole("button", { name: "Add Supplier" }).click();
    const dialog = page.getByRole("dialog", { name: "Add Supplier" });
    await dialog.getByPlaceholder("Supplier Name").fill("Northmill Trading");
    await dialog.getByPlaceholder("Contact Person").fill("  Ramon Cruz ");
    await dialog.getByRole("button", { name: "Save Supplier" }).click();
    await toast(page, "Supplier saved.");
    const [supplier] = await harness.call<Array<{ id: number; name: string; contact_person: string }>>("list_suppliers", {
      search: "",
    });
    expect(supplier).toMatchObject({ name: "Northmill Trading", contact_person: "Ramon Cruz" });

    await page.goto(`${harness.url}${OWNER}/03-inventory/03-purchase-orders`);
    await settled(page);
    await choose(page, page.getByLabel("Supplier"), "North", "Northmill Trading");
    await choose(page, page.getByLabel("Item", { exact: true }), "Flour", /Flour 25kg/);
    expect(await page.getByLabel("Purchase unit cost").inputValue()).toBe("900");
    // The picker names the chosen item, and still does after a line is added (the item stays chosen).
    const picker = page.getByLabel("Item", { exact: true });
    expect(await picker.innerText()).toBe("Flour 25kg [General]");
    const quantity = page.getByLabel("Purchase quantity");
    // A fraction of a whole-unit item, and text that is not a number, are refused before they join the draft.
    for (const text of ["1.5", "1,250", ""]) {
      await quantity.fill(text);
      await page.getByRole("button", { name: "Add" }).click();
      await toast(page, "Invalid quantity or unit cost.");
      expect(await quantity.getAttribute("aria-invalid")).toBe("true");
    }
    await quantity.fill("3");
    await page.getByRole("button", { name: "Add" }).click();
    expect(await picker.innerText()).toBe("Flour 25kg [General]");
    await quantity.fill("5");
    await page.getByRole("button", { name: "Add" }).click();
    await choose(page, page.getByLabel("Item", { exact: true }), "Oil", /Cooking Oil/);
    await quantity.fill("1.5");
    await page.getByLabel("Purchase unit cost").fill("100");
    await page.getByRole("button", { name: "Add" }).click();
    // The second flour line was a mistake: it can be removed alone.
    await page.getByRole("button", { name: "Remove line Flour 25kg" }).nth(1).click();
    await page.getByText("Draft Total: PHP 2850.00").waitFor();
    await page.getByRole("button", { name: "Mark as Received" }).dblclick();
    await toast(page, "Purchase order received and stock updated.");
    await page.getByText("No lines added.").waitFor();

    const orders = await harness.call<Array<{ supplier_name: string; total_cost: number; status: string }>>(
      "list_purchase_orders",
      { limit: 30 },
    );
    expect(orders).toHaveLength(1);
    expect(orders[0]).toMatchObject({ supplier_name: "Northmill Trading", total_cost: 2850, status: "received" });
    expect((await storedItem(harness, flour.id))?.stock_qty).toBe(5);
    expect((await storedItem(harness, oil.id))?.stock_qty).toBe(2.5);
    await page.getByRole("row", { name: /Northmill Trading/ }).waitFor();
  });
});

describe("categories", () => {
  it("creates a category and offers it in the item form", async () => {
    const { page, harness } = s;
    await open(page, harness, "04-catalog/01-categories");
    await page.getByLabel("Name").fill("Pastries");
    await page.getByLabel("Description").fill("  ");
    await page.getByLabel("Sort Order").fill("abc");
    await page.getByRole("button", { name: "Create Category" }).click();
    await page.getByText("Enter a number.").waitFor();
    await page.getByLabel("Sort Order").fill("-3");
    await page.getByRole("button", { name: "Create Category" }).dblclick();
    await toast(page, "Category created.");
    const categories = await harness.call<Array<{ name: string; description: string | null; sort_order: number }>>(
      "list_catalog_categories",
      { includeInactive: true },
    );
    expect(categories.filter((category) => category.name === "Pastries")).toEqual([
      expect.objectContaining({ description: null, sort_order: 0 }),
    ]);
    await page.getByRole("row", { name: /Pastries/ }).getByText("No description").waitFor();
  });
});

describe("modifiers", () => {
  it("saves a group with a created stock link, and a sale of the option draws the linked stock", async () => {
    const { page, harness } = s;
    const burger = await createItem(harness, { name: "Classic Burger", price: 120, stock_qty: 10 });
    await open(page, harness, "04-catalog/02-modifiers");
    await page.getByLabel("Modifier Name").fill("Extras");
    await page.getByLabel("Modifier selection type").selectOption("multiple");
    await page.getByLabel("Maximum Allowed").fill("3");
    await page.getByRole("group", { name: "Parent items" }).getByLabel("Assign modifier to Classic Burger", { exact: true }).check();
    const option = page.getByRole("group", { name: "Option 1" });
    await option.getByLabel("Option Name").fill("Extra Cheese");
    await option.getByLabel("Price Add (PHP)").fill("15");
    await option.getByRole("button", { name: "Create Inventory Item" }).click();
    const dialog = page.getByRole("dialog", { name: "Create Linked Inventory Item" });
    expect(await dialog.getByLabel("Selling Price").inputValue()).toBe("15");
    expect(await dialog.getByLabel("Category").inputValue()).toBe("Add-ons");
    await dialog.getByLabel("Starting Stock").fill("40");
    await dialog.getByRole("button", { name: "Create and Link" }).dblclick();
    await toast(page, "Inventory item 'Extra Cheese' created and linked.");
    await option.getByText("Linked to Extra Cheese").waitFor();
    const stockItems = await harness.call<Item[]>("list_inventory_items", { search: "Extra Cheese", includeInactive: true });
    expect(stockItems).toHaveLength(1);
    expect(stockItems[0]).toMatchObject({ item_type: "addon", show_on_kiosk: false, stock_qty: 40, price: 15 });
    // The stock item is never offered as a parent item.
    expect(await page.getByRole("group", { name: "Parent items" }).getByLabel("Assign modifier to Extra Cheese", { exact: true }).count()).toBe(0);

    // A second option card: its fields carry their own labels and ids.
    await page.getByRole("button", { name: "Add Option" }).click();
    const second = page.getByRole("group", { name: "Option 2" });
    await second.getByLabel("Option Name").fill("Bacon");
    await second.getByLabel("Price Add (PHP)").fill("25");
    await page.getByLabel("Default option for Bacon").check();
    const duplicateIds = await page.evaluate(() => {
      const ids = Array.from(document.querySelectorAll("[id]"), (element) => element.id);
      return ids.filter((id, index) => ids.indexOf(id) !== index);
    });
    expect(duplicateIds).toEqual([]);

    await page.getByRole("button", { name: "Create Modifier" }).click();
    await toast(page, "Modifier created.");
    const [group] = await harness.call<
      Array<{ id: number; name: string; item_ids: number[]; options: Array<{ id: number; inventory_item_id: number | null }> }>
    >("list_catalog_modifiers", { includeInactive: true });
    expect(group).toMatchObject({ name: "Extras", item_ids: [burger.id] });
    expect(group.options[0].inventory_item_id).toBe(stockItems[0].id);
    expect(group.options[1]).toMatchObject({ name: "Bacon", price_delta: 25, is_default: true, inventory_item_id: null });

    const selection = JSON.stringify({
      notes: null,
      groups: [{ modifier_id: group.id, option_ids: [], selections: [{ option_id: group.options[0].id, quantity: 2 }] }],
    });
    const sale = await sell(harness, [{ item_id: burger.id, quantity: 1, modifiers_json: selection }]);
    expect(sale.transaction.total).toBe(150);
    expect((await storedItem(harness, stockItems[0].id))?.stock_qty).toBe(38);
    expect((await storedItem(harness, burger.id))?.stock_qty).toBe(9);
  });

  it("refuses unreadable numbers at their fields, an option's at that option, and a nameless stock item in the dialog", async () => {
    const { page, harness } = s;
    await open(page, harness, "04-catalog/02-modifiers");
    await page.getByLabel("Modifier Name").fill("Sizes");
    await page.getByLabel("Minimum Required").fill("1.5");
    await page.getByRole("button", { name: "Add Option" }).click();
    const first = page.getByRole("group", { name: "Option 1" });
    const second = page.getByRole("group", { name: "Option 2" });
    await second.getByLabel("Price Add (PHP)").fill("12,50");
    const sent = harness.calls.length;
    await page.getByRole("button", { name: "Create Modifier" }).click();
    await page.getByText("Enter a whole number.").waitFor();
    await second.getByText("Enter a number.").waitFor();
    expect(await second.getByLabel("Price Add (PHP)").getAttribute("aria-invalid")).toBe("true");
    expect(await first.getByLabel("Price Add (PHP)").getAttribute("aria-invalid")).toBeNull();

    // The stock item needs a name: the dialog's own or the option's.
    await first.getByRole("button", { name: "Create Inventory Item" }).click();
    const dialog = page.getByRole("dialog", { name: "Create Linked Inventory Item" });
    await dialog.getByRole("button", { name: "Create and Link" }).click();
    await dialog.getByText("Inventory item name is required.").waitFor();
    expect(await dialog.getByLabel("Item Name").getAttribute("aria-invalid")).toBe("true");
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "detached" });
    expect(harness.calls.slice(sent).some((call) => call.cmd === "save_catalog_modifier" || call.cmd === "create_inventory_item")).toBe(false);

    // The refused option removed and the count mended, Enter in a field saves the group.
    await second.getByRole("button", { name: "Remove" }).click();
    await page.getByLabel("Minimum Required").fill("1");
    await first.getByLabel("Option Name").fill("Small");
    await page.getByLabel("Modifier Name").press("Enter");
    await toast(page, "Modifier created.");
    const groups = await harness.call<Array<{ name: string; min_select: number; options: Array<{ name: string }> }>>(
      "list_catalog_modifiers",
      { includeInactive: true },
    );
    expect(groups.map((group) => [group.name, group.min_select, group.options.map((option) => option.name)])).toEqual([
      ["Sizes", 1, ["Small"]],
    ]);
  });

  it("finds parent items in the back end, keeps the ticks across searches and names a saved group's items by id", async () => {
    const { page, harness } = s;
    const parents: Item[] = [];
    for (let n = 1; n <= 65; n++) parents.push(await createItem(harness, { name: `Parent ${String(n).padStart(2, "0")}` }));
    await createItem(harness, { name: "Sauce Cup", item_type: "addon", show_on_kiosk: false });
    const archived = await createItem(harness, { name: "Old Burger", is_active: false });
    const sent = harness.calls.length;
    await open(page, harness, "04-catalog/02-modifiers");
    const checklist = page.getByRole("group", { name: "Parent items" });
    await checklist.getByLabel("Assign modifier to Parent 60", { exact: true }).waitFor();
    expect(await checklist.getByLabel("Assign modifier to Parent 61", { exact: true }).count()).toBe(0);
    await checklist.getByRole("button", { name: /^Show \d+ more/ }).click();
    await checklist.getByLabel("Assign modifier to Parent 65", { exact: true }).waitFor();
    expect(await checklist.getByLabel("Assign modifier to Sauce Cup", { exact: true }).count()).toBe(0);
    expect(await checklist.getByLabel("Assign modifier to Old Burger", { exact: true }).count()).toBe(0);

    await checklist.getByLabel("Assign modifier to Parent 02", { exact: true }).check();
    const search = page.getByLabel("Search parent items");
    await search.fill("parent 64");
    await checklist.getByLabel("Assign modifier to Parent 01", { exact: true }).waitFor({ state: "detached" });
    await checklist.getByLabel("Assign modifier to Parent 64", { exact: true }).check();
    expect(await checklist.getByRole("checkbox").count()).toBe(1);
    await page.getByText("Selected: Parent 02, Parent 64").waitFor();
    await search.fill("Parent 02");
    await checklist.getByLabel("Assign modifier to Parent 02", { exact: true }).uncheck();
    await search.fill("");
    await page.getByText("Selected: Parent 64").waitFor();
    await page.getByLabel("Modifier Name").fill("Sizes");
    await page.getByRole("group", { name: "Option 1" }).getByLabel("Option Name").fill("Small");
    await page.getByRole("button", { name: "Create Modifier" }).click();
    await toast(page, "Modifier created.");
    const [group] = await harness.call<Array<CatalogGroup>>("list_catalog_modifiers", { includeInactive: true });
    expect(group.item_ids).toEqual([parents[63].id]);

    // A group saved with an archived item: the archived id stays as saved, the active one is named by id.
    await harness.call("save_catalog_modifier", {
      input: {
        id: group.id,
        name: "Sizes",
        description: null,
        modifier_kind: "addon",
        selection_type: "single",
        min_select: 0,
        max_select: 1,
        is_required: false,
        is_active: true,
        image_urls_json: null,
        options: [{ id: null, name: "Small", price_delta: 0, is_default: false, sort_order: 0, image_urls_json: null, inventory_item_id: null, is_active: true }],
        item_ids: [archived.id, parents[0].id],
      },
    });
    await open(page, harness, "04-catalog/02-modifiers");
    await page.getByRole("row", { name: /Sizes/ }).getByRole("button", { name: "Edit" }).click();
    await page.getByText("Selected: Parent 01").waitFor();
    await page.getByRole("button", { name: "Save Modifier" }).click();
    await toast(page, "Modifier updated.");
    const [saved] = await harness.call<Array<CatalogGroup>>("list_catalog_modifiers", { includeInactive: true });
    expect(saved.item_ids.toSorted((a, b) => a - b)).toEqual([parents[0].id, archived.id].toSorted((a, b) => a - b));
    // The page asked for pages and ids, never the whole item list.
    const itemCalls = harness.calls.slice(sent);
    expect(itemCalls.filter((call) => call.cmd === "page_inventory_items").length).toBeGreaterThan(0);
    expect(itemCalls.filter((call) => call.cmd === "list_inventory_items")).toEqual([]);
    const lookUps = itemCalls.filter((call) => call.cmd === "get_inventory_items_by_ids");
    expect(lookUps.some((call) => JSON.stringify(call.args.ids) === JSON.stringify([parents[0].id, archived.id].toSorted((a, b) => a - b)))).toBe(true);
  });

  it("hint buttons open on a click", async () => {
    const { page, harness } = s;
    await open(page, harness, "04-catalog/02-modifiers");
    const hint = "How many options the customer must choose before the item can be added.";
    await page.getByRole("button", { name: hint }).click();
    await page.getByRole("dialog").filter({ hasText: hint }).waitFor();
  });
});

describe("discounts and charges", () => {
  it("an item discount and a cart promo price the next sale", async () => {
    const { page, harness } = s;
    const coffee = await createItem(harness, { name: "Iced Coffee", price: 100, stock_qty: 50 });
    await open(page, harness, "04-catalog/03-discounts");
    await page.getByLabel("Name").fill("Coffee Week");
    await choose(page, page.getByLabel("Target Item"), "Iced", /Iced Coffee/);
    await page.getByLabel("Percent Value").fill("10");
    await page.getByRole("button", { name: "Create Rule" }).dblclick();
    await toast(page, "Discount created.");
    await page.getByRole("row", { name: /Coffee Week/ }).getByText("10%").waitFor();

    await page.getByRole("button", { name: "Cart Promos" }).click();
    await page.getByLabel("Name").fill("Big Basket");
    await page.getByLabel("Discount type").selectOption("fixed");
    await page.getByLabel("Fixed Value").fill("20");
    await page.getByLabel("Minimum Purchase (PHP)").fill("1,000");
    await page.getByRole("button", { name: "Create Rule" }).click();
    await page.getByText("Enter a number.").waitFor();
    await page.getByLabel("Minimum Purchase (PHP)").fill("150");
    await page.getByRole("button", { name: "Create Rule" }).dblclick();
    await toast(page, "Discount created.");

    const rules = await harness.call<Array<{ name: string; scope: string; target_item_id: number | null }>>(
      "list_catalog_discounts",
      { includeInactive: true },
    );
    expect(rules.map((rule) => [rule.name, rule.scope, rule.target_item_id]).sort()).toEqual([
      ["Big Basket", "cart", null],
      ["Coffee Week", "item", coffee.id],
    ]);
    // 2 x 100 = 200, less 10% = 180, over 150 so less 20 more: 160.
    const sale = await sell(harness, [{ item_id: coffee.id, quantity: 2 }]);
    expect(sale.transaction).toMatchObject({ subtotal: 200, discount_total: 40, total: 160 });
  });

  it("names a rule's target by id in the list and the form, without loading the whole item list", async () => {
    const { page, harness } = s;
    const tea = await createItem(harness, { name: "Milk Tea", category: "Drinks" });
    const gone = await createItem(harness, { name: "Old Soda", is_active: false });
    const rule = { scope: "item", discount_type: "percentage", value: 5, min_purchase: 0, is_active: true, starts_at: null, ends_at: null, notes: null };
    await harness.call("save_catalog_discount", { input: { ...rule, id: null, name: "Tea Time", target_item_id: tea.id } });
    await harness.call("save_catalog_discount", { input: { ...rule, id: null, name: "Soda Days", target_item_id: gone.id } });
    const sent = harness.calls.length;
    await open(page, harness, "04-catalog/03-discounts");
    await page.getByRole("row", { name: /Tea Time/ }).getByText("Milk Tea", { exact: true }).waitFor();
    await page.getByRole("row", { name: /Soda Days/ }).getByText(`Item #${gone.id}`, { exact: true }).waitFor();
    await page.getByLabel("Search discount rules").fill("milk");
    await page.getByRole("row", { name: /Soda Days/ }).waitFor({ state: "detached" });
    await page.getByRole("row", { name: /Tea Time/ }).getByRole("button", { name: "Edit" }).click();
    expect(await page.getByLabel("Target Item").innerText()).toBe("Milk Tea [Drinks]");
    const itemCalls = harness.calls.slice(sent).filter((call) => call.cmd.includes("inventory_items"));
    expect(itemCalls.map(({ cmd, args }) => ({ cmd, args }))).toEqual([
      { cmd: "get_inventory_items_by_ids", args: { includeInactive: false, ids: [tea.id, gone.id] } },
    ]);
  });

  it("a tax on an item and an overall fee price the next sale", async () => {
    const { page, harness } = s;
    const cake = await createItem(harness, { name: "Ube Cake", price: 200, stock_qty: 5 });
    await open(page, harness, "04-catalog/04-taxes");
    await page.getByLabel("Name").fill("Service Charge");
    await page.getByLabel("Charge type").selectOption("fee");
    await page.getByLabel("Fixed Amount (PHP)").fill("5");
    await page.getByRole("button", { name: "Create Rule" }).dblclick();
    await toast(page, "Tax/Fee created.");

    await page.getByRole("button", { name: "Item Level" }).click();
    await page.getByLabel("Name").fill("VAT");
    await choose(page, page.getByLabel("Target Item"), "Ube", /Ube Cake/);
    await page.getByLabel("Rate Percent (%)").fill("12,5");
    await page.getByRole("button", { name: "Create Rule" }).click();
    await page.getByText("Enter a number.").waitFor();
    await page.getByLabel("Rate Percent (%)").fill("12");
    await page.getByRole("button", { name: "Create Rule" }).dblclick();
    await toast(page, "Tax/Fee created.");
    await page.getByRole("row", { name: /VAT/ }).getByText("12.00%").waitFor();

    const charges = await harness.call<Array<{ name: string; scope: string; charge_type: string }>>("list_catalog_charges", {
      includeInactive: true,
    });
    expect(charges.map((charge) => [charge.name, charge.scope, charge.charge_type]).sort()).toEqual([
      ["Service Charge", "overall", "fee"],
      ["VAT", "item", "tax"],
    ]);
    // 200 + 12% tax (24) + 5 fee = 229.
    const sale = await sell(harness, [{ item_id: cake.id, quantity: 1 }]);
    expect(sale.transaction).toMatchObject({ subtotal: 200, tax_total: 24, fee_total: 5, total: 229 });
  });
});

describe("rule and category forms", () => {
  it.each([
    ["04-catalog/01-categories", null, "list_catalog_categories", "Category created."],
    ["04-catalog/03-discounts", "Cart Promos", "list_catalog_discounts", "Discount created."],
    ["04-catalog/04-taxes", null, "list_catalog_charges", "Tax/Fee created."],
  ])("%s: Enter in the name field saves the form", async (path, tab, list, done) => {
    const { page, harness } = s;
    await open(page, harness, path);
    if (tab) await page.getByRole("button", { name: tab }).click();
    await page.getByLabel("Name", { exact: true }).fill("By Enter");
    await page.getByLabel("Name", { exact: true }).press("Enter");
    await toast(page, done);
    const stored = await harness.call<Array<{ name: string }>>(list, { includeInactive: true });
    expect(stored.filter((record) => record.name === "By Enter")).toHaveLength(1);
  });
});

describe("owner screens at 1200 x 700: widths, pictures, rules and number fields", () => {
  const LONG_ITEMS = [
    { name: "Premium Ube Halaya Ensaymada with Queso de Bola Special Edition", sku: "PAST-ENS-UBE-2026-XL", barcode: "4800016123456" },
    { name: "Supercalifragilisticexpialidociousbreadrollwithcheeseandha", sku: "BRD-ROLL-CHS-HAM-0001", barcode: "4800016123457" },
  ];

  it.each([
    ["Item Library", "03-inventory/01-items"],
    ["Suppliers", "03-inventory/04-suppliers"],
  ])("%s fits without a horizontal scroll bar, with Delete in view", async (_screen, path) => {
    const { page, harness } = s;
    for (const item of LONG_ITEMS) {
      await createItem(harness, { ...item, category: "Bakery & Pastries", stock_qty: 1250, cost_price: 123456.78, price: 999999.99 });
    }
    await harness.call("create_supplier", {
      input: {
        name: "San Miguel Food & Beverage Distribution Corporation",
        contact_person: "Maria Concepcion Dela Cruz-Santiago",
        phone: "+63 917 123 4567",
        email: "purchasing.department@sanmiguelfoodsdistribution.com.ph",
        address: null,
        notes: null,
        is_active: true,
      },
    });
    await open(page, harness, path);
    const table = page.getByRole("table");
    await table.getByRole("button", { name: "Delete" }).first().waitFor();
    const fit = await table.evaluate((element) => ({ table: element.scrollWidth, frame: element.parentElement!.clientWidth }));
    expect(fit.table).toBeLessThanOrEqual(fit.frame);
    for (const button of await table.getByRole("button", { name: "Delete" }).all()) {
      const box = (await button.boundingBox())!;
      expect(box.x + box.width).toBeLessThanOrEqual(1200);
    }
  });

  // The smallest PNG: one transparent pixel.
  const PNG = Buffer.from(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==",
    "base64",
  );
  const PDF = { name: "menu.pdf", mimeType: "application/pdf", buffer: Buffer.from("%PDF-1.4\n1 0 obj <<>> endobj\n%%EOF\n") };
  const TEXT = { name: "notes.png", mimeType: "text/plain", buffer: Buffer.from("not a picture, whatever its name says") };

  it.each([
    ["a dropped PDF", "drop", PDF],
    ["a chosen text file named like a picture", "choose", TEXT],
  ])("%s is not kept as an item picture; the gallery says why", async (_case, how, file) => {
    const { page, harness } = s;
    await open(page, harness, "03-inventory/01-items");
    await page.getByRole("button", { name: "Add New Item" }).click();
    const dialog = page.getByRole("dialog", { name: "Create Inventory Item" });
    const zone = dialog.getByRole("button", { name: "Item Images (max 5)" });
    if (how === "drop") {
      const transfer = await page.evaluateHandle(({ name, mimeType, text }) => {
        const data = new DataTransfer();
        data.items.add(new File([text], name, { type: mimeType }));
        return data;
      }, { name: file.name, mimeType: file.mimeType, text: file.buffer.toString() });
      await zone.dispatchEvent("drop", { dataTransfer: transfer });
    } else {
      await dialog.locator('input[type="file"]').setInputFiles(file);
    }
    await dialog.getByRole("alert").getByText(`"${file.name}" is not a picture and was not added.`).waitFor();
    await dialog.getByText("0/5").waitFor();

    // A real picture is kept, and the message goes.
    await dialog.locator('input[type="file"]').setInputFiles({ name: "pixel.png", mimeType: "image/png", buffer: PNG });
    await dialog.getByText("1/5").waitFor();
    expect(await dialog.getByRole("alert").count()).toBe(0);
    await dialog.getByLabel("Item Name").fill("Pixel Bun");
    await dialog.getByRole("button", { name: "Create Item" }).click();
    await toast(page, "Item added.");
    const [stored] = await harness.call<Item[]>("list_inventory_items", { search: "Pixel Bun", includeInactive: true });
    const pictures = JSON.parse(stored.image_urls_json ?? "[]") as string[];
    // The one picture kept is the PNG, stored once and answered by its address.
    expect(pictures).toHaveLength(1);
    expect(pictures[0]).toMatch(/^\/pictures\/[0-9a-f]{64}$/);
  });

  it.each([
    ["charge", "04-catalog/04-taxes", "Item Level", "save_catalog_charge", "Charge",
      { id: null, name: "Bag Fee", charge_type: "fee", scope: "item", rate_percent: 0, fixed_amount: 2, is_active: true, sort_order: 0, notes: null }],
    ["discount", "04-catalog/03-discounts", "Item Discounts", "save_catalog_discount", "Discount",
      { id: null, name: "Bun Promo", scope: "item", discount_type: "fixed", value: 1, min_purchase: 0, is_active: true, starts_at: null, ends_at: null, notes: null }],
  ])("a %s whose item was deleted archives; restoring it shows the back end's reason", async (kind, path, tab, command, noun, rule) => {
    const { page, harness } = s;
    const bun = await createItem(harness, { name: "Old Bun", price: 10 });
    const saved = await harness.call<{ id: number }>(command, { input: { ...rule, target_item_id: bun.id } });
    await harness.call("delete_inventory_item", { itemId: bun.id });
    await open(page, harness, path);
    await page.getByRole("button", { name: tab }).click();
    const row = page.getByRole("row", { name: new RegExp(rule.name) });
    await row.getByRole("button", { name: "Archive" }).click();
    await toast(page, `${noun} archived.`);
    const list = kind === "charge" ? "list_catalog_charges" : "list_catalog_discounts";
    const after = (await harness.call<Array<Record<string, unknown>>>(list, { includeInactive: true })).find((r) => r.id === saved.id)!;
    expect(after).toMatchObject({ ...rule, id: saved.id, target_item_id: bun.id, is_active: false });

    await row.getByRole("button", { name: "Restore" }).click();
    await toast(page, `Failed to update ${kind}. Target item does not exist.`);
  });

  it.each([
    ["Categories", "04-catalog/01-categories", "Sort Order", "1.5", "Enter a whole number.", "Create Category"],
    ["Taxes & Fees", "04-catalog/04-taxes", "Sort Order", "2.25", "Enter a whole number.", "Create Rule"],
    ["Taxes & Fees", "04-catalog/04-taxes", "Fixed Amount (PHP)", "12345678901234567890", "Enter a number below 1,000,000,000.", "Create Rule"],
    ["Discounts", "04-catalog/03-discounts", "Percent Value", "1000000000", "Enter a number below 1,000,000,000.", "Create Rule"],
  ])("%s (%s): %s of %s is refused at the field before anything is sent", async (_screen, path, label, typed, message, button) => {
    const { page, harness } = s;
    await open(page, harness, path);
    await page.getByLabel("Name", { exact: true }).fill("Checked");
    const field = page.getByLabel(label, { exact: true });
    await field.fill(typed);
    const sent = harness.calls.length;
    await page.getByRole("button", { name: button }).click();
    await page.getByText(message).waitFor();
    expect(await field.getAttribute("aria-invalid")).toBe("true");
    expect(harness.calls.slice(sent).some((call) => call.cmd.startsWith("save_"))).toBe(false);
  });

  it("an item price or stock of no shop size is refused at the field", async () => {
    const { page, harness } = s;
    await open(page, harness, "03-inventory/01-items");
    await page.getByRole("button", { name: "Add New Item" }).click();
    const dialog = page.getByRole("dialog", { name: "Create Inventory Item" });
    await dialog.getByLabel("Item Name").fill("Gold Bun");
    await dialog.getByLabel("Selling Price").fill("12345678901234567890");
    await dialog.getByLabel("Stock Quantity").fill("1000000000");
    const sent = harness.calls.length;
    await dialog.getByRole("button", { name: "Create Item" }).click();
    await expect.poll(() => dialog.getByText("Enter a number below 1,000,000,000.").count()).toBe(2);
    expect(harness.calls.slice(sent).some((call) => call.cmd === "create_inventory_item")).toBe(false);
    // The back end refuses such a figure too.
    await expect(createItem(harness, { name: "Gold Bun", price: 1e20 })).rejects.toThrow("Price and cost must be less than 1,000,000,000.");
  });
});

// The kiosk tests' shop: a store with the kiosk on and its PIN set, one item with an add-on group, a tax.
import { STORE, type Harness } from "./support";

export const KIOSK_PIN = "2468";

interface Item {
  id: number;
  name: string;
}

/** A store with the kiosk on, one item with a required-by-minimum add-on group, and a 12 % overall tax. */
export async function kioskShop(harness: Pick<Harness, "call">) {
  await harness.call("register_store", STORE);
  await harness.call("update_kiosk_settings", { enabled: true, showOnLogin: true, pin: KIOSK_PIN });
  const item = await harness.call<Item>("create_inventory_item", {
    input: {
      name: "Iced Latte", category: "Drinks", item_type: "retail", sku: "LAT-1", barcode: null, machine_part_id: null,
      unit: "cup", allows_decimal: false, stock_qty: 20, reorder_level: 0, cost_price: 40, price: 100, allergens: null,
      details_json: null, image_urls_json: null, show_on_kiosk: true, hide_when_out_of_stock: false, is_active: true,
    },
  });
  const group = await harness.call<{ id: number; options: Array<{ id: number; name: string }> }>("save_catalog_modifier", {
    input: {
      id: null, name: "Extra Shots", description: null, modifier_kind: "addon", selection_type: "multiple",
      min_select: 1, max_select: 2, is_required: false, is_active: true, image_urls_json: null, item_ids: [item.id],
      options: [
        { id: null, name: "Espresso Shot", price_delta: 20, is_default: false, sort_order: 0, image_urls_json: null, inventory_item_id: null, is_active: true },
      ],
    },
  });
  await harness.call("save_catalog_charge", {
    input: {
      id: null, name: "VAT", charge_type: "tax", scope: "overall", target_item_id: null, rate_percent: 12,
      fixed_amount: 0, is_active: true, sort_order: 0, notes: null,
    },
  });
  return { item, group };
}


// Item discounts and cart promos.
import { deleteCatalogDiscount, saveCatalogDiscount, type CatalogDiscount } from "../../api";
import { catalogDiscountsQuery } from "../../api/queries";
import { NumberField, TextField } from "../../shared/form";
import { formatMoney } from "../../shared/format";
import { nameColumn } from "../../shared/records";
import { useListScreen } from "../../shared/useListScreen";
import { ChoiceField } from "../ChoiceField";
import { ScopedRuleScreen, TargetItemField, useRuleEditor } from "../scopedRules";
import { targetNames } from "../targetItems";
import {
  discountArchivePayload,
  discountFormFrom,
  discountFormOnTab,
  discountPayload,
  discountSchema,
  discountValueText,
  newDiscountForm,
  type DiscountScope,
} from "./discountForm";

const NO_TARGET = { shown: "Whole Cart", searched: "whole cart" };

export function DiscountsScreen() {
  const editor = useRuleEditor({
    rulesQuery: catalogDiscountsQuery(true),
    failureText: "Failed to load discounts.",
    schema: discountSchema,
    initialTab: "item" as DiscountScope,
    newForm: newDiscountForm,
    onTab: discountFormOnTab,
    save: (valid) => saveCatalogDiscount(discountPayload(valid)),
    createdText: "Discount created.",
    updatedText: "Discount updated.",
    records: {
      toggleActive: (rule: CatalogDiscount) => saveCatalogDiscount(discountArchivePayload(rule)),
      noun: "Discount",
      toggleFailedText: "Failed to update discount.",
      remove: (rule) => deleteCatalogDiscount(rule.id),
      removedText: "Discount deleted.",
    },
  });
  const { items, chooseTarget, tab, form, tabRules } = editor;
  const values = form.watch();
  const target = (rule: CatalogDiscount) => targetNames(items, rule.target_item_id, NO_TARGET);
  const list = useListScreen(tabRules, {
    searchFields: (rule) => [rule.name, rule.notes ?? "", target(rule).searched],
    sortAccessors: {
      name: (rule) => rule.name,
      target: (rule) => target(rule).searched,
      value: (rule) => rule.value,
      min_purchase: (rule) => rule.min_purchase,
    },
  });

  const isItem = values.scope === "item";
  return (
    <ScopedRuleScreen
      editor={editor}
      title="Discounts & Promos"
      description="Create item discounts and cart promos while keeping the page structure consistent with the rest of the catalog."
      formTitles={["Create Discount Rule", "Edit Discount Rule"]}
      formText="Configure either item-level discounts or whole-cart promotions."
      tabs={[
        ["item", "Item Discounts"],
        ["cart", "Cart Promos"],
      ]}
      fields={
        <>
          <TextField form={form} name="name" label="Name" required placeholder={tab === "item" ? "Item Sale" : "Whole Purchase Promo"} />
          {isItem ? (
            <TargetItemField items={items} value={values.target_item_id} onChange={chooseTarget} />
          ) : null}
          <div className="grid gap-3 sm:grid-cols-2">
            <ChoiceField
              form={form}
              name="discount_type"
              label="Type"
              accessibleName="Discount type"
              options={[
                ["percentage", "Percentage (%)"],
                ["fixed", "Fixed (PHP)"],
              ]}
            />
            <NumberField form={form} name="value" label={values.discount_type === "percentage" ? "Percent Value" : "Fixed Value"} />
          </div>
          {/* Read-only rather than disabled on the item tab: the stored value is still sent with the rule. */}
          <NumberField
            form={form}
            name="min_purchase"
            label="Minimum Purchase (PHP)"
            readOnly={isItem}
            aria-disabled={isItem || undefined}
            // Only the box fades; the label stays as it is.
            className={isItem ? "[&_input]:cursor-not-allowed [&_input]:opacity-50" : undefined}
          />
          <TextField form={form} name="notes" label="Notes" placeholder="Optional note" />
        </>
      }
      activeName="Discount active state"
      listTitles={{ item: "Item Discount Rules", cart: "Cart Promo Rules" }}
      listText="Search and sort the saved rules before editing or archiving them."
      list={list}
      noun="discount rules"
      emptyText="No rules yet."
      columns={[
        nameColumn("Name", (rule: CatalogDiscount) => (rule.is_active ? "Active" : "Archived")),
        { key: "target", label: "Target", sortable: true, cell: (rule) => target(rule).shown },
        { key: "value", label: "Value", sortable: true, className: "whitespace-nowrap", cell: discountValueText },
        { key: "min_purchase", label: "Min Purchase", sortable: true, className: "whitespace-nowrap", cell: (rule) => formatMoney(rule.min_purchase) },
      ]}
      editAs={(rule) => [discountFormFrom(rule), rule.scope === "cart" ? "cart" : "item"]}
      deleteTitle="Delete Discount Rule"
      deleteText="Past transactions will keep their saved totals."
    />
  );
}

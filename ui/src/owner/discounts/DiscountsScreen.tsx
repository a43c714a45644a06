// Item discounts and cart promos.
import { deleteCatalogDiscount, listCatalogDiscounts, saveCatalogDiscount, type CatalogDiscount } from "../../api";
import { FormField, NumberField, TextField } from "../../shared/form";
import { formatMoney } from "../../shared/format";
import { useGuardedMutation } from "../../shared/mutation";
import { DeleteRecordDialog, recordActionsColumn, useRecordActions } from "../../shared/records";
import { useListScreen } from "../../shared/useListScreen";
import { CheckField } from "../../shared/ui/CheckField";
import { ListTable } from "../../shared/ui/ListTable";
import { SearchableSelect } from "../../shared/ui/SearchableSelect";
import { FormButtons, RuleLayout, ScopeTabs, SelectBox, useRulesWithItems, useScopedRuleForm } from "../ruleParts";
import { targetFromValue, targetNames, targetOptions, targetValue } from "../targetItems";
import {
  discountArchivePayload,
  discountFormFrom,
  discountFormOnTab,
  discountPayload,
  discountSchema,
  discountValueText,
  newDiscountForm,
  type DiscountForm,
  type DiscountScope,
} from "./discountForm";

const NO_TARGET = { shown: "Whole Cart", searched: "whole cart" };

export function DiscountsScreen() {
  const { query, key, rules, items } = useRulesWithItems("list_catalog_discounts", () => listCatalogDiscounts(true), "Failed to load discounts.");
  const { tab, form, switchTab, clear, edit } = useScopedRuleForm(discountSchema, {
    initialTab: "item" as DiscountScope,
    newForm: newDiscountForm,
    onTab: discountFormOnTab,
  });
  const values = form.watch();
  const target = (rule: CatalogDiscount) => targetNames(items, rule.target_item_id, NO_TARGET);
  const list = useListScreen(
    rules.filter((rule) => rule.scope === tab),
    {
      searchFields: (rule) => [rule.name, rule.notes ?? "", target(rule).searched],
      sortAccessors: {
        name: (rule) => rule.name,
        target: (rule) => target(rule).searched,
        value: (rule) => rule.value,
        min_purchase: (rule) => rule.min_purchase,
      },
    },
  );

  const save = useGuardedMutation({
    mutationFn: (valid: DiscountForm) => saveCatalogDiscount(discountPayload(valid)),
    invalidates: [key],
    successText: (_rule, valid) => (valid.id !== null ? "Discount updated." : "Discount created."),
    onSuccess: clear,
  });
  const records = useRecordActions<CatalogDiscount>({
    invalidates: [key],
    isActive: (rule) => rule.is_active,
    toggleActive: (rule) => saveCatalogDiscount(discountArchivePayload(rule)),
    noun: "Discount",
    toggleFailedText: "Failed to update discount.",
    remove: (rule) => deleteCatalogDiscount(rule.id),
    removedText: "Discount deleted.",
    onRemoved: (rule) => {
      if (form.getValues("id") === rule.id) clear();
    },
  });

  const isItem = values.scope === "item";
  return (
    <RuleLayout
      title="Discounts & Promos"
      description="Create item discounts and cart promos while keeping the page structure consistent with the rest of the catalog."
      formTitle={values.id === null ? "Create Discount Rule" : "Edit Discount Rule"}
      formText="Configure either item-level discounts or whole-cart promotions."
      form={
        <>
          <ScopeTabs
            tabs={[
              ["item", "Item Discounts"],
              ["cart", "Cart Promos"],
            ]}
            current={tab}
            onChange={(value) => switchTab(value as DiscountScope)}
          />
          <TextField form={form} name="name" label="Name" placeholder={tab === "item" ? "Item Sale" : "Whole Purchase Promo"} />
          {isItem ? (
            <FormField label="Target Item">
              {(ids) => (
                <SearchableSelect
                  id={ids.id}
                  value={targetValue(values.target_item_id)}
                  onChange={(value) => form.setValue("target_item_id", targetFromValue(value))}
                  options={targetOptions(items)}
                  placeholder="Select an item"
                  searchPlaceholder="Type item name..."
                />
              )}
            </FormField>
          ) : null}
          <div className="grid gap-3 sm:grid-cols-2">
            <FormField label="Type">
              {(ids) => (
                <SelectBox
                  id={ids.id}
                  aria-label="Discount type"
                  value={values.discount_type}
                  onChange={(discountType) => form.setValue("discount_type", discountType)}
                  options={[
                    ["percentage", "Percentage (%)"],
                    ["fixed", "Fixed (PHP)"],
                  ]}
                />
              )}
            </FormField>
            <NumberField form={form} name="value" label={values.discount_type === "percentage" ? "Percent Value" : "Fixed Value"} />
          </div>
          {/* Read-only rather than disabled on the item tab: the stored value is still sent with the rule. */}
          <NumberField
            form={form}
            name="min_purchase"
            label="Minimum Purchase (PHP)"
            readOnly={isItem}
            aria-disabled={isItem || undefined}
            className={isItem ? "cursor-not-allowed opacity-50" : undefined}
          />
          <TextField form={form} name="notes" label="Notes" placeholder="Optional note" />
          <CheckField
            label="Active"
            accessibleName="Discount active state"
            checked={values.is_active}
            onChange={(checked) => form.setValue("is_active", checked)}
          />
          <FormButtons
            busy={save.busy}
            label={values.id === null ? "Create Rule" : "Save Rule"}
            onSave={() => void form.handleSubmit((valid) => save.run(valid))()}
            onClear={clear}
          />
        </>
      }
      listTitle={tab === "item" ? "Item Discount Rules" : "Cart Promo Rules"}
      listText="Search and sort the saved rules before editing or archiving them."
      list={
        <ListTable
          list={list}
          rowKey={(rule) => rule.id}
          searchPlaceholder="Search discount rules..."
          searchLabel="Search discount rules"
          onRefresh={() => void query.refetch()}
          loading={query.isFetching}
          loadingText="Loading discount rules..."
          emptyText="No rules yet."
          columns={[
            {
              key: "name",
              label: "Name",
              sortable: true,
              cell: (rule) => (
                <>
                  <div className="font-medium">{rule.name}</div>
                  <div className="text-xs text-muted-foreground">{rule.is_active ? "Active" : "Archived"}</div>
                </>
              ),
            },
            { key: "target", label: "Target", sortable: true, className: "whitespace-nowrap", cell: (rule) => target(rule).shown },
            { key: "value", label: "Value", sortable: true, className: "whitespace-nowrap", cell: discountValueText },
            { key: "min_purchase", label: "Min Purchase", sortable: true, className: "whitespace-nowrap", cell: (rule) => formatMoney(rule.min_purchase) },
            recordActionsColumn(records, (rule) => edit(discountFormFrom(rule), rule.scope === "cart" ? "cart" : "item")),
          ]}
        />
      }
      confirm={
        <DeleteRecordDialog
          actions={records}
          title="Delete Discount Rule"
          describe={(name) => `Delete '${name}' permanently? Past transactions will keep their saved totals.`}
          confirmLabel="Delete Rule"
        />
      }
    />
  );
}

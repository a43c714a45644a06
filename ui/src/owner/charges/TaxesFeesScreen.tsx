// Taxes and fees: item-level rules that name one item, overall rules on the whole sale.
import { deleteCatalogCharge, saveCatalogCharge, type CatalogCharge } from "../../api";
import { catalogChargesQuery } from "../../api/queries";
import { NumberField, TextField } from "../../shared/form";
import { formatMoney } from "../../shared/format";
import { nameColumn } from "../../shared/records";
import { useListScreen } from "../../shared/useListScreen";
import { ChoiceField } from "../ChoiceField";
import { ScopedRuleScreen, TargetItemField, useRuleEditor } from "../scopedRules";
import { targetNames } from "../targetItems";
import {
  chargeArchivePayload,
  chargeFormFrom,
  chargeFormOnTab,
  chargePayload,
  chargeSchema,
  newChargeForm,
  rateText,
  type ChargeScope,
} from "./chargeForm";

const NO_TARGET = { shown: "Overall", searched: "overall" };

export function TaxesFeesScreen() {
  const editor = useRuleEditor({
    rulesQuery: catalogChargesQuery(true),
    failureText: "Failed to load taxes and fees.",
    schema: chargeSchema,
    initialTab: "overall" as ChargeScope,
    newForm: newChargeForm,
    onTab: chargeFormOnTab,
    save: (valid) => saveCatalogCharge(chargePayload(valid)),
    createdText: "Tax/Fee created.",
    updatedText: "Tax/Fee updated.",
    records: {
      toggleActive: (rule: CatalogCharge) => saveCatalogCharge(chargeArchivePayload(rule)),
      noun: "Charge",
      toggleFailedText: "Failed to update charge.",
      remove: (rule) => deleteCatalogCharge(rule.id),
      removedText: "Tax/Fee deleted.",
    },
  });
  const { items, chooseTarget, tab, form, tabRules } = editor;
  const values = form.watch();
  const target = (rule: CatalogCharge) => targetNames(items, rule.target_item_id, NO_TARGET);
  const list = useListScreen(tabRules, {
    searchFields: (rule) => [rule.name, rule.notes ?? "", target(rule).searched, rule.charge_type],
    sortAccessors: {
      name: (rule) => rule.name,
      charge_type: (rule) => rule.charge_type,
      rate_percent: (rule) => rule.rate_percent,
      fixed_amount: (rule) => rule.fixed_amount,
    },
  });

  return (
    <ScopedRuleScreen
      editor={editor}
      title="Taxes & Fees"
      description="Manage item-level taxes and overall charges using the same layout pattern as the rest of the system."
      formTitles={["Create Tax / Fee Rule", "Edit Tax / Fee Rule"]}
      formText="Configure fixed fees or percentage-based taxes by scope."
      tabs={[
        ["item", "Item Level"],
        ["overall", "Overall"],
      ]}
      fields={
        <>
          <TextField form={form} name="name" label="Name" required placeholder={tab === "item" ? "VAT for selected item" : "Service Charge"} />
          <div className="grid gap-3 sm:grid-cols-2">
            <ChoiceField
              form={form}
              name="charge_type"
              label="Type"
              accessibleName="Charge type"
              options={[
                ["tax", "Tax"],
                ["fee", "Fee"],
              ]}
            />
            <NumberField form={form} name="sort_order" label="Sort Order" />
          </div>
          {values.scope === "item" ? (
            <TargetItemField items={items} value={values.target_item_id} onChange={chooseTarget} />
          ) : null}
          <div className="grid gap-3 sm:grid-cols-2">
            <NumberField form={form} name="rate_percent" label="Rate Percent (%)" />
            <NumberField form={form} name="fixed_amount" label="Fixed Amount (PHP)" />
          </div>
          <TextField form={form} name="notes" label="Notes" placeholder="Optional ordinance or reason" />
        </>
      }
      activeName="Charge active state"
      listTitles={{ item: "Item-Level Taxes/Fees", overall: "Overall Taxes/Fees" }}
      listText="Search and sort the saved charge rules before making changes."
      list={list}
      noun="tax and fee rules"
      emptyText="No tax/fee rules yet."
      columns={[
        nameColumn("Name", (rule: CatalogCharge) => target(rule).shown),
        { key: "charge_type", label: "Type", sortable: true, className: "whitespace-nowrap", cell: (rule) => rule.charge_type.toUpperCase() },
        { key: "rate_percent", label: "Rate", sortable: true, className: "whitespace-nowrap", cell: (rule) => rateText(rule.rate_percent) },
        { key: "fixed_amount", label: "Fixed", sortable: true, className: "whitespace-nowrap", cell: (rule) => formatMoney(rule.fixed_amount) },
      ]}
      editAs={(rule) => [chargeFormFrom(rule), rule.scope === "item" ? "item" : "overall"]}
      deleteTitle="Delete Tax / Fee Rule"
      deleteText="Past transactions will keep their saved totals."
    />
  );
}

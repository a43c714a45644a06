// Taxes and fees: item-level rules that name one item, overall rules on the whole sale.
import { deleteCatalogCharge, listCatalogCharges, saveCatalogCharge, type CatalogCharge } from "../../api";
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
  chargeArchivePayload,
  chargeFormFrom,
  chargeFormOnTab,
  chargePayload,
  chargeSchema,
  newChargeForm,
  rateText,
  type ChargeForm,
  type ChargeScope,
} from "./chargeForm";

const NO_TARGET = { shown: "Overall", searched: "overall" };

export function TaxesFeesScreen() {
  const { query, key, rules, items } = useRulesWithItems("list_catalog_charges", () => listCatalogCharges(true), "Failed to load taxes and fees.");
  const { tab, form, switchTab, clear, edit } = useScopedRuleForm(chargeSchema, {
    initialTab: "overall" as ChargeScope,
    newForm: newChargeForm,
    onTab: chargeFormOnTab,
  });
  const values = form.watch();
  const target = (rule: CatalogCharge) => targetNames(items, rule.target_item_id, NO_TARGET);
  const list = useListScreen(
    rules.filter((rule) => rule.scope === tab),
    {
      searchFields: (rule) => [rule.name, rule.notes ?? "", target(rule).searched, rule.charge_type],
      sortAccessors: {
        name: (rule) => rule.name,
        charge_type: (rule) => rule.charge_type,
        rate_percent: (rule) => rule.rate_percent,
        fixed_amount: (rule) => rule.fixed_amount,
      },
    },
  );

  const save = useGuardedMutation({
    mutationFn: (valid: ChargeForm) => saveCatalogCharge(chargePayload(valid)),
    invalidates: [key],
    successText: (_rule, valid) => (valid.id !== null ? "Tax/Fee updated." : "Tax/Fee created."),
    onSuccess: clear,
  });
  const records = useRecordActions<CatalogCharge>({
    invalidates: [key],
    isActive: (rule) => rule.is_active,
    toggleActive: (rule) => saveCatalogCharge(chargeArchivePayload(rule)),
    noun: "Charge",
    toggleFailedText: "Failed to update charge.",
    remove: (rule) => deleteCatalogCharge(rule.id),
    removedText: "Tax/Fee deleted.",
    onRemoved: (rule) => {
      if (form.getValues("id") === rule.id) clear();
    },
  });

  return (
    <RuleLayout
      title="Taxes & Fees"
      description="Manage item-level taxes and overall charges using the same layout pattern as the rest of the system."
      formTitle={values.id === null ? "Create Tax / Fee Rule" : "Edit Tax / Fee Rule"}
      formText="Configure fixed fees or percentage-based taxes by scope."
      form={
        <>
          <ScopeTabs
            tabs={[
              ["item", "Item Level"],
              ["overall", "Overall"],
            ]}
            current={tab}
            onChange={(value) => switchTab(value as ChargeScope)}
          />
          <TextField form={form} name="name" label="Name" placeholder={tab === "item" ? "VAT for selected item" : "Service Charge"} />
          <div className="grid gap-3 sm:grid-cols-2">
            <FormField label="Type">
              {(ids) => (
                <SelectBox
                  id={ids.id}
                  aria-label="Charge type"
                  value={values.charge_type}
                  onChange={(chargeType) => form.setValue("charge_type", chargeType)}
                  options={[
                    ["tax", "Tax"],
                    ["fee", "Fee"],
                  ]}
                />
              )}
            </FormField>
            <NumberField form={form} name="sort_order" label="Sort Order" />
          </div>
          {values.scope === "item" ? (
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
            <NumberField form={form} name="rate_percent" label="Rate Percent (%)" />
            <NumberField form={form} name="fixed_amount" label="Fixed Amount (PHP)" />
          </div>
          <TextField form={form} name="notes" label="Notes" placeholder="Optional ordinance or reason" />
          <CheckField
            label="Active"
            accessibleName="Charge active state"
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
      listTitle={tab === "item" ? "Item-Level Taxes/Fees" : "Overall Taxes/Fees"}
      listText="Search and sort the saved charge rules before making changes."
      list={
        <ListTable
          list={list}
          rowKey={(rule) => rule.id}
          searchPlaceholder="Search tax and fee rules..."
          searchLabel="Search tax and fee rules"
          onRefresh={() => void query.refetch()}
          loading={query.isFetching}
          loadingText="Loading tax and fee rules..."
          emptyText="No tax/fee rules yet."
          columns={[
            {
              key: "name",
              label: "Name",
              sortable: true,
              cell: (rule) => (
                <>
                  <div className="font-medium">{rule.name}</div>
                  <div className="text-xs text-muted-foreground">{target(rule).shown}</div>
                </>
              ),
            },
            { key: "charge_type", label: "Type", sortable: true, className: "whitespace-nowrap", cell: (rule) => rule.charge_type.toUpperCase() },
            { key: "rate_percent", label: "Rate", sortable: true, className: "whitespace-nowrap", cell: (rule) => rateText(rule.rate_percent) },
            { key: "fixed_amount", label: "Fixed", sortable: true, className: "whitespace-nowrap", cell: (rule) => formatMoney(rule.fixed_amount) },
            recordActionsColumn(records, (rule) => edit(chargeFormFrom(rule), rule.scope === "item" ? "item" : "overall")),
          ]}
        />
      }
      confirm={
        <DeleteRecordDialog
          actions={records}
          title="Delete Tax / Fee Rule"
          describe={(name) => `Delete '${name}' permanently? Past transactions will keep their saved totals.`}
          confirmLabel="Delete Rule"
        />
      }
    />
  );
}

// Taxes and fees: item-level rules that name one item, overall rules on the whole sale.
import { useCallback, useState } from "react";
import { useForm } from "react-hook-form";
import { z } from "zod";
import { useQuery } from "@tanstack/react-query";
import { toast } from "sonner";
import {
  deleteCatalogCharge,
  errorText,
  listCatalogCharges,
  listInventoryItems,
  saveCatalogCharge,
  type CatalogCharge,
  type InventoryItem,
} from "../../api";
import { formatMoney } from "../../shared/format";
import { filterRows } from "../../shared/table";
import { Button, Input } from "../../shared/ui/primitives";
import { SearchableSelect } from "../../shared/ui/SearchableSelect";
import { ConfirmDialog } from "../../shared/ui/ConfirmDialog";
import { RuleLayout, RuleTable, ScopeTabs, SelectBox } from "../ruleParts";
import { CheckField, Field, NumberBox, useListView, useOnePress } from "../kit";
import { numberText, schemaResolver } from "../forms";
import { targetFromValue, targetNames, targetOptions, targetValue } from "../targetItems";
import {
  chargeArchivePayload,
  chargeFormFrom,
  chargeFormOnTab,
  chargePayload,
  newChargeForm,
  rateText,
  type ChargeForm,
  type ChargeScope,
} from "./chargeForm";

const NO_TARGET = { shown: "Overall", searched: "overall" };

const chargeSchema = z.looseObject({ sort_order: numberText, rate_percent: numberText, fixed_amount: numberText });

export function TaxesFeesScreen() {
  const query = useQuery({
    queryKey: ["owner", "taxes-fees"],
    queryFn: async () => {
      try {
        const [rules, items] = await Promise.all([listCatalogCharges(true), listInventoryItems("", true)]);
        return { rules, items: items.filter((item) => item.is_active) };
      } catch (error) {
        console.error(error);
        toast.error("Failed to load taxes and fees.");
        throw error;
      }
    },
  });
  const reload = useCallback(() => void query.refetch(), [query]);
  const rules = query.data?.rules ?? [];
  const items: InventoryItem[] = query.data?.items ?? [];
  const [tab, setTab] = useState<ChargeScope>("overall");
  const form = useForm<ChargeForm>({ defaultValues: newChargeForm("overall"), resolver: schemaResolver<ChargeForm>(chargeSchema) });
  const values = form.watch();
  const errors = form.formState.errors;
  const [toDelete, setToDelete] = useState<CatalogCharge | null>(null);
  const [saving, runSave] = useOnePress();
  const [deleting, runDelete] = useOnePress();
  const [, runToggle] = useOnePress();

  const target = (rule: CatalogCharge) => targetNames(items, rule.target_item_id, NO_TARGET);
  const filter = useCallback(
    (rows: readonly CatalogCharge[], search: string) =>
      filterRows(
        rows.filter((rule) => rule.scope === tab),
        search,
        (rule) => [rule.name, rule.notes ?? "", targetNames(items, rule.target_item_id, NO_TARGET).searched, rule.charge_type],
      ),
    [tab, items],
  );
  const accessors = {
    name: (rule: CatalogCharge) => rule.name,
    charge_type: (rule: CatalogCharge) => rule.charge_type,
    rate_percent: (rule: CatalogCharge) => rule.rate_percent,
    fixed_amount: (rule: CatalogCharge) => rule.fixed_amount,
  };
  const view = useListView(rules, filter, accessors);

  const switchTab = (next: ChargeScope) => {
    setTab(next);
    const moved = chargeFormOnTab(form.getValues(), next);
    form.setValue("scope", moved.scope);
    form.setValue("target_item_id", moved.target_item_id);
  };
  const clear = () => form.reset(newChargeForm(tab));

  const save = () =>
    runSave(async () => {
      let valid: ChargeForm | undefined;
      await form.handleSubmit((checked) => {
        valid = checked;
      })();
      if (!valid) return;
      try {
        await saveCatalogCharge(chargePayload(valid));
        toast.success(valid.id !== null ? "Tax/Fee updated." : "Tax/Fee created.");
        clear();
        reload();
      } catch (error) {
        console.error(error);
        toast.error(errorText(error));
      }
    });

  const toggle = (rule: CatalogCharge) =>
    runToggle(async () => {
      try {
        await saveCatalogCharge(chargeArchivePayload(rule));
        toast.success(rule.is_active ? "Charge archived." : "Charge restored.");
      } catch (error) {
        console.error(error);
        toast.error("Failed to update charge.");
      }
      reload();
    });

  const confirmDelete = () =>
    runDelete(async () => {
      if (!toDelete) return;
      try {
        await deleteCatalogCharge(toDelete.id);
        if (form.getValues("id") === toDelete.id) clear();
        toast.success("Tax/Fee deleted.");
        setToDelete(null);
        reload();
      } catch (error) {
        console.error(error);
        toast.error(errorText(error));
      }
    });

  const number = (name: "sort_order" | "rate_percent" | "fixed_amount", label: string) => (
    <Field label={label} error={errors[name]?.message}>
      {(props) => <NumberBox {...props} {...form.register(name)} />}
    </Field>
  );

  return (
    <RuleLayout
      title="Taxes & Fees"
      description="Manage item-level taxes and overall charges using the same layout pattern as the rest of the system."
      form={
        <>
          <div className="space-y-1">
            <h2 className="font-semibold">{values.id === null ? "Create Tax / Fee Rule" : "Edit Tax / Fee Rule"}</h2>
            <p className="text-sm text-muted-foreground">Configure fixed fees or percentage-based taxes by scope.</p>
          </div>
          <ScopeTabs
            tabs={[
              ["item", "Item Level"],
              ["overall", "Overall"],
            ]}
            current={tab}
            onChange={(value) => switchTab(value as ChargeScope)}
          />
          <Field label="Name">
            {(props) => (
              <Input {...props} placeholder={tab === "item" ? "VAT for selected item" : "Service Charge"} {...form.register("name")} />
            )}
          </Field>
          <div className="grid gap-3 sm:grid-cols-2">
            <Field label="Type">
              {(props) => (
                <SelectBox
                  {...props}
                  aria-label="Charge type"
                  value={values.charge_type}
                  onChange={(chargeType) => form.setValue("charge_type", chargeType)}
                  options={[
                    ["tax", "Tax"],
                    ["fee", "Fee"],
                  ]}
                />
              )}
            </Field>
            {number("sort_order", "Sort Order")}
          </div>
          {values.scope === "item" ? (
            <Field label="Target Item">
              {(props) => (
                <SearchableSelect
                  id={props.id}
                  value={targetValue(values.target_item_id)}
                  onChange={(value) => form.setValue("target_item_id", targetFromValue(value))}
                  options={targetOptions(items)}
                  placeholder="Select an item"
                  searchPlaceholder="Type item name..."
                />
              )}
            </Field>
          ) : null}
          <div className="grid gap-3 sm:grid-cols-2">
            {number("rate_percent", "Rate Percent (%)")}
            {number("fixed_amount", "Fixed Amount (PHP)")}
          </div>
          <Field label="Notes">
            {(props) => (
              <Input {...props} placeholder="Optional ordinance or reason" {...form.register("notes")} />
            )}
          </Field>
          <CheckField
            label="Active"
            accessibleName="Charge active state"
            checked={values.is_active}
            onChange={(checked) => form.setValue("is_active", checked)}
          />
          <div className="flex gap-2">
            <Button disabled={saving} onClick={() => void save()}>
              {saving ? "Saving..." : values.id === null ? "Create Rule" : "Save Rule"}
            </Button>
            <Button variant="outline" onClick={clear}>
              Clear
            </Button>
          </div>
        </>
      }
      listTitle={tab === "item" ? "Item-Level Taxes/Fees" : "Overall Taxes/Fees"}
      listText="Search and sort the saved charge rules before making changes."
      list={
        <RuleTable
          view={view}
          searchPlaceholder="Search tax and fee rules..."
          searchLabel="Search tax and fee rules"
          onRefresh={reload}
          loading={query.isFetching}
          loadingText="Loading tax and fee rules..."
          emptyText="No tax/fee rules yet."
          columns={[
            { label: "Name", key: "name" },
            { label: "Type", key: "charge_type" },
            { label: "Rate", key: "rate_percent" },
            { label: "Fixed", key: "fixed_amount" },
          ]}
          rowKey={(rule) => rule.id}
          cells={(rule) => [
            <>
              <div className="font-medium">{rule.name}</div>
              <div className="text-xs text-muted-foreground">{target(rule).shown}</div>
            </>,
            rule.charge_type.toUpperCase(),
            rateText(rule.rate_percent),
            formatMoney(rule.fixed_amount),
          ]}
          actions={(rule) => (
            <>
              <Button
                variant="outline"
                size="sm"
                onClick={() => {
                  setTab(rule.scope === "item" ? "item" : "overall");
                  form.reset(chargeFormFrom(rule));
                }}
              >
                Edit
              </Button>
              <Button variant="outline" size="sm" onClick={() => void toggle(rule)}>
                {rule.is_active ? "Archive" : "Restore"}
              </Button>
              <Button variant="destructive" size="sm" onClick={() => setToDelete(rule)}>
                Delete
              </Button>
            </>
          )}
        />
      }
      confirm={
        <ConfirmDialog
          open={toDelete !== null}
          title="Delete Tax / Fee Rule"
          description={`Delete '${toDelete?.name ?? ""}' permanently? Past transactions will keep their saved totals.`}
          confirmLabel="Delete Rule"
          working={deleting}
          onOpenChange={(open) => {
            if (!open && !deleting) setToDelete(null);
          }}
          onConfirm={() => void confirmDelete()}
        />
      }
    />
  );
}

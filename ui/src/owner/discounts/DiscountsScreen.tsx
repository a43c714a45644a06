// Item discounts and cart promos.
import { useCallback, useState } from "react";
import { useForm } from "react-hook-form";
import { z } from "zod";
import { useQuery } from "@tanstack/react-query";
import { toast } from "sonner";
import {
  deleteCatalogDiscount,
  errorText,
  listCatalogDiscounts,
  listInventoryItems,
  saveCatalogDiscount,
  type CatalogDiscount,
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
  discountArchivePayload,
  discountFormFrom,
  discountFormOnTab,
  discountPayload,
  discountValueText,
  newDiscountForm,
  type DiscountForm,
  type DiscountScope,
} from "./discountForm";

const NO_TARGET = { shown: "Whole Cart", searched: "whole cart" };

const discountSchema = z.looseObject({ value: numberText, min_purchase: numberText });

export function DiscountsScreen() {
  const query = useQuery({
    queryKey: ["owner", "discounts"],
    queryFn: async () => {
      try {
        const [rules, items] = await Promise.all([listCatalogDiscounts(true), listInventoryItems("", true)]);
        return { rules, items: items.filter((item) => item.is_active) };
      } catch (error) {
        console.error(error);
        toast.error("Failed to load discounts.");
        throw error;
      }
    },
  });
  const reload = useCallback(() => void query.refetch(), [query]);
  const rules = query.data?.rules ?? [];
  const items: InventoryItem[] = query.data?.items ?? [];
  const [tab, setTab] = useState<DiscountScope>("item");
  const form = useForm<DiscountForm>({
    defaultValues: newDiscountForm("item"),
    resolver: schemaResolver<DiscountForm>(discountSchema),
  });
  const values = form.watch();
  const errors = form.formState.errors;
  const [toDelete, setToDelete] = useState<CatalogDiscount | null>(null);
  const [saving, runSave] = useOnePress();
  const [deleting, runDelete] = useOnePress();
  const [, runToggle] = useOnePress();

  const target = (rule: CatalogDiscount) => targetNames(items, rule.target_item_id, NO_TARGET);
  const filter = useCallback(
    (rows: readonly CatalogDiscount[], search: string) =>
      filterRows(
        rows.filter((rule) => rule.scope === tab),
        search,
        (rule) => [rule.name, rule.notes ?? "", targetNames(items, rule.target_item_id, NO_TARGET).searched],
      ),
    [tab, items],
  );
  const accessors = {
    name: (rule: CatalogDiscount) => rule.name,
    target: (rule: CatalogDiscount) => target(rule).searched,
    value: (rule: CatalogDiscount) => rule.value,
    min_purchase: (rule: CatalogDiscount) => rule.min_purchase,
  };
  const view = useListView(rules, filter, accessors);

  const switchTab = (next: DiscountScope) => {
    setTab(next);
    const moved = discountFormOnTab(form.getValues(), next);
    form.setValue("scope", moved.scope);
    form.setValue("target_item_id", moved.target_item_id);
  };
  const clear = () => form.reset(newDiscountForm(tab));

  const save = () =>
    runSave(async () => {
      let valid: DiscountForm | undefined;
      await form.handleSubmit((checked) => {
        valid = checked;
      })();
      if (!valid) return;
      try {
        await saveCatalogDiscount(discountPayload(valid));
        toast.success(valid.id !== null ? "Discount updated." : "Discount created.");
        clear();
        reload();
      } catch (error) {
        console.error(error);
        toast.error(errorText(error));
      }
    });

  const toggle = (rule: CatalogDiscount) =>
    runToggle(async () => {
      try {
        await saveCatalogDiscount(discountArchivePayload(rule));
        toast.success(rule.is_active ? "Discount archived." : "Discount restored.");
      } catch (error) {
        console.error(error);
        toast.error("Failed to update discount.");
      }
      reload();
    });

  const confirmDelete = () =>
    runDelete(async () => {
      if (!toDelete) return;
      try {
        await deleteCatalogDiscount(toDelete.id);
        if (form.getValues("id") === toDelete.id) clear();
        toast.success("Discount deleted.");
        setToDelete(null);
        reload();
      } catch (error) {
        console.error(error);
        toast.error(errorText(error));
      }
    });

  const isItem = values.scope === "item";
  return (
    <RuleLayout
      title="Discounts & Promos"
      description="Create item discounts and cart promos while keeping the page structure consistent with the rest of the catalog."
      form={
        <>
          <div className="space-y-1">
            <h2 className="font-semibold">{values.id === null ? "Create Discount Rule" : "Edit Discount Rule"}</h2>
            <p className="text-sm text-muted-foreground">Configure either item-level discounts or whole-cart promotions.</p>
          </div>
          <ScopeTabs
            tabs={[
              ["item", "Item Discounts"],
              ["cart", "Cart Promos"],
            ]}
            current={tab}
            onChange={(value) => switchTab(value as DiscountScope)}
          />
          <Field label="Name">
            {(props) => (
              <Input {...props} placeholder={tab === "item" ? "Item Sale" : "Whole Purchase Promo"} {...form.register("name")} />
            )}
          </Field>
          {isItem ? (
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
            <Field label="Type">
              {(props) => (
                <SelectBox
                  {...props}
                  aria-label="Discount type"
                  value={values.discount_type}
                  onChange={(discountType) => form.setValue("discount_type", discountType)}
                  options={[
                    ["percentage", "Percentage (%)"],
                    ["fixed", "Fixed (PHP)"],
                  ]}
                />
              )}
            </Field>
            <Field
              label={values.discount_type === "percentage" ? "Percent Value" : "Fixed Value"}
              error={errors.value?.message}
            >
              {(props) => <NumberBox {...props} {...form.register("value")} />}
            </Field>
          </div>
          <Field label="Minimum Purchase (PHP)" error={errors.min_purchase?.message}>
            {(props) => (
              // Read-only rather than disabled on the item tab: the stored value is still sent with the rule.
              <NumberBox
                {...props}
                readOnly={isItem}
                aria-disabled={isItem || undefined}
                className={isItem ? "cursor-not-allowed opacity-50" : undefined}
                {...form.register("min_purchase")}
              />
            )}
          </Field>
          <Field label="Notes">
            {(props) => (
              <Input {...props} placeholder="Optional note" {...form.register("notes")} />
            )}
          </Field>
          <CheckField
            label="Active"
            accessibleName="Discount active state"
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
      listTitle={tab === "item" ? "Item Discount Rules" : "Cart Promo Rules"}
      listText="Search and sort the saved rules before editing or archiving them."
      list={
        <RuleTable
          view={view}
          searchPlaceholder="Search discount rules..."
          searchLabel="Search discount rules"
          onRefresh={reload}
          loading={query.isFetching}
          loadingText="Loading discount rules..."
          emptyText="No rules yet."
          columns={[
            { label: "Name", key: "name" },
            { label: "Target", key: "target" },
            { label: "Value", key: "value" },
            { label: "Min Purchase", key: "min_purchase" },
          ]}
          rowKey={(rule) => rule.id}
          cells={(rule) => [
            <>
              <div className="font-medium">{rule.name}</div>
              <div className="text-xs text-muted-foreground">{rule.is_active ? "Active" : "Archived"}</div>
            </>,
            target(rule).shown,
            discountValueText(rule),
            formatMoney(rule.min_purchase),
          ]}
          actions={(rule) => (
            <>
              <Button
                variant="outline"
                size="sm"
                onClick={() => {
                  setTab(rule.scope === "cart" ? "cart" : "item");
                  form.reset(discountFormFrom(rule));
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
          title="Delete Discount Rule"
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

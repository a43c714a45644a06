// Pickup orders: the form's record, the status badge and the list filter.
import { z } from "zod";
import type { PickupOrder, PickupOrderInput } from "../../api/types";
import type { ListConfig } from "../../shared/table";
import { trimmedOrNull } from "../../shared/text";

export type PickupStatus = "waiting" | "ready" | "picked_up";

/** The entry form: its texts as typed; the schema turns them into the record sent. */
export const pickupSchema = z
  .object({
    customerName: z.string().trim().min(1, "Enter the customer name."),
    referenceNo: z.string().trim().min(1, "Enter the pickup reference number."),
    contactNumber: z.string(),
    // The picker's time goes unchanged.
    pickupTime: z.string(),
    itemsSummary: z.string(),
    notes: z.string(),
  })
  .transform((form): PickupOrderInput => ({
    customer_name: form.customerName,
    reference_no: form.referenceNo,
    contact_number: trimmedOrNull(form.contactNumber),
    pickup_time: form.pickupTime === "" ? null : form.pickupTime,
    notes: trimmedOrNull(form.notes),
    items_summary: trimmedOrNull(form.itemsSummary),
  }));

export type PickupForm = z.input<typeof pickupSchema>;

export const EMPTY_PICKUP_FORM: PickupForm = {
  customerName: "",
  referenceNo: "",
  contactNumber: "",
  pickupTime: "",
  itemsSummary: "",
  notes: "",
};

/** The badge text: the first underscore as a space, in capitals. */
export function statusText(status: string): string {
  return status.replace("_", " ").toUpperCase();
}

export type StatusTone = "green" | "cyan" | "amber";

export function pickupStatusTone(status: string): StatusTone {
  if (status === "picked_up") return "green";
  if (status === "ready") return "cyan";
  return "amber";
}

/** The queue's search (customer, reference, contact, items and the stored status), sort and day of creation. */
export const PICKUP_LIST = {
  searchFields: (row: PickupOrder) => [row.customer_name, row.reference_no, row.contact_number ?? "", row.items_summary ?? "", row.status],
  sortAccessors: {
    customer_name: (row: PickupOrder) => row.customer_name,
    reference_no: (row: PickupOrder) => row.reference_no,
    status: (row: PickupOrder) => row.status,
    pickup_time: (row: PickupOrder) => row.pickup_time ?? "",
    updated_at: (row: PickupOrder) => row.updated_at,
  },
  dateOf: (row: PickupOrder) => row.created_at,
} satisfies ListConfig<PickupOrder>;

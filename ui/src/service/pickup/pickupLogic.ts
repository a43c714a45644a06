// Pickup orders: the form's record, the status badge and the list filter.
import type { PickupOrder } from "../../api/types";
import type { ListConfig } from "../../shared/table";
import { trimmedOrNull } from "../../shared/text";

export type PickupStatus = "waiting" | "ready" | "picked_up";

export interface PickupForm {
  customerName: string;
  referenceNo: string;
  contactNumber: string;
  pickupTime: string;
  itemsSummary: string;
  notes: string;
}

export const EMPTY_PICKUP_FORM: PickupForm = {
  customerName: "",
  referenceNo: "",
  contactNumber: "",
  pickupTime: "",
  itemsSummary: "",
  notes: "",
};

export type PickupOrderInputRecord = {
  customer_name: string;
  reference_no: string;
  contact_number: string | null;
  pickup_time: string | null;
  notes: string | null;
  items_summary: string | null;
}

/** The record to send, or the first refusal. The picker's time goes unchanged. */
export function pickupInput(form: PickupForm): { input: PickupOrderInputRecord } | { error: string } {
  const customer = form.customerName.trim();
  if (customer === "") return { error: "Enter the customer name." };
  const reference = form.referenceNo.trim();
  if (reference === "") return { error: "Enter the pickup reference number." };
  return {
    input: {
      customer_name: customer,
      reference_no: reference,
      contact_number: trimmedOrNull(form.contactNumber),
      pickup_time: form.pickupTime === "" ? null : form.pickupTime,
      notes: trimmedOrNull(form.notes),
      items_summary: trimmedOrNull(form.itemsSummary),
    },
  };
}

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

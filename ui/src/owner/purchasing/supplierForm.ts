// The supplier dialog's form and its payload.
import { z } from "zod";
import type { Supplier, SupplierInput } from "../../api/types";
import { requiredText, trimmedOrNull } from "../../shared/text";

/** The dialog's check: a name. */
export const supplierSchema = z.object({
  name: requiredText("Supplier name is required."),
  contact_person: z.string(),
  phone: z.string(),
  email: z.string(),
  address: z.string(),
  notes: z.string(),
  is_active: z.boolean(),
});

export type SupplierForm = z.infer<typeof supplierSchema>;

export const EMPTY_SUPPLIER: SupplierForm = {
  name: "",
  contact_person: "",
  phone: "",
  email: "",
  address: "",
  notes: "",
  is_active: true,
};

export function supplierFormFrom(supplier: Supplier): SupplierForm {
  return {
    name: supplier.name,
    contact_person: supplier.contact_person ?? "",
    phone: supplier.phone ?? "",
    email: supplier.email ?? "",
    address: supplier.address ?? "",
    notes: supplier.notes ?? "",
    is_active: supplier.is_active,
  };
}

export function supplierPayload(form: SupplierForm): SupplierInput {
  return {
    name: form.name,
    contact_person: trimmedOrNull(form.contact_person),
    phone: trimmedOrNull(form.phone),
    email: trimmedOrNull(form.email),
    address: trimmedOrNull(form.address),
    notes: trimmedOrNull(form.notes),
    is_active: form.is_active,
  };
}

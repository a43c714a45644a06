// The store creation form's checks.
import { z } from "zod";
import type { StoreRegistration } from "../../api";
import { requiredText } from "../../shared/text";
import { OWNER_PIN_MAX_LENGTH, OWNER_PIN_MIN_LENGTH } from "./storeAnswer";

export const storeSetupSchema = z
  .object({
    storeName: requiredText("Store name is required."),
    ownerName: requiredText("Owner name is required."),
    email: z.string(),
    address: z.string(),
    barangay: z.string(),
    city: z.string(),
    province: z.string(),
    zipCode: z.string(),
    country: z.string(),
    password: z.string().min(1, "Password is required."),
    pin: z
      .string()
      .min(OWNER_PIN_MIN_LENGTH, `Owner PIN must be ${OWNER_PIN_MIN_LENGTH} to ${OWNER_PIN_MAX_LENGTH} characters.`)
      .max(OWNER_PIN_MAX_LENGTH, `Owner PIN must be ${OWNER_PIN_MIN_LENGTH} to ${OWNER_PIN_MAX_LENGTH} characters.`),
    pinConfirm: z.string(),
  })
  .refine((form) => form.pin === form.pinConfirm, {
    path: ["pinConfirm"],
    message: "The two PIN entries do not match.",
  });

export type StoreSetupValues = z.input<typeof storeSetupSchema>;

export const EMPTY_STORE_SETUP: StoreSetupValues = {
  storeName: "",
  ownerName: "",
  email: "",
  address: "",
  barangay: "",
  city: "",
  province: "",
  zipCode: "",
  country: "Philippines",
  password: "",
  pin: "",
  pinConfirm: "",
};

/** What register_store is sent: the form as typed, without the repeated PIN; a new store has no token. */
export function registrationOf(values: z.output<typeof storeSetupSchema>): StoreRegistration {
  const { pinConfirm: _repeat, ...store } = values;
  return { ...store, systemToken: "" };
}

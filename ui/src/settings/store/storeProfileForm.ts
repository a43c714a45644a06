// The store profile form and the record it saves.
import { z } from "zod";
import type { StoreProfile, StoreProfileUpdateInput } from "../../api/types";
import { trimmedOrNull } from "../../shared/text";

/** Texts as typed; the password trimmed, or null when blank so the stored one stays. */
export const storeProfileSchema = z.object({
  store_name: z.string(),
  owner_name: z.string(),
  address: z.string(),
  barangay: z.string(),
  city: z.string(),
  province: z.string(),
  zip_code: z.string(),
  country: z.string(),
  password: z.string().transform(trimmedOrNull),
}) satisfies z.ZodType<StoreProfileUpdateInput, StoreProfileForm>;

/** The stored texts, and the password box (empty unless a new one is typed). */
export type StoreProfileForm = Omit<StoreProfileUpdateInput, "password"> & { password: string };

export const EMPTY_STORE_PROFILE_FORM: StoreProfileForm = {
  store_name: "",
  owner_name: "",
  address: "",
  barangay: "",
  city: "",
  province: "",
  zip_code: "",
  country: "Philippines",
  password: "",
};

/** The form after a load: the stored texts, and never the password. */
export function formFromProfile(profile: StoreProfile): StoreProfileForm {
  return {
    store_name: profile.store_name,
    owner_name: profile.owner_name,
    address: profile.address,
    barangay: profile.barangay ?? "",
    city: profile.city,
    province: profile.province,
    zip_code: profile.zip_code,
    country: profile.country,
    password: "",
  };
}

// The store profile form and the record it saves.
import type { StoreProfile, StoreProfileUpdateInput } from "../../api/types";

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

/** Texts as typed; the password trimmed, or null when blank so the stored one stays. */
export function storeProfileInput(form: StoreProfileForm): StoreProfileUpdateInput {
  const password = form.password.trim();
  return {
    store_name: form.store_name,
    owner_name: form.owner_name,
    address: form.address,
    barangay: form.barangay,
    city: form.city,
    province: form.province,
    zip_code: form.zip_code,
    country: form.country,
    password: password === "" ? null : password,
  };
}

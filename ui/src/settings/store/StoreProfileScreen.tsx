// The store's name, owner and address, and the owner's quick help page.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { updateStoreProfile } from "../../api";
import { storeProfileQuery } from "../../api/queries";
import type { StoreProfileUpdateInput } from "../../api/types";
import { FormField, TextField, useZodForm } from "../../shared/form";
import { Button, Input } from "../../shared/ui/primitives";
import { TitledCard } from "../../shared/ui/sections";
import { PageHeader } from "../../shared/ui/table";
import { useGuardedMutation } from "../../shared/mutation";
import { useFailureToast } from "../../shared/query";
import { EMPTY_STORE_PROFILE_FORM, formFromProfile, storeProfileSchema, type StoreProfileForm } from "./storeProfileForm";

type TextKey = Exclude<keyof StoreProfileForm, "password">;

const FIELDS: ReadonlyArray<{ key: TextKey; label: string; wide?: boolean }> = [
  { key: "store_name", label: "Store Name" },
  { key: "owner_name", label: "Owner Name" },
];
const ADDRESS_FIELDS: ReadonlyArray<{ key: TextKey; label: string; wide?: boolean }> = [
  { key: "address", label: "Street Address", wide: true },
  { key: "barangay", label: "Barangay" },
  { key: "city", label: "City / Municipality" },
  { key: "province", label: "Province" },
  { key: "zip_code", label: "Zip Code" },
  { key: "country", label: "Country" },
];


export function StoreProfileScreen() {
  const profile = useQuery(storeProfileQuery());
  useFailureToast(profile, "Failed to load the local store profile.", "Failed to load the local store profile.");
  // Every answer fills the form again with what the back end holds.
  const form = useZodForm(storeProfileSchema, {
    defaultValues: EMPTY_STORE_PROFILE_FORM,
    values: profile.data ? formFromProfile(profile.data) : profile.isSuccess ? EMPTY_STORE_PROFILE_FORM : undefined,
  });
  // The address the last save answered, else the loaded one.
  const [savedEmail, setSavedEmail] = useState<string | null>(null);
  const email = savedEmail ?? profile.data?.email ?? "";
  const loading = profile.isPending;
  // A save after a failed load would overwrite the stored profile with the empty starting form.
  const loaded = profile.isSuccess;
  const save = useGuardedMutation({
    mutationFn: (input: StoreProfileUpdateInput) => updateStoreProfile(input),
    successText: "Store profile updated locally.",
    onSuccess: (saved) => {
      form.setValue("password", "");
      setSavedEmail(saved.email);
    },
  });

  const field = ({ key, label, wide }: { key: TextKey; label: string; wide?: boolean }) => (
    <TextField key={key} form={form} name={key} id={`store-${key}`} label={label} disabled={loading} className={wide ? "sm:col-span-2" : undefined} />
  );

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title="Store Profile" />
      <TitledCard className="max-w-3xl" title="Business Details">
        <form noValidate className="flex flex-col gap-4" onSubmit={form.handleSubmit((input) => save.run(input))}>
          <div className="grid gap-4 sm:grid-cols-2">
            {FIELDS.map(field)}
            <FormField id="store-email" label="Account Email" className="sm:col-span-2">
              {(ids) => <Input {...ids} value={email} readOnly disabled />}
            </FormField>
            {ADDRESS_FIELDS.map(field)}
            <TextField
              form={form}
              name="password"
              id="store-password"
              label="Local Cloud Password Cache (optional)"
              className="sm:col-span-2"
              type="password"
              autoComplete="new-password"
              placeholder="Only updates the local cached value for now"
              disabled={loading}
            />
          </div>
          <div>
            <Button type="submit" disabled={loading || !loaded || save.busy}>
              {save.busy ? "Saving..." : "Save Store Profile"}
            </Button>
          </div>
        </form>
      </TitledCard>
    </div>
  );
}

const FAQ = [
  {
    question: "How can updates stay private?",
    answer: "Ship signed installers, private downloads, or a managed updater feed. Users receive binaries, not your source code.",
  },
  {
    question: "Why cache notifications locally?",
    answer: "Messages fetched once from the cloud can be reused from SQLite to reduce repeat Firebase reads on every screen open.",
  },
];

export function DocumentationScreen() {
  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title="Documentation"
        description="Keep quick owner guidance inside the dashboard while richer linked guides are still being expanded."
      />
      <TitledCard
        className="max-w-3xl"
        title="Quick Help"
        description="A starter FAQ area for owners. This can later be replaced with richer help articles or linked documentation."
        contentClassName="flex flex-col gap-3"
      >
        {FAQ.map((entry) => (
          <div key={entry.question} className="rounded-lg border p-4">
            <p className="font-semibold">{entry.question}</p>
            <p className="mt-1 text-sm text-muted-foreground">{entry.answer}</p>
          </div>
        ))}
      </TitledCard>
    </div>
  );
}

// The store's name, owner and address, and the owner's quick help page.
import { useState } from "react";
import { toast } from "sonner";
import { errorText, getStoreProfile, updateStoreProfile } from "../../api";
import { Button, Card, CardContent, CardDescription, CardHeader, CardTitle, Input, Label } from "../../shared/ui/primitives";
import { PageHeader } from "../../shared/ui/table";
import { cn } from "../../shared/ui/cn";
import { useGuardedAction, useOnOpen } from "../../service/screenHooks";
import { EMPTY_STORE_PROFILE_FORM, formFromProfile, storeProfileInput, type StoreProfileForm } from "./storeProfileForm";

const FIELDS: ReadonlyArray<{ key: keyof StoreProfileForm; label: string; wide?: boolean }> = [
  { key: "store_name", label: "Store Name" },
  { key: "owner_name", label: "Owner Name" },
];
const ADDRESS_FIELDS: ReadonlyArray<{ key: keyof StoreProfileForm; label: string; wide?: boolean }> = [
  { key: "address", label: "Street Address", wide: true },
  { key: "barangay", label: "Barangay" },
  { key: "city", label: "City / Municipality" },
  { key: "province", label: "Province" },
  { key: "zip_code", label: "Zip Code" },
  { key: "country", label: "Country" },
];

export function StoreProfileScreen() {
  const [form, setForm] = useState<StoreProfileForm>(EMPTY_STORE_PROFILE_FORM);
  const [email, setEmail] = useState("");
  const [loading, setLoading] = useState(true);
  // A save after a failed load would overwrite the stored profile with the empty starting form.
  const [loaded, setLoaded] = useState(false);
  const save = useGuardedAction();

  useOnOpen(() => {
    getStoreProfile().then(
      (profile) => {
        if (profile !== null) {
          setForm(formFromProfile(profile));
          setEmail(profile.email);
        }
        setLoaded(true);
        setLoading(false);
      },
      (error: unknown) => {
        console.error("Failed to load the local store profile.", error);
        toast.error("Failed to load the local store profile.");
        setLoading(false);
      },
    );
  });

  const onSave = () =>
    save.run(async () => {
      try {
        const profile = await updateStoreProfile(storeProfileInput(form));
        setForm((current) => ({ ...current, password: "" }));
        setEmail(profile.email);
        toast.success("Store profile updated locally.");
      } catch (error) {
        toast.error(errorText(error));
      }
    });

  const field = ({ key, label, wide }: { key: keyof StoreProfileForm; label: string; wide?: boolean }) => (
    <div key={key} className={cn("flex flex-col gap-2", wide && "sm:col-span-2")}>
      <Label htmlFor={`store-${key}`}>{label}</Label>
      <Input
        id={`store-${key}`}
        value={form[key]}
        disabled={loading}
        onChange={(event) => setForm((current) => ({ ...current, [key]: event.target.value }))}
      />
    </div>
  );

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title="Store Profile" />
      <Card className="max-w-3xl">
        <CardHeader>
          <CardTitle>Business Details</CardTitle>
        </CardHeader>
        <CardContent className="flex flex-col gap-4">
          <div className="grid gap-4 sm:grid-cols-2">
            {FIELDS.map(field)}
            <div className="flex flex-col gap-2 sm:col-span-2">
              <Label htmlFor="store-email">Account Email</Label>
              <Input id="store-email" value={email} readOnly disabled />
            </div>
            {ADDRESS_FIELDS.map(field)}
            <div className="flex flex-col gap-2 sm:col-span-2">
              <Label htmlFor="store-password">Local Cloud Password Cache (optional)</Label>
              <Input
                id="store-password"
                type="password"
                autoComplete="new-password"
                placeholder="Only updates the local cached value for now"
                value={form.password}
                disabled={loading}
                onChange={(event) => setForm((current) => ({ ...current, password: event.target.value }))}
              />
            </div>
          </div>
          <div>
            <Button disabled={loading || !loaded || save.busy} onClick={() => void onSave()}>
              {save.busy ? "Saving..." : "Save Store Profile"}
            </Button>
          </div>
        </CardContent>
      </Card>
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
      <Card className="max-w-3xl">
        <CardHeader>
          <CardTitle>Quick Help</CardTitle>
          <CardDescription>
            A starter FAQ area for owners. This can later be replaced with richer help articles or linked documentation.
          </CardDescription>
        </CardHeader>
        <CardContent className="flex flex-col gap-3">
          {FAQ.map((entry) => (
            <div key={entry.question} className="rounded-lg border p-4">
              <p className="font-semibold">{entry.question}</p>
              <p className="mt-1 text-sm text-muted-foreground">{entry.answer}</p>
            </div>
          ))}
        </CardContent>
      </Card>
    </div>
  );
}

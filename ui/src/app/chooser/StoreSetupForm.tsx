// Creating the store on a fresh terminal: the only place where the store record is made.
import { useState, type FormEvent } from "react";
import { toast } from "sonner";
import { errorText, registerStore, type StoreRegistration } from "../../api";
import { Button, Input, Label } from "../../shared/ui/primitives";

/** The owner PIN is typed on the chooser's field, which holds at most six characters. */
export const OWNER_PIN_MAX_LENGTH = 6;
export const OWNER_PIN_MIN_LENGTH = 4;

const EMPTY: StoreRegistration = {
  storeName: "",
  ownerName: "",
  address: "",
  barangay: "",
  city: "",
  province: "",
  zipCode: "",
  country: "Philippines",
  email: "",
  password: "",
  pin: "",
  systemToken: "",
};

/** What keeps the form from being sent, or null when it may go. */
export function registrationProblem(form: StoreRegistration, pinConfirm: string): string | null {
  if (form.storeName.trim() === "") return "Store name is required.";
  if (form.ownerName.trim() === "") return "Owner name is required.";
  if (form.password === "") return "Password is required.";
  if (form.pin.length < OWNER_PIN_MIN_LENGTH || form.pin.length > OWNER_PIN_MAX_LENGTH) {
    return `Owner PIN must be ${OWNER_PIN_MIN_LENGTH} to ${OWNER_PIN_MAX_LENGTH} characters.`;
  }
  if (form.pin !== pinConfirm) return "The two PIN entries do not match.";
  return null;
}

function Field({
  id,
  label,
  className,
  ...input
}: { id: string; label: string; className?: string } & React.InputHTMLAttributes<HTMLInputElement>) {
  return (
    <div className={className}>
      <Label htmlFor={id} className="mb-1.5 block text-xs text-muted-foreground">
        {label}
      </Label>
      <Input id={id} {...input} />
    </div>
  );
}

export function StoreSetupForm({ onCreated }: { onCreated: () => void }) {
  const [form, setForm] = useState<StoreRegistration>(EMPTY);
  const [pinConfirm, setPinConfirm] = useState("");
  const [saving, setSaving] = useState(false);
  const set = (key: keyof StoreRegistration) => (event: React.ChangeEvent<HTMLInputElement>) =>
    setForm((current) => ({ ...current, [key]: event.target.value }));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const problem = registrationProblem(form, pinConfirm);
    if (problem) {
      toast.error(problem);
      return;
    }
    setSaving(true);
    try {
      const message = await registerStore(form);
      toast.success(message);
      onCreated();
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setSaving(false);
    }
  };

  return (
    <form onSubmit={submit} className="space-y-4" aria-label="Create store">
      <div className="grid grid-cols-2 gap-3">
        <Field id="store-name" label="Store name" className="col-span-2" value={form.storeName} onChange={set("storeName")} autoFocus />
        <Field id="owner-name" label="Owner name" value={form.ownerName} onChange={set("ownerName")} />
        <Field id="owner-email" label="Email" type="email" value={form.email} onChange={set("email")} />
        <Field id="store-address" label="Street address" className="col-span-2" value={form.address} onChange={set("address")} />
        <Field id="store-barangay" label="Barangay" value={form.barangay} onChange={set("barangay")} />
        <Field id="store-city" label="City" value={form.city} onChange={set("city")} />
        <Field id="store-province" label="Province" value={form.province} onChange={set("province")} />
        <Field id="store-zip" label="Zip code" value={form.zipCode} onChange={set("zipCode")} />
        <Field id="store-country" label="Country" className="col-span-2" value={form.country} onChange={set("country")} />
        <Field id="owner-password" label="Owner password" type="password" className="col-span-2" value={form.password} onChange={set("password")} autoComplete="new-password" />
        <Field id="owner-pin" label="Owner PIN" type="password" maxLength={OWNER_PIN_MAX_LENGTH} value={form.pin} onChange={set("pin")} autoComplete="off" />
        <Field id="owner-pin-confirm" label="Repeat PIN" type="password" maxLength={OWNER_PIN_MAX_LENGTH} value={pinConfirm} onChange={(event) => setPinConfirm(event.target.value)} autoComplete="off" />
      </div>
      <Button type="submit" className="h-11 w-full" disabled={saving}>
        {saving ? "Creating store..." : "Create Store"}
      </Button>
    </form>
  );
}

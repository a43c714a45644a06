// The first screen: choose what this window becomes (service terminal, owner dashboard or kiosk).
import { useEffect, useRef, useState, type FormEvent, type ReactNode } from "react";
import { useNavigate } from "react-router";
import { toast } from "sonner";
import { Store, TabletSmartphone, UserCog } from "lucide-react";
import { checkHasStore, errorText, verifyPin, type StoreSummary } from "../../api";
import { Button, Input, Label } from "../../shared/ui/primitives";
import counterScene from "../../assets/counter-scene.svg";
import { OWNER_PIN_MAX_LENGTH, StoreSetupForm } from "./StoreSetupForm";

type Mode = "SELECT" | "PIN_ENTRY";

function ChoiceButton({ icon, label, onClick }: { icon: ReactNode; label: string; onClick: () => void }) {
  return (
    <Button variant="outline" className="h-14 w-full justify-start gap-3 px-5 text-base [&_svg]:size-5" onClick={onClick}>
      {icon}
      {label}
    </Button>
  );
}

export function TerminalChooserScreen() {
  const navigate = useNavigate();
  // undefined while the answer is awaited, null when there is no store.
  const [store, setStore] = useState<StoreSummary | null | undefined>(undefined);
  const [mode, setMode] = useState<Mode>("SELECT");
  const [pin, setPin] = useState("");
  const [validating, setValidating] = useState(false);
  const pinInput = useRef<HTMLInputElement>(null);

  const loadStore = () => {
    checkHasStore()
      .then((answer) => setStore(answer))
      .catch((error) => {
        console.error("Failed to check the store", error);
        setStore(null);
      });
  };
  useEffect(loadStore, []);

  useEffect(() => {
    if (mode === "PIN_ENTRY") pinInput.current?.focus();
  }, [mode]);

  const unlock = async (event: FormEvent) => {
    event.preventDefault();
    setValidating(true);
    try {
      const granted = await verifyPin(pin);
      if (granted) {
        toast.success("Access Granted");
        navigate("/owner-dashboard");
      } else {
        toast.error("Invalid PIN");
        setPin("");
      }
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setValidating(false);
    }
  };

  let content: ReactNode;
  if (store === undefined) {
    content = <p className="py-10 text-center text-sm text-muted-foreground">Checking this terminal...</p>;
  } else if (store === null) {
    content = (
      <>
        <div className="mb-6 text-center">
          <h1 className="text-2xl font-bold tracking-tight">Set Up Your Store</h1>
          <p className="mt-1 text-sm text-muted-foreground">
            No store is registered on this terminal yet. Create it to begin.
          </p>
        </div>
        <StoreSetupForm onCreated={loadStore} />
      </>
    );
  } else {
    content = (
      <>
        <div className="mb-8 text-center">
          <h1 className="text-3xl font-bold tracking-tight">{store.store_name}</h1>
          <p className="mt-1 text-sm text-muted-foreground">Offline Mode Active</p>
        </div>
        {mode === "SELECT" ? (
          <div className="flex flex-col gap-3">
            <ChoiceButton icon={<Store />} label="Service Terminal" onClick={() => navigate("/service-terminal")} />
            <ChoiceButton icon={<UserCog />} label="Owner Dashboard" onClick={() => setMode("PIN_ENTRY")} />
            {store.kiosk_show_on_login ? (
              <ChoiceButton icon={<TabletSmartphone />} label="Self-Order Kiosk" onClick={() => navigate("/kiosk")} />
            ) : null}
          </div>
        ) : (
          <form onSubmit={unlock} className="flex flex-col gap-4">
            <Label htmlFor="owner-pin-entry" className="text-center">
              Enter Owner PIN
            </Label>
            <Input
              id="owner-pin-entry"
              ref={pinInput}
              type="password"
              maxLength={OWNER_PIN_MAX_LENGTH}
              value={pin}
              onChange={(event) => setPin(event.target.value)}
              className="h-14 text-center text-2xl tracking-[0.5em]"
              autoComplete="off"
            />
            <Button type="submit" className="h-11 w-full bg-neutral-900 text-white hover:bg-neutral-800" disabled={validating}>
              {validating ? "Validating..." : "Unlock"}
            </Button>
            <Button variant="ghost" onClick={() => setMode("SELECT")}>
              Back
            </Button>
          </form>
        )}
      </>
    );
  }

  return (
    <div className="flex min-h-full items-center justify-center bg-neutral-100 p-4 dark:bg-neutral-950">
      <div className="flex w-full max-w-sm overflow-hidden rounded-2xl border bg-white shadow-xl md:max-w-5xl dark:bg-card">
        <div className="flex max-h-[calc(100vh-2rem)] w-full flex-col overflow-y-auto p-8 md:w-1/2 md:px-12">
          <div className="my-auto">{content}</div>
        </div>
        <div className="relative hidden min-h-[32rem] w-1/2 md:block">
          <img src={counterScene} alt="" className="absolute inset-0 h-full w-full object-cover opacity-50 grayscale" />
          <div className="absolute inset-0 bg-black/60" />
          <div className="relative flex h-full flex-col justify-end p-10 text-white">
            <h2 className="text-3xl font-bold">Secure Access</h2>
            <p className="mt-2 text-white/80">
              {store ? "Terminal is synchronized." : "Register this store to synchronize the terminal."}
            </p>
          </div>
        </div>
      </div>
    </div>
  );
}

// The first screen: choose what this window becomes (service terminal, owner dashboard or kiosk).
import { lazy, Suspense, useEffect, useState, type ReactNode } from "react";
import { useQuery } from "@tanstack/react-query";
import { useNavigate } from "react-router";
import { Store, TabletSmartphone, UserCog } from "lucide-react";
import { errorText } from "../../api";
import { storeQuery } from "../../api/queries";
import { Button } from "../../shared/ui/primitives";
import { ErrorState, LoadingState } from "../../shared/ui/states";
import counterScene from "../../assets/counter-scene.svg";
import { readStoreAnswer } from "./storeAnswer";

// The forms load when they are shown (the creation form only on a fresh terminal), so that the chooser, the
// first screen, does not wait for the form machinery.
const StoreSetupForm = lazy(() => import("./StoreSetupForm").then((m) => ({ default: m.StoreSetupForm })));
const OwnerPinForm = lazy(() => import("./OwnerPinForm").then((m) => ({ default: m.OwnerPinForm })));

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
  const store = useQuery({ ...storeQuery(), select: readStoreAnswer });
  const [mode, setMode] = useState<Mode>("SELECT");
  const [typedPin, setTypedPin] = useState("");

  useEffect(() => {
    if (store.error) console.error("Failed to check the store", store.error);
  }, [store.error]);

  let content: ReactNode;
  if (store.isPending) {
    content = <LoadingState text="Checking this terminal..." />;
  } else if (store.isError) {
    // Without a readable answer nothing is offered, least of all store creation, which would replace the
    // owner account of a store that exists.
    content = (
      <ErrorState
        title="Could not read this terminal's store"
        text={store.error instanceof Error ? store.error.message : errorText(store.error)}
        onRetry={() => void store.refetch()}
        retrying={store.isFetching}
      />
    );
  } else if (store.data === null) {
    content = (
      <>
        <div className="mb-4 text-center">
          <h1 className="text-2xl font-bold tracking-tight">Set Up Your Store</h1>
          <p className="mt-1 text-sm text-muted-foreground">No store is registered on this terminal yet.</p>
        </div>
        <Suspense fallback={<LoadingState />}>
          <StoreSetupForm onCreated={() => store.refetch()} />
        </Suspense>
      </>
    );
  } else {
    content = (
      <>
        <div className="mb-8 text-center">
          <h1 className="text-3xl font-bold tracking-tight">{store.data.store_name}</h1>
          <p className="mt-1 text-sm text-muted-foreground">Offline Mode Active</p>
        </div>
        {mode === "SELECT" ? (
          <div className="flex flex-col gap-3">
            <ChoiceButton icon={<Store />} label="Service Terminal" onClick={() => navigate("/service-terminal")} />
            <ChoiceButton icon={<UserCog />} label="Owner Dashboard" onClick={() => setMode("PIN_ENTRY")} />
            {store.data.kiosk_show_on_login ? (
              <ChoiceButton icon={<TabletSmartphone />} label="Self-Order Kiosk" onClick={() => navigate("/kiosk")} />
            ) : null}
          </div>
        ) : (
          <Suspense fallback={<LoadingState />}>
            <OwnerPinForm
              typed={typedPin}
              onBack={(typed) => {
                setTypedPin(typed);
                setMode("SELECT");
              }}
            />
          </Suspense>
        )}
      </>
    );
  }

  return (
    <div className="flex min-h-full items-center justify-center bg-neutral-100 p-4 dark:bg-neutral-950">
      <div className="flex w-full max-w-sm overflow-hidden rounded-2xl border bg-white shadow-xl md:max-w-5xl dark:bg-card">
        <div className="flex max-h-[calc(100vh-2rem)] w-full flex-col overflow-y-auto px-8 py-6 md:w-1/2 md:px-12">
          <div className="my-auto">{content}</div>
        </div>
        <div className="relative hidden min-h-[32rem] w-1/2 md:block">
          <img src={counterScene} alt="" className="absolute inset-0 h-full w-full object-cover opacity-50 grayscale" />
          <div className="absolute inset-0 bg-black/60" />
          <div className="relative flex h-full flex-col justify-end p-10 text-white">
            <h2 className="text-3xl font-bold">Secure Access</h2>
            <p className="mt-2 text-white/80">
              {store.data ? "Terminal is synchronized." : "Register this store to synchronize the terminal."}
            </p>
          </div>
        </div>
      </div>
    </div>
  );
}

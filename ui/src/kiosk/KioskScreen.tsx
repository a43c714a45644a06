// The self-order kiosk at /kiosk: the storefront wrapped with where it runs and who may leave it. Inside the
// desktop window it is always the locked in-store kiosk; in a browser `mode=secure` locks it and any other mode
// opens the customer kiosk. Once opened with the PIN, the secure kiosk holds the page (shared/kioskLock) until it
// is left with the PIN; a page loaded again meanwhile opens straight into the storefront.
import { useEffect, useLayoutEffect, useMemo, useState, type ReactNode } from "react";
import { useNavigate } from "react-router";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Dialog } from "radix-ui";
import { toast } from "sonner";
import { Lock } from "lucide-react";
import { z } from "zod";
import { errorText } from "../api/bridge";
import type { KioskSessionReceipt } from "../api/types";
import {
  ReceiptView,
  receiptFromKioskReceipt,
  saveReceiptImage,
  shareReceiptImage,
  type ReceiptDocument,
} from "../receipts";
import { useZodForm } from "../shared/form";
import { kioskLockPath, lockToKiosk, releaseKioskLock } from "../shared/kioskLock";
import { useGuardedMutation } from "../shared/mutation";
import { kioskScreenQueries } from "../api/queries";
import { useReceiptSettings } from "../receipts/useReceiptSettings";
import { useFailureLog, useFailureToast } from "../shared/query";
import { kioskBackend, type KioskBackend, type PinCheck } from "./backend";
import { pinThrottledText } from "./pinWait";
import { activeCharges, activeDiscounts } from "./cart";
import { KioskShell, type KioskOrderDraft } from "./KioskShell";
import { keepOpenUnderScreensaver } from "./ScreensaverOverlay";
import { DEFAULT_DISPLAY_CONFIG, DEFAULT_SCREENSAVER_CONFIG } from "./model";
import { DefaultPinNotice, useKioskPinIsDefault } from "./DefaultPinNotice";

export const RECEIPT_POLL_MS = 3000;
export const SESSION_NOT_READY = "Kiosk session is not ready.";

interface ShownReceipt {
  reference: string;
  document: ReceiptDocument;
}

/** Pins the light palette on the document while the kiosk is open; the previous look comes back afterwards. */
function useLightDocument() {
  useLayoutEffect(() => {
    const root = document.documentElement;
    const had = ["dark", "light"].filter((c) => root.classList.contains(c));
    const scheme = root.style.colorScheme;
    root.classList.remove("dark", "light");
    root.style.colorScheme = "light";
    return () => {
      root.classList.remove("dark", "light");
      root.classList.add(...had);
      root.style.colorScheme = scheme;
    };
  }, []);
}

function useFullscreenFlag(): boolean {
  const [fullscreen, setFullscreen] = useState(() => document.fullscreenElement != null);
  useEffect(() => {
    const changed = () => setFullscreen(document.fullscreenElement != null);
    document.addEventListener("fullscreenchange", changed);
    return () => document.removeEventListener("fullscreenchange", changed);
  }, []);
  return fullscreen;
}

/** Asks for fullscreen on the document; must run inside the user's gesture. */
function requestFullscreen(): Promise<void> {
  const root = document.documentElement;
  if (typeof root.requestFullscreen !== "function") return Promise.reject(new Error("Fullscreen is not available."));
  try {
    return root.requestFullscreen();
  } catch (error) {
    return Promise.reject(error);
  }
}

function leaveFullscreen(): Promise<void> {
  if (document.fullscreenElement == null || typeof document.exitFullscreen !== "function") return Promise.resolve();
  return document.exitFullscreen().catch(() => undefined);
}

function readReceipt(answer: KioskSessionReceipt | null): ShownReceipt | null {
  if (!answer) return null;
  const payload = JSON.parse(answer.receipt_json) as unknown;
  if (typeof payload !== "object" || payload === null) return null;
  const reference = (payload as { reference?: unknown }).reference;
  if (typeof reference !== "string" || reference === "") return null;
  return { reference, document: receiptFromKioskReceipt(payload as Record<string, unknown>) };
}

const pinSchema = z.object({ pin: z.string() });

/**
 * A PIN box and its button. `onPin` gets the PIN and `clear`, which empties the box once the check has answered;
 * `beforeCheck` runs inside the press itself (what only a user's gesture may do, such as asking for fullscreen)
 * and what it answers is handed to `onPin` with the PIN.
 */
function PinForm<Started = undefined>({
  label,
  placeholder,
  submitText,
  onPin,
  beforeCheck,
  className,
  inputClassName,
  buttonClassName,
  children,
}: {
  label: string;
  placeholder: string;
  submitText: string;
  onPin: (pin: string, clear: () => void, started: Started | undefined) => void;
  beforeCheck?: () => Started;
  className: string;
  inputClassName: string;
  buttonClassName: string;
  children?: ReactNode;
}) {
  const form = useZodForm(pinSchema, { defaultValues: { pin: "" } });
  const clear = () => form.reset();
  return (
    <form
      noValidate
      onSubmit={(event) => {
        const started = beforeCheck?.();
        void form.handleSubmit(({ pin }) => onPin(pin, clear, started))(event);
      }}
      className={className}
    >
      <input type="password" aria-label={label} placeholder={placeholder} maxLength={6} autoFocus {...form.register("pin")} className={inputClassName} />
      <button type="submit" className={buttonClassName}>
        {submitText}
      </button>
      {children}
    </form>
  );
}

export function KioskScreen({ backend: given }: { backend?: KioskBackend } = {}) {
  const backend = useMemo(() => given ?? kioskBackend(), [given]);
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const params = useMemo(() => new URLSearchParams(window.location.search), []);
  const fixedSession = (params.get("session") ?? "").trim();
  // A kiosk that holds the page stays the secure kiosk, whatever address the page was loaded from meanwhile.
  const secure = backend.desktop || params.get("mode") === "secure" || kioskLockPath() !== null;
  // The window asks the back end through commands, a browser through the LAN API, whose answers differ in form.
  const via = backend.desktop ? "bridge" : "lan";

  useLightDocument();
  const fullscreen = useFullscreenFlag();

  const [locked, setLocked] = useState(() => secure && kioskLockPath() === null);
  // Only the window asks: a kiosk browser on the shop's network is never told that the PIN is the default.
  const defaultPin = useKioskPinIsDefault(backend.desktop && secure && locked);
  const [exitOpen, setExitOpen] = useState(false);

  useEffect(() => {
    if (!backend.desktop && !secure) void backend.ping();
  }, [backend, secure]);

  const store = useQuery(kioskScreenQueries.storeName(via, () => backend.storeName()));
  useFailureLog(store, "Store info fetch failed");
  const storeName = store.data ?? "Loading...";
  // In the window the kiosk reads the receipt settings as every screen does.
  const receiptSettings = useReceiptSettings(backend.desktop ? undefined : () => backend.receiptSettings());
  const kioskData = useQuery(kioskScreenQueries.data(via, () => backend.loadData()));
  useFailureToast(kioskData, "Failed to load kiosk data.", "Failed to load kiosk data");
  const sessionQuery = kioskScreenQueries.session(via, fixedSession, () =>
    fixedSession !== "" ? Promise.resolve(fixedSession) : backend.nextSession(),
  );
  const session = useQuery(sessionQuery);
  useFailureToast(session, "Failed to prepare kiosk session.", "Failed to prepare kiosk session");
  const sessionId = session.data ?? "";
  // The session's receipt: at once and then every 3 seconds; a tick waits for the poll still running.
  const receiptQuery = useQuery({
    ...kioskScreenQueries.receipt(via, sessionId, () => backend.receipt(sessionId)),
    select: readReceipt,
    enabled: sessionId !== "",
    refetchInterval: RECEIPT_POLL_MS,
    refetchIntervalInBackground: true,
  });
  useFailureLog(receiptQuery, "Kiosk receipt poll failed");
  const receipt = receiptQuery.data ?? null;

  const refusedPin = (check: PinCheck, wrongText: string) => {
    toast.error(check.outcome === "throttled" ? pinThrottledText(check.retryAfterSeconds) : wrongText);
  };

  const unlock = useGuardedMutation({
    mutationFn: async ({ pin, entering }: { pin: string; entering: Promise<boolean> | undefined; clear: () => void }) => {
      try {
        const check = await backend.verifyPin(pin.trim(), "kiosk_unlock");
        if (check.outcome !== "matched" && (await entering)) await leaveFullscreen();
        return check;
      } catch (error) {
        if (await entering) await leaveFullscreen();
        throw error;
      }
    },
    onSuccess: (check, { clear }) => {
      if (check.outcome === "matched") {
        lockToKiosk(window.location.pathname + window.location.search);
        setLocked(false);
      } else {
        refusedPin(check, "Invalid Kiosk PIN");
      }
      clear();
    },
    onError: (error) => {
      console.error("Kiosk PIN check failed", error);
      toast.error("Failed to verify PIN.");
    },
  });

  const exit = useGuardedMutation({
    mutationFn: ({ pin }: { pin: string; clear: () => void }) => backend.verifyPin(pin.trim(), "kiosk_exit"),
    onSuccess: async (check, { clear }) => {
      if (check.outcome !== "matched") {
        refusedPin(check, "Invalid Security PIN");
        clear();
        return;
      }
      releaseKioskLock();
      await leaveFullscreen();
      setExitOpen(false);
      // The desktop goes back to the terminal chooser. A browser has no chooser to go to: it opens this kiosk
      // afresh at its lock screen, where staff start it again.
      if (backend.desktop) navigate("/login");
      else window.location.replace(window.location.pathname + window.location.search);
    },
    onError: (error) => {
      console.error("Kiosk PIN check failed", error);
      toast.error("Failed to verify PIN.");
    },
  });

  const toggleFullscreen = () => {
    if (fullscreen && secure) {
      setExitOpen(true);
    } else if (fullscreen) {
      void leaveFullscreen();
    } else {
      requestFullscreen().catch(() => toast.error("Fullscreen blocked."));
    }
  };

  // The queue number of the order just sent: shown large until the customer starts a new order.
  const [sentQueue, setSentQueue] = useState<string | null>(null);
  const sendOrder = useGuardedMutation({
    mutationFn: (order: KioskOrderDraft) => {
      // The text the customer is shown, as the back ends fail with theirs.
      if (sessionId === "") return Promise.reject(SESSION_NOT_READY);
      return backend.placeOrder({
        session_id: sessionId,
        source: secure ? "secure-kiosk" : "customer-kiosk",
        notes: null,
        lines: order.lines,
      });
    },
    onSuccess: (placed) => setSentQueue(placed.queue_number),
    onError: (error) => {
      console.error("Kiosk order failed", error);
      toast.error(errorText(error));
    },
  });

  const newSession = useGuardedMutation({
    mutationFn: async () => {
      if (receipt && sessionId !== "") await backend.acknowledge(sessionId, receipt.reference);
      return fixedSession !== "" ? fixedSession : backend.nextSession();
    },
    // The new id is the session's answer now; the receipt query follows it and the receipt closes.
    onSuccess: (id) => {
      queryClient.setQueryData(sessionQuery.queryKey, id);
      setSentQueue(null);
    },
    successText: "New customer session is ready.",
    onError: (error) => {
      console.error("Failed to start a new session", error);
      toast.error("Failed to start a new session.");
    },
  });

  const saveImage = (share: boolean) => {
    if (!receipt) return;
    const run = share ? shareReceiptImage : saveReceiptImage;
    run(receiptSettings, receipt.document, `${receipt.reference}-kiosk`).catch((error: unknown) =>
      toast.error(error instanceof Error ? error.message : errorText(error)),
    );
  };

  const charges = kioskData.data?.charges;
  const orderCharges = useMemo(() => activeCharges(charges ?? []), [charges]);
  const discounts = kioskData.data?.discounts;
  const orderDiscounts = useMemo(() => activeDiscounts(discounts ?? []), [discounts]);

  if (secure && locked) {
    return (
      <div className="kiosk-theme-scope flex h-dvh flex-col items-center justify-center gap-6 bg-zinc-950 p-6 text-white">
        <div className="grid size-16 place-items-center rounded-full bg-white/10">
          <Lock className="size-8" />
        </div>
        <div className="space-y-1 text-center">
          <h1 className="text-3xl font-black">Secure Kiosk</h1>
          <p className="text-zinc-400">Enter PIN to initialize fullscreen kiosk mode.</p>
        </div>
        {defaultPin ? (
          <DefaultPinNotice
            className="max-w-md"
            where="Change it in the Owner Dashboard under Self-Order Kiosk > Security PIN."
          />
        ) : null}
        <PinForm
          label="Kiosk security PIN"
          placeholder="Enter PIN"
          submitText="Start Kiosk"
          // Fullscreen is only granted inside the user's gesture, so it is asked at the press and given back on a
          // wrong PIN.
          beforeCheck={() => (unlock.busy ? undefined : requestFullscreen().then(() => true, () => false))}
          onPin={(pin, clear, entering) => void unlock.run({ pin, entering, clear })}
          className="flex w-full max-w-xs flex-col gap-3"
          inputClassName="h-12 rounded-xl border border-white/20 bg-white/10 px-4 text-center text-xl tracking-[0.4em] outline-none focus:ring-2 focus:ring-white/50"
          buttonClassName="h-12 rounded-xl bg-red-600 font-bold hover:bg-red-500"
        >
          {backend.desktop ? (
            <button type="button" onClick={() => navigate("/login")} className="h-10 rounded-xl text-sm text-zinc-300 hover:bg-white/10">
              Return to Terminal Chooser
            </button>
          ) : null}
        </PinForm>
      </div>
    );
  }

  return (
    <div className="relative h-dvh">
      <KioskShell
        badge={
          secure ? undefined : (
            <span className="rounded-full bg-black/70 px-3 py-1 text-xs font-semibold whitespace-nowrap text-white" data-testid="kiosk-session-badge">
              Session: {sessionId === "" ? "N/A" : sessionId}
            </span>
          )
        }
        storeName={storeName}
        secure={secure}
        fullscreen={fullscreen}
        onToggleFullscreen={toggleFullscreen}
        onExitRequest={() => setExitOpen(true)}
        catalog={kioskData.data?.catalog}
        display={kioskData.data?.display ?? DEFAULT_DISPLAY_CONFIG}
        screensaver={kioskData.data?.screensaver ?? DEFAULT_SCREENSAVER_CONFIG}
        screensaverOverWindow
        charges={orderCharges}
        discounts={orderDiscounts}
        modifiersQuery={backend.modifiersQuery}
        sessionLabel={sessionId}
        submitting={sendOrder.busy}
        onSendOrder={sendOrder.run}
      />

      <Dialog.Root open={exitOpen} onOpenChange={setExitOpen}>
        <Dialog.Portal>
          <Dialog.Overlay className="fixed inset-0 z-50 bg-black/60" />
          <Dialog.Content onInteractOutside={keepOpenUnderScreensaver} className="kiosk-theme-scope fixed top-1/2 left-1/2 z-50 w-[min(24rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 rounded-2xl bg-white p-6 text-zinc-900 shadow-xl">
            <Dialog.Title className="text-xl font-bold">Unlock System</Dialog.Title>
            <Dialog.Description className="mt-1 text-sm text-zinc-500">Enter Security PIN to close Kiosk Mode.</Dialog.Description>
            <PinForm
              label="Unlock kiosk PIN"
              placeholder="PIN"
              submitText="Confirm Unlock"
              onPin={(pin, clear) => void exit.run({ pin, clear })}
              className="mt-4 flex flex-col gap-3"
              inputClassName="h-11 rounded-xl border border-zinc-300 px-4 text-center text-lg tracking-[0.3em]"
              buttonClassName="h-11 rounded-xl bg-zinc-900 font-bold text-white"
            />
          </Dialog.Content>
        </Dialog.Portal>
      </Dialog.Root>

      <Dialog.Root open={sentQueue !== null && receipt === null}>
        <Dialog.Portal>
          <Dialog.Overlay className="fixed inset-0 z-50 bg-black/60" />
          <Dialog.Content
            onEscapeKeyDown={(e) => e.preventDefault()}
            onInteractOutside={(e) => e.preventDefault()}
            className="kiosk-theme-scope fixed top-1/2 left-1/2 z-50 flex w-[min(36rem,calc(100vw-1rem))] -translate-x-1/2 -translate-y-1/2 flex-col items-center gap-4 rounded-2xl bg-white p-6 text-center text-zinc-900 shadow-xl sm:p-8"
          >
            <Dialog.Title className="text-xl font-bold">Your Queue Number</Dialog.Title>
            <p className="text-[clamp(2rem,10vw,3.75rem)] leading-tight font-black tracking-tight break-all tabular-nums" data-testid="kiosk-sent-queue">
              {sentQueue}
            </p>
            <Dialog.Description className="text-lg text-zinc-600">
              Your order was sent to the counter. Listen for this number.
            </Dialog.Description>
            <button
              type="button"
              onClick={() => setSentQueue(null)}
              className="h-12 w-full rounded-xl bg-red-600 text-lg font-bold text-white focus-visible:ring-4 focus-visible:ring-red-300 focus-visible:outline-none"
            >
              Start New Order
            </button>
          </Dialog.Content>
        </Dialog.Portal>
      </Dialog.Root>

      <Dialog.Root open={receipt !== null}>
        <Dialog.Portal>
          <Dialog.Overlay className="fixed inset-0 z-50 bg-black/60" />
          <Dialog.Content
            onEscapeKeyDown={(e) => e.preventDefault()}
            onInteractOutside={(e) => e.preventDefault()}
            className="kiosk-theme-scope fixed inset-0 z-50 flex flex-col bg-white p-4 text-zinc-900 sm:inset-auto sm:top-1/2 sm:left-1/2 sm:max-h-[92dvh] sm:w-[30rem] sm:-translate-x-1/2 sm:-translate-y-1/2 sm:rounded-2xl sm:p-6 sm:shadow-xl"
          >
            <Dialog.Title className="text-xl font-bold">Digital Receipt</Dialog.Title>
            <Dialog.Description className="text-sm text-zinc-500">Review the receipt and save a copy on this device.</Dialog.Description>
            {sentQueue ? (
              <p className="mt-2 text-lg font-bold" data-testid="kiosk-receipt-queue">
                Queue <span className="tabular-nums">{sentQueue}</span>
              </p>
            ) : null}
            <div className="my-3 min-h-0 flex-1 overflow-y-auto rounded-xl bg-zinc-100 p-3">
              {receipt ? <ReceiptView settings={receiptSettings} document={receipt.document} /> : null}
            </div>
            <div className="grid grid-cols-2 gap-2">
              <button type="button" onClick={() => saveImage(false)} className="h-11 rounded-xl border border-zinc-300 font-semibold">
                Print Receipt
              </button>
              <button type="button" onClick={() => saveImage(true)} className="h-11 rounded-xl border border-zinc-300 font-semibold">
                Share Receipt
              </button>
              <button type="button" onClick={() => void newSession.run()} className="h-11 rounded-xl border border-zinc-300 font-semibold">
                Close
              </button>
              <button type="button" onClick={() => void newSession.run()} className="h-11 rounded-xl bg-red-600 font-bold text-white">
                New Session
              </button>
            </div>
          </Dialog.Content>
        </Dialog.Portal>
      </Dialog.Root>
    </div>
  );
}

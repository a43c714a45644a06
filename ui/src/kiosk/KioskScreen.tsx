// The self-order kiosk at /kiosk: the storefront wrapped with where it runs and who may leave it. Inside the
// desktop window it is always the locked in-store kiosk; in a browser `mode=secure` locks it and any other mode
// opens the customer kiosk. Once opened with the PIN, the secure kiosk holds the page (shared/kioskLock) until it
// is left with the PIN; a page loaded again meanwhile opens straight into the storefront.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type FormEvent } from "react";
import { useNavigate } from "react-router";
import { Dialog } from "radix-ui";
import { toast } from "sonner";
import { Lock } from "lucide-react";
import { errorText } from "../api/bridge";
import type { CatalogCharge, KioskDisplayConfig, KioskScreensaverConfig } from "../api/types";
import {
  DEFAULT_RECEIPT_SETTINGS,
  ReceiptView,
  receiptFromKioskReceipt,
  receiptSettingsFrom,
  saveReceiptImage,
  shareReceiptImage,
  type ReceiptDocument,
  type ReceiptSettingsValues,
} from "../receipts";
import { kioskLockPath, lockToKiosk, releaseKioskLock } from "../shared/kioskLock";
import { kioskBackend, type KioskBackend, type PinCheck } from "./backend";
import { pinThrottledText } from "./pinWait";
import { activeCharges } from "./cart";
import { KioskShell, type KioskOrderDraft } from "./KioskShell";
import { keepOpenUnderScreensaver } from "./ScreensaverOverlay";
import { DEFAULT_DISPLAY_CONFIG, DEFAULT_SCREENSAVER_CONFIG, type KioskCatalogEntry } from "./model";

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

function readReceipt(receiptJson: string): ShownReceipt | null {
  const payload = JSON.parse(receiptJson) as unknown;
  if (typeof payload !== "object" || payload === null) return null;
  const reference = (payload as { reference?: unknown }).reference;
  if (typeof reference !== "string" || reference === "") return null;
  return { reference, document: receiptFromKioskReceipt(payload as Record<string, unknown>) };
}

export function KioskScreen({ backend: given }: { backend?: KioskBackend } = {}) {
  const backend = useMemo(() => given ?? kioskBackend(), [given]);
  const navigate = useNavigate();
  const params = useMemo(() => new URLSearchParams(window.location.search), []);
  const fixedSession = (params.get("session") ?? "").trim();
  // A kiosk that holds the page stays the secure kiosk, whatever address the page was loaded from meanwhile.
  const secure = backend.desktop || params.get("mode") === "secure" || kioskLockPath() !== null;

  useLightDocument();
  const fullscreen = useFullscreenFlag();

  const [locked, setLocked] = useState(() => secure && kioskLockPath() === null);
  const [pin, setPin] = useState("");
  const [storeName, setStoreName] = useState("Loading...");
  const [sessionId, setSessionId] = useState("");
  const [display, setDisplay] = useState<KioskDisplayConfig>(DEFAULT_DISPLAY_CONFIG);
  const [screensaver, setScreensaver] = useState<KioskScreensaverConfig>(DEFAULT_SCREENSAVER_CONFIG);
  const [receiptSettings, setReceiptSettings] = useState<ReceiptSettingsValues>(DEFAULT_RECEIPT_SETTINGS);
  const [catalog, setCatalog] = useState<KioskCatalogEntry[]>([]);
  const [charges, setCharges] = useState<CatalogCharge[]>([]);
  const [receipt, setReceipt] = useState<ShownReceipt | null>(null);
  const [submitting, setSubmitting] = useState(false);
  const [exitOpen, setExitOpen] = useState(false);
  const busy = useRef({ pin: false, order: false, session: false, poll: false });

  const nextSessionId = useCallback(
    () => (fixedSession !== "" ? Promise.resolve(fixedSession) : backend.nextSession()),
    [backend, fixedSession],
  );

  useEffect(() => {
    let live = true;
    if (!backend.desktop && !secure) void backend.ping();
    backend.storeName().then(
      (name) => live && setStoreName(name),
      (error) => console.error("Store info fetch failed", error),
    );
    backend.receiptSettings().then(
      (settings) => live && setReceiptSettings(receiptSettingsFrom(settings ?? {})),
      (error) => console.error("Failed to load receipt settings", error),
    );
    backend.loadData().then(
      (data) => {
        if (!live) return;
        setCatalog(data.catalog);
        setCharges(data.charges);
        setDisplay(data.display);
        setScreensaver(data.screensaver);
      },
      (error) => {
        console.error("Failed to load kiosk data", error);
        if (live) toast.error("Failed to load kiosk data.");
      },
    );
    nextSessionId().then(
      (id) => live && setSessionId(id),
      (error) => {
        console.error("Failed to prepare kiosk session", error);
        if (live) toast.error("Failed to prepare kiosk session.");
      },
    );
    return () => {
      live = false;
    };
  }, [backend, secure, nextSessionId]);

  // The session's receipt: at once and then every 3 seconds; a tick is skipped while the last poll runs.
  useEffect(() => {
    if (sessionId === "") return;
    let live = true;
    const poll = async () => {
      if (busy.current.poll) return;
      busy.current.poll = true;
      try {
        const answer = await backend.receipt(sessionId);
        if (!live || !answer) return;
        const next = readReceipt(answer.receipt_json);
        if (next) setReceipt((shown) => (shown && shown.reference === next.reference ? shown : next));
      } catch (error) {
        console.error("Kiosk receipt poll failed", error);
      } finally {
        busy.current.poll = false;
      }
    };
    void poll();
    const timer = window.setInterval(() => void poll(), RECEIPT_POLL_MS);
    return () => {
      live = false;
      window.clearInterval(timer);
    };
  }, [backend, sessionId]);

  const refusedPin = (check: PinCheck, wrongText: string) => {
    toast.error(check.outcome === "throttled" ? pinThrottledText(check.retryAfterSeconds) : wrongText);
  };

  const unlock = async (event: FormEvent) => {
    event.preventDefault();
    if (busy.current.pin) return;
    busy.current.pin = true;
    // Fullscreen is only granted inside the user's gesture, so it is asked now and given back on a wrong PIN.
    const entering = requestFullscreen().then(
      () => true,
      () => false,
    );
    try {
      const check = await backend.verifyPin(pin.trim(), "kiosk_unlock");
      if (check.outcome === "matched") {
        lockToKiosk(window.location.pathname + window.location.search);
        setLocked(false);
        setPin("");
      } else {
        if (await entering) await leaveFullscreen();
        refusedPin(check, "Invalid Kiosk PIN");
        setPin("");
      }
    } catch (error) {
      console.error("Kiosk PIN check failed", error);
      if (await entering) await leaveFullscreen();
      toast.error("Failed to verify PIN.");
    } finally {
      busy.current.pin = false;
    }
  };

  const exit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy.current.pin) return;
    busy.current.pin = true;
    try {
      const check = await backend.verifyPin(pin.trim(), "kiosk_exit");
      if (check.outcome !== "matched") {
        refusedPin(check, "Invalid Security PIN");
        setPin("");
        return;
      }
      releaseKioskLock();
      await leaveFullscreen();
      setExitOpen(false);
      setPin("");
      // The desktop goes back to the terminal chooser. A browser has no chooser to go to: it opens this kiosk
      // afresh at its lock screen, where staff start it again.
      if (backend.desktop) navigate("/login");
      else window.location.replace(window.location.pathname + window.location.search);
    } catch (error) {
      console.error("Kiosk PIN check failed", error);
      toast.error("Failed to verify PIN.");
    } finally {
      busy.current.pin = false;
    }
  };

  const toggleFullscreen = () => {
    if (fullscreen && secure) {
      setPin("");
      setExitOpen(true);
    } else if (fullscreen) {
      void leaveFullscreen();
    } else {
      requestFullscreen().catch(() => toast.error("Fullscreen blocked."));
    }
  };

  const sendOrder = async (order: KioskOrderDraft) => {
    if (sessionId === "") {
      toast.error(SESSION_NOT_READY);
      throw new Error(SESSION_NOT_READY);
    }
    if (busy.current.order) throw new Error("An order is already being sent.");
    busy.current.order = true;
    setSubmitting(true);
    try {
      const placed = await backend.placeOrder({
        session_id: sessionId,
        source: secure ? "secure-kiosk" : "customer-kiosk",
        notes: null,
        lines: order.lines,
      });
      toast.success(`Queue ${placed.queue_number} sent to the counter.`);
    } catch (error) {
      console.error("Kiosk order failed", error);
      toast.error(errorText(error));
      throw error;
    } finally {
      busy.current.order = false;
      setSubmitting(false);
    }
  };

  const newSession = async () => {
    if (busy.current.session) return;
    busy.current.session = true;
    try {
      if (receipt && sessionId !== "") await backend.acknowledge(sessionId, receipt.reference);
      const id = await nextSessionId();
      setSessionId(id);
      setReceipt(null);
      toast.success("New customer session is ready.");
    } catch (error) {
      console.error("Failed to start a new session", error);
      toast.error("Failed to start a new session.");
    } finally {
      busy.current.session = false;
    }
  };

  const saveImage = (share: boolean) => {
    if (!receipt) return;
    const run = share ? shareReceiptImage : saveReceiptImage;
    run(receiptSettings, receipt.document, `${receipt.reference}-kiosk`).catch((error: unknown) =>
      toast.error(error instanceof Error ? error.message : errorText(error)),
    );
  };

  const loadModifiers = useCallback((itemId: number) => backend.modifiers(itemId), [backend]);
  const orderCharges = useMemo(() => activeCharges(charges), [charges]);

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
        <form onSubmit={unlock} className="flex w-full max-w-xs flex-col gap-3">
          <input
            type="password"
            aria-label="Kiosk security PIN"
            placeholder="Enter PIN"
            maxLength={6}
            autoFocus
            value={pin}
            onChange={(e) => setPin(e.target.value)}
            className="h-12 rounded-xl border border-white/20 bg-white/10 px-4 text-center text-xl tracking-[0.4em] outline-none focus:ring-2 focus:ring-white/50"
          />
          <button type="submit" className="h-12 rounded-xl bg-red-600 font-bold hover:bg-red-500">
            Start Kiosk
          </button>
          {backend.desktop ? (
            <button type="button" onClick={() => navigate("/login")} className="h-10 rounded-xl text-sm text-zinc-300 hover:bg-white/10">
              Return to Terminal Chooser
            </button>
          ) : null}
        </form>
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
        onExitRequest={() => {
          setPin("");
          setExitOpen(true);
        }}
        catalog={catalog}
        display={display}
        screensaver={screensaver}
        screensaverOverWindow
        charges={orderCharges}
        loadModifiers={loadModifiers}
        sessionLabel={sessionId}
        submitting={submitting}
        onSendOrder={sendOrder}
      />

      <Dialog.Root open={exitOpen} onOpenChange={setExitOpen}>
        <Dialog.Portal>
          <Dialog.Overlay className="fixed inset-0 z-50 bg-black/60" />
          <Dialog.Content onInteractOutside={keepOpenUnderScreensaver} className="kiosk-theme-scope fixed top-1/2 left-1/2 z-50 w-[min(24rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 rounded-2xl bg-white p-6 text-zinc-900 shadow-xl">
            <Dialog.Title className="text-xl font-bold">Unlock System</Dialog.Title>
            <Dialog.Description className="mt-1 text-sm text-zinc-500">Enter Security PIN to close Kiosk Mode.</Dialog.Description>
            <form onSubmit={exit} className="mt-4 flex flex-col gap-3">
              <input
                type="password"
                aria-label="Unlock kiosk PIN"
                placeholder="PIN"
                maxLength={6}
                autoFocus
                value={pin}
                onChange={(e) => setPin(e.target.value)}
                className="h-11 rounded-xl border border-zinc-300 px-4 text-center text-lg tracking-[0.3em]"
              />
              <button type="submit" className="h-11 rounded-xl bg-zinc-900 font-bold text-white">
                Confirm Unlock
              </button>
            </form>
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
              <button type="button" onClick={() => void newSession()} className="h-11 rounded-xl border border-zinc-300 font-semibold">
                Close
              </button>
              <button type="button" onClick={() => void newSession()} className="h-11 rounded-xl bg-red-600 font-bold text-white">
                New Session
              </button>
            </div>
          </Dialog.Content>
        </Dialog.Portal>
      </Dialog.Root>
    </div>
  );
}

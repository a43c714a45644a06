// The storefront's order sheet: the cart's lines with their choices, the estimate, and "Send to Queue". A line
// that the counter refused is marked, with its own "Remove" button.
import { Dialog } from "radix-ui";
import { Trash2 } from "lucide-react";
import { formatMoney } from "../shared/format";
import { cn } from "../shared/ui/cn";
import type { KioskCartLine } from "./cart";
import { keepOpenUnderScreensaver } from "./ScreensaverOverlay";

export const DEMO_ORDER_REFUSED = "These are sample items and cannot be ordered.";

export function KioskOrderSheet({
  open,
  onOpenChange,
  cart,
  lineAmounts,
  total,
  refusal,
  onRemove,
  sessionLabel,
  demo,
  onSend,
  sending,
  accent,
  tc,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  cart: readonly KioskCartLine[];
  /** Each line's amount as the sale charges it (its item discounts and charges in), by position. */
  lineAmounts: readonly number[];
  total: number;
  /** Why the last order was not taken; a line whose item it names in quotes is marked. */
  refusal: string | null;
  onRemove: (lineId: string) => void;
  sessionLabel?: string;
  demo: boolean;
  /** Without it the sheet has no "Send to Queue" (previews). */
  onSend?: () => void;
  sending?: boolean;
  accent: string;
  tc: (value: string) => string;
}) {
  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/50" />
        <Dialog.Content onInteractOutside={keepOpenUnderScreensaver} className="kiosk-theme-scope fixed top-1/2 left-1/2 z-50 flex max-h-[90dvh] w-[min(36rem,calc(100vw-1rem))] -translate-x-1/2 -translate-y-1/2 flex-col rounded-2xl bg-white p-5 text-zinc-900 shadow-xl">
          <Dialog.Title className="text-xl font-bold">Your Queue Order</Dialog.Title>
          <Dialog.Description className="text-sm text-zinc-500">
            {sessionLabel ? `Session ${sessionLabel}` : "Review items before sending them to the counter queue."}
          </Dialog.Description>
          <div className="mt-3 min-h-0 flex-1 space-y-2 overflow-y-auto">
            {cart.map((line, index) => (
              <OrderLine key={line.id} line={line} amount={lineAmounts[index] ?? line.quantity * line.unit_price} refused={refusal !== null && refusal.includes(`'${line.item.name}'`)} onRemove={() => onRemove(line.id)} tc={tc} />
            ))}
          </div>
          {refusal !== null ? (
            <p role="alert" className="mt-2 rounded-lg bg-red-50 px-3 py-2 text-sm font-medium text-red-700">
              {refusal}
            </p>
          ) : null}
          <div className="mt-3 flex items-center justify-between border-t border-zinc-200 pt-3">
            <span className="font-medium">Estimated total</span>
            <span className="text-lg font-black" data-testid="kiosk-estimate">{formatMoney(total)}</span>
          </div>
          {demo && onSend ? <p className="mt-2 text-sm text-amber-700">{DEMO_ORDER_REFUSED}</p> : null}
          <div className="mt-4 flex justify-end gap-2">
            <button type="button" onClick={() => onOpenChange(false)} className="rounded-xl border border-zinc-300 px-4 py-2.5 font-semibold">
              Keep Editing
            </button>
            {onSend ? (
              <button
                type="button"
                disabled={sending || cart.length === 0 || demo}
                onClick={onSend}
                className="rounded-xl px-5 py-2.5 font-bold text-white disabled:opacity-50"
                style={{ backgroundColor: accent }}
              >
                {sending ? "Sending..." : "Send to Queue"}
              </button>
            ) : null}
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

function OrderLine({
  line,
  amount,
  refused,
  onRemove,
  tc,
}: {
  line: KioskCartLine;
  amount: number;
  refused: boolean;
  onRemove: () => void;
  tc: (value: string) => string;
}) {
  return (
    <div className={cn("rounded-xl border p-3", refused ? "border-red-500 bg-red-50" : "border-zinc-200")} data-refused={refused || undefined}>
      <div className="flex items-start justify-between gap-3">
        <div className="min-w-0">
          <p className="font-semibold">{tc(line.item.name)}</p>
          <p className="text-sm text-zinc-500">
            Qty {line.quantity} x {formatMoney(line.unit_price)}
          </p>
        </div>
        <div className="flex items-center gap-2">
          <p className="font-bold whitespace-nowrap" data-testid="kiosk-line-amount">{formatMoney(amount)}</p>
          <button
            type="button"
            aria-label={`Remove ${line.item.name}`}
            onClick={onRemove}
            className={
              refused
                ? "inline-flex items-center gap-1 rounded-lg bg-red-600 px-2.5 py-1.5 text-sm font-semibold text-white hover:bg-red-700"
                : "rounded-lg p-1.5 text-zinc-500 hover:bg-zinc-100 hover:text-red-600"
            }
          >
            <Trash2 className="size-4" />
            {refused ? "Remove" : null}
          </button>
        </div>
      </div>
      {line.selected_options.length > 0 ? (
        <div className="mt-2 flex flex-wrap gap-1">
          {line.selected_options.map((o) => (
            <span key={`${o.modifier_id}-${o.id}`} className="rounded-full bg-zinc-100 px-2 py-0.5 text-xs">
              {o.quantity > 1 ? `${o.quantity}x ` : ""}
              {o.name}
              {o.price_delta > 0 ? ` (+${formatMoney(o.price_delta * o.quantity)})` : ""}
            </span>
          ))}
        </div>
      ) : null}
      {line.notes ? <p className="mt-1 text-xs text-zinc-500">Note: {line.notes}</p> : null}
    </div>
  );
}

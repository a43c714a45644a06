// The cart's lines: picture, name, chosen options, note, quantity controls and the line amount.
import { useState } from "react";
import { Minus, Plus, Trash2 } from "lucide-react";
import { cartThumbnail, type CartLine } from "../shared/cart";
import { formatMoney } from "../shared/format";
import { readNumberText } from "../shared/number";
import { Button, Input } from "../shared/ui/primitives";
import { settleLineQuantity } from "./checkoutLogic";

export function CartPanel({
  lines,
  lineAmounts,
  onChange,
}: {
  lines: CartLine[];
  /** Each line's amount as the sale charges it (its item discounts and charges in), by position. */
  lineAmounts?: readonly number[];
  onChange: (change: (lines: CartLine[]) => CartLine[]) => void;
}) {
  const setQuantity = (id: string, quantity: number) =>
    onChange((all) =>
      quantity <= 0 ? all.filter((l) => l.id !== id) : all.map((l) => (l.id === id ? { ...l, quantity } : l)),
    );
  return (
    <section aria-label="Cart">
      <h2 className="font-semibold">
        Cart <span className="text-sm font-normal text-muted-foreground">({lines.length})</span>
      </h2>
      {lines.length === 0 ? (
        <p className="py-4 text-center text-sm text-muted-foreground">The cart is empty.</p>
      ) : (
        <ul aria-label="Cart lines" className="divide-y">
          {lines.map((line, index) => (
            <CartLineRow
              key={line.id}
              line={line}
              amount={lineAmounts?.[index] ?? line.quantity * line.unitPrice}
              onQuantity={(q) => setQuantity(line.id, q)}
              onRemove={() => onChange((all) => all.filter((l) => l.id !== line.id))}
            />
          ))}
        </ul>
      )}
    </section>
  );
}

function CartLineRow({
  line,
  amount,
  onQuantity,
  onRemove,
}: {
  line: CartLine;
  amount: number;
  onQuantity: (quantity: number) => void;
  onRemove: () => void;
}) {
  const name = line.item.name;
  // The field keeps what is typed; the line takes a typed number at once and the removal rule when left.
  const [text, setText] = useState<string | null>(null);
  const image = cartThumbnail(line);
  const options = line.selectedOptions.map((o) => (o.quantity > 1 ? `${o.quantity} x ${o.name}` : o.name));
  return (
    <li className="flex gap-3 py-2">
      <div className="flex size-11 shrink-0 items-center justify-center overflow-hidden rounded bg-muted text-[10px] text-muted-foreground">
        {image ? <img src={image} alt="" className="size-full object-cover" /> : "No image"}
      </div>
      <div className="min-w-0 flex-1 space-y-1">
        <div className="flex items-start justify-between gap-2">
          <span className="min-w-0 font-medium break-words">{name}</span>
          <span className="shrink-0 font-semibold tabular-nums" data-testid="cart-line-amount">
            {formatMoney(amount)}
          </span>
        </div>
        {options.length > 0 ? <p className="text-xs break-words text-muted-foreground">{options.join(", ")}</p> : null}
        {line.notes ? <p className="text-xs break-words text-muted-foreground italic">Note: {line.notes}</p> : null}
        <div className="flex items-center gap-1">
          <Button
            variant="outline"
            size="icon"
            className="size-7"
            aria-label={`Decrease quantity of ${name}`}
            onClick={() => {
              setText(null);
              onQuantity(line.quantity - 1);
            }}
          >
            <Minus />
          </Button>
          <Input
            aria-label={`Quantity of ${name}`}
            inputMode="decimal"
            autoComplete="off"
            className="h-7 w-16 px-1 text-center tabular-nums"
            value={text ?? String(line.quantity)}
            onChange={(event) => {
              setText(event.target.value);
              const read = readNumberText(event.target.value);
              if (read.kind === "number" && read.value > 0) onQuantity(read.value);
            }}
            onBlur={() => {
              if (text !== null) {
                const settled = settleLineQuantity(text, line.quantity);
                onQuantity(settled.remove ? 0 : settled.quantity);
              }
              setText(null);
            }}
          />
          <Button
            variant="outline"
            size="icon"
            className="size-7"
            aria-label={`Increase quantity of ${name}`}
            onClick={() => {
              setText(null);
              onQuantity(line.quantity + 1);
            }}
          >
            <Plus />
          </Button>
          <span className="ml-1 text-xs text-muted-foreground tabular-nums">x {formatMoney(line.unitPrice)}</span>
          <Button variant="ghost" size="icon" className="ml-auto size-7" aria-label={`Remove ${name}`} onClick={onRemove}>
            <Trash2 />
          </Button>
        </div>
      </div>
    </li>
  );
}

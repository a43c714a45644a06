// "Sale Receipt": the receipt of the sale just completed, with what was paid and the change, to save or share.
import { toast } from "sonner";
import type { SaleDetail } from "../api/types";
import { receiptFromSale, ReceiptView, saveReceiptImage, shareReceiptImage, type ReceiptDocument, type ReceiptSettingsValues } from "../receipts";
import { formatMoney } from "../shared/format";
import { useGuardedMutation } from "../shared/mutation";
import { Modal } from "../shared/ui/Modal";
import { Button } from "../shared/ui/primitives";

function failureText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function SaleReceiptDialog({
  open,
  onOpenChange,
  sale,
  settings,
  returnFocus,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  sale: SaleDetail | null;
  settings: ReceiptSettingsValues;
  /** Where focus goes once the receipt is closed. */
  returnFocus?: () => HTMLElement | null;
}) {
  const document = sale ? receiptFromSale(sale) : null;
  const paid = typeof sale?.transaction.amount_paid === "number" ? sale.transaction.amount_paid : null;
  const change = typeof sale?.transaction.change_amount === "number" ? sale.transaction.change_amount : null;

  // Saving or sharing the picture writes a file: one press, one file.
  const handing = useGuardedMutation({
    mutationFn: ({ action, receipt, reference }: { action: typeof saveReceiptImage; receipt: ReceiptDocument; reference: string }) =>
      action(settings, receipt, reference),
    onError: (error) => toast.error(failureText(error)),
  });
  const working = handing.busy;
  const hand = async (action: typeof saveReceiptImage) => {
    if (document && sale) await handing.run({ action, receipt: document, reference: sale.transaction.reference });
  };

  return (
    <Modal
      open={open && document !== null}
      onOpenChange={onOpenChange}
      title="Sale Receipt"
      description="Review the receipt and save a copy to the device."
      closeButton={false}
      fullScreenOnNarrow
      returnFocus={returnFocus}
      footer={
        <>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            Close
          </Button>
          <Button variant="outline" disabled={working} onClick={() => void hand(shareReceiptImage)}>
            Share Receipt
          </Button>
          <Button disabled={working} onClick={() => void hand(saveReceiptImage)}>
            Print Receipt
          </Button>
        </>
      }
    >
      {document ? (
        <div className="space-y-3">
          <ReceiptView settings={settings} document={document} />
          <dl className="mx-auto grid max-w-[20rem] grid-cols-2 gap-2 text-sm" aria-label="Payment received">
            <div className="rounded-lg border p-2">
              <dt className="text-muted-foreground">Amount paid</dt>
              <dd className="font-semibold tabular-nums" data-testid="receipt-amount-paid">
                {paid === null ? "-" : formatMoney(paid)}
              </dd>
            </div>
            <div className="rounded-lg border p-2">
              <dt className="text-muted-foreground">Change</dt>
              <dd className="font-semibold tabular-nums" data-testid="receipt-change">
                {change === null ? "-" : formatMoney(change)}
              </dd>
            </div>
          </dl>
        </div>
      ) : null}
    </Modal>
  );
}

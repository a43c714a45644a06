// The on-screen receipt: the HTML receipt in a centred box at most 20rem wide.
import { useMemo } from "react";
import { cn } from "../shared/ui/cn";
import type { ReceiptDocument, ReceiptSettingsValues } from "./document";
import { renderReceiptHtml } from "./html";

export function ReceiptView({
  settings,
  document,
  className,
}: {
  settings: ReceiptSettingsValues;
  document: ReceiptDocument;
  className?: string;
}) {
  // Every value inside the markup is escaped by renderReceiptHtml.
  const html = useMemo(() => renderReceiptHtml(settings, document), [settings, document]);
  return (
    <div className={cn("flex w-full justify-center", className)} data-testid="receipt-view">
      <div className="w-full max-w-[20rem]" dangerouslySetInnerHTML={{ __html: html }} />
    </div>
  );
}

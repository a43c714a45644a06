// Handing the receipt picture to the user: a download, or the platform's share sheet where it exists.
// The desktop window has no share sheet; its shell saves downloads into the downloads folder.
import { toast } from "sonner";
import type { ReceiptDocument, ReceiptSettingsValues } from "./document";
import { receiptFileName } from "./layout";
import { renderReceiptPng } from "./png";

export const SAVE_UNAVAILABLE = "Receipt image download is not available here.";
export const SHARE_UNAVAILABLE = "Receipt sharing is not available here.";

function hasWindow(): boolean {
  return typeof window !== "undefined" && typeof document !== "undefined";
}

function fileNameOf(doc: ReceiptDocument, fileBase?: string): string {
  const base = fileBase != null && fileBase !== "" ? fileBase : doc.reference !== "" ? doc.reference : "receipt";
  return `${receiptFileName(base)}.png`;
}

function download(bytes: Uint8Array, name: string): void {
  const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: "image/png" }));
  const anchor = document.createElement("a");
  anchor.href = url;
  anchor.download = name;
  anchor.rel = "noopener";
  anchor.style.display = "none";
  document.body.appendChild(anchor);
  anchor.click();
  anchor.remove();
  // The download has taken the bytes by the time the click returns; free the address a little later.
  window.setTimeout(() => URL.revokeObjectURL(url), 30_000);
}

/** Renders the receipt and downloads it as "{file base}.png". */
export async function saveReceiptImage(
  settings: ReceiptSettingsValues,
  doc: ReceiptDocument,
  fileBase?: string,
): Promise<void> {
  if (!hasWindow()) throw new Error(SAVE_UNAVAILABLE);
  const bytes = await renderReceiptPng(settings, doc);
  download(bytes, fileNameOf(doc, fileBase));
  toast.success("Receipt image saved.");
}

/** Opens the share sheet with the receipt picture; where that is not offered or fails, downloads it instead. */
export async function shareReceiptImage(
  settings: ReceiptSettingsValues,
  doc: ReceiptDocument,
  fileBase?: string,
): Promise<void> {
  if (!hasWindow()) throw new Error(SHARE_UNAVAILABLE);
  const bytes = await renderReceiptPng(settings, doc);
  const name = fileNameOf(doc, fileBase);
  try {
    const file = new File([bytes as BlobPart], name, { type: "image/png" });
    const data = { files: [file], title: "Receipt image" };
    if (typeof navigator.share === "function" && navigator.canShare?.(data)) {
      await navigator.share(data);
      toast.success("Receipt ready to share.");
      return;
    }
  } catch {
    // A cancelled or failed share sheet falls back to the download below.
  }
  download(bytes, name);
  toast.success("Sharing is not available here, so the receipt was saved instead.");
}

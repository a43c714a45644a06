// The receipt model, its two renderings and its QR code, shared by every screen that shows a receipt.
export * from "./document";
export { escapeHtml } from "./escape";
export { accentColor, receiptFileName } from "./layout";
export { renderReceiptHtml } from "./html";
export { renderReceiptPng, PREPARE_FAILED } from "./png";
export { encodeReceiptQr, prepareQrText, receiptQrSvg, drawReceiptQr, BADGE_SHARE } from "./qr";
export { saveReceiptImage, shareReceiptImage, SAVE_UNAVAILABLE, SHARE_UNAVAILABLE } from "./save";
export { ReceiptView } from "./ReceiptView";

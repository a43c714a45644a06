// The receipt as a PNG picture drawn on a canvas: the same blocks as the HTML receipt, laid out in canvas
// pixels at scale 1. The layout runs twice: once to measure the card's height, once to draw.
import { formatReceiptMoney } from "../shared/format";
import type { ReceiptDocument, ReceiptSettingsValues } from "./document";
import {
  bandColor,
  businessName,
  contactLines,
  discountMoney,
  footerLines,
  lineDetailShown,
  lineDiscountShown,
  metaLines,
  qrShown,
  quantityRow,
  totalRows,
} from "./layout";
import { drawReceiptQr } from "./qr";

export const PREPARE_FAILED = "Failed to prepare the receipt image.";

const CANVAS_WIDTH = 440;
const OUTER = 16;
const CARD_WIDTH = 408;
const MIN_HEIGHT = 360;
const LEFT = 40;
const RIGHT = 400;
const CENTRE = 220;
const CONTENT = 360;
const STRONG = "#18181b";
const BODY = "#3f3f46";
const MUTED = "#71717a";
const RULE = "#d4d4d8";
const SEPARATOR = "#e4e4e7";
const FAMILY = `"Cascadia Mono", "SFMono-Regular", Consolas, "Liberation Mono", monospace`;

interface TextStyle {
  size: number;
  weight: number;
  lineHeight: number;
  color: string;
  spacing?: number;
  upper?: boolean;
}

function font(style: TextStyle): string {
  return `${style.weight} ${style.size}px ${FAMILY}`;
}

function measure(ctx: CanvasRenderingContext2D, text: string, spacing: number): number {
  const chars = Array.from(text).length;
  return ctx.measureText(text).width + Math.max(0, chars - 1) * spacing;
}

/** Splits a text into lines that fit the width: long words are cut first, then pieces fill lines greedily. */
export function wrapText(
  text: string,
  width: number,
  measureWidth: (piece: string) => number,
): string[] {
  const words = text.trim().split(/\s+/).filter((w) => w !== "");
  const pieces: string[] = [];
  for (const word of words) {
    if (measureWidth(word) <= width) {
      pieces.push(word);
      continue;
    }
    let current = "";
    for (const ch of Array.from(word)) {
      if (current !== "" && measureWidth(current + ch) > width) {
        pieces.push(current);
        current = ch;
      } else {
        current += ch;
      }
    }
    if (current !== "") pieces.push(current);
  }
  const lines: string[] = [];
  let line = "";
  for (const piece of pieces) {
    if (line === "") line = piece;
    else if (measureWidth(`${line} ${piece}`) <= width) line = `${line} ${piece}`;
    else {
      lines.push(line);
      line = piece;
    }
  }
  if (line !== "" || lines.length === 0) lines.push(line);
  return lines;
}

class Painter {
  y = 54;
  constructor(
    readonly ctx: CanvasRenderingContext2D,
    readonly draw: boolean,
  ) {}

  /** A wrapped block at x (left edge) or centred on x; advances y by its lines. */
  block(text: string, x: number, width: number, style: TextStyle, align: "left" | "center" = "left"): void {
    const ctx = this.ctx;
    const spacing = style.spacing ?? 0;
    ctx.font = font(style);
    const source = style.upper ? text.toUpperCase() : text;
    const lines = wrapText(source, width, (piece) => measure(ctx, piece, spacing));
    for (const line of lines) {
      if (this.draw) this.line(line, x, this.y, style, align);
      this.y += style.lineHeight;
    }
  }

  private line(text: string, x: number, top: number, style: TextStyle, align: "left" | "center"): void {
    const ctx = this.ctx;
    const spacing = style.spacing ?? 0;
    ctx.font = font(style);
    ctx.fillStyle = style.color;
    ctx.textBaseline = "top";
    if (spacing === 0) {
      ctx.textAlign = align;
      ctx.fillText(text, x, top);
      return;
    }
    ctx.textAlign = "left";
    let left = align === "center" ? x - measure(ctx, text, spacing) / 2 : x;
    for (const ch of Array.from(text)) {
      ctx.fillText(ch, left, top);
      left += ctx.measureText(ch).width + spacing;
    }
  }

  /** One right-aligned line at the content's right edge, squeezed to the maximum width. */
  right(text: string, top: number, maxWidth: number, style: TextStyle): void {
    if (!this.draw) return;
    const ctx = this.ctx;
    ctx.font = font(style);
    ctx.fillStyle = style.color;
    ctx.textBaseline = "top";
    ctx.textAlign = "right";
    ctx.fillText(text, RIGHT, top, maxWidth);
  }

  dashed(y: number, color: string): void {
    if (!this.draw) return;
    const ctx = this.ctx;
    ctx.save();
    ctx.strokeStyle = color;
    ctx.lineWidth = 1;
    ctx.setLineDash([6, 4]);
    ctx.beginPath();
    ctx.moveTo(LEFT, y + 0.5);
    ctx.lineTo(RIGHT, y + 0.5);
    ctx.stroke();
    ctx.restore();
  }
}

function layout(
  painter: Painter,
  settings: ReceiptSettingsValues,
  doc: ReceiptDocument,
  logo: HTMLImageElement | null,
): number {
  const ctx = painter.ctx;
  if (logo) {
    const w = Math.max(1, logo.naturalWidth);
    const h = Math.max(1, logo.naturalHeight);
    const scale = Math.min(180 / w, 60 / h, 1);
    const dw = Math.max(1, Math.round(w * scale));
    const dh = Math.max(1, Math.round(h * scale));
    if (painter.draw) ctx.drawImage(logo, CENTRE - dw / 2, painter.y, dw, dh);
    painter.y += dh + 18;
  }
  painter.block(businessName(settings), CENTRE, CONTENT, { size: 28, weight: 800, lineHeight: 34, color: STRONG }, "center");
  for (const line of contactLines(settings)) {
    painter.y += 4;
    painter.block(line, CENTRE, CONTENT, { size: 15, weight: 400, lineHeight: 20, color: BODY }, "center");
  }

  if (qrShown(settings, doc)) {
    const y = painter.y;
    if (painter.draw) {
      ctx.fillStyle = "#ffffff";
      ctx.strokeStyle = SEPARATOR;
      ctx.lineWidth = 1;
      ctx.beginPath();
      ctx.roundRect(CENTRE - 85, y + 18, 170, 170, 18);
      ctx.fill();
      ctx.stroke();
      drawReceiptQr(ctx, CENTRE - 85 + 27, y + 32, 116, doc.receipt_qr_payload, settings, logo);
    }
    painter.y = y + 160;
    painter.block(
      "Receipt Ref Code",
      CENTRE,
      158,
      { size: 11, weight: 700, lineHeight: 14, color: MUTED, spacing: 1.4 },
      "center",
    );
    painter.y = y + 204;
  } else {
    painter.y += 16;
  }

  painter.dashed(painter.y, RULE);
  painter.y += 18;
  painter.block(doc.title, CENTRE, CONTENT, { size: 13, weight: 700, lineHeight: 16, color: MUTED, spacing: 1.5, upper: true }, "center");
  painter.y += 10;
  painter.block(formatReceiptMoney(doc.total), CENTRE, CONTENT, { size: 54, weight: 900, lineHeight: 58, color: STRONG }, "center");
  for (const line of metaLines(doc)) {
    painter.y += 4;
    painter.block(line, CENTRE, CONTENT, { size: 15, weight: 400, lineHeight: 20, color: BODY }, "center");
  }
  painter.dashed(painter.y + 12, RULE);
  painter.y += 24;

  const textWidth = CONTENT - 142;
  doc.lines.forEach((line, index) => {
    const top = painter.y;
    if (index > 0) painter.dashed(top - 6, SEPARATOR);
    painter.block(line.item_name, LEFT, textWidth, { size: 19, weight: 700, lineHeight: 24, color: STRONG });
    painter.y += 2;
    painter.block(quantityRow(line), LEFT, textWidth, { size: 15, weight: 400, lineHeight: 20, color: MUTED });
    if (lineDetailShown(settings, line)) {
      painter.y += 2;
      painter.block(line.detail ?? "", LEFT, textWidth, { size: 15, weight: 400, lineHeight: 20, color: BODY });
    }
    for (const child of line.children) {
      const k = painter.y + 4;
      painter.y = k;
      painter.block(child.label, LEFT + 14, textWidth - 14, { size: 15, weight: 400, lineHeight: 20, color: BODY });
      if (child.amount !== null) {
        painter.right(formatReceiptMoney(child.amount), k, 130, { size: 15, weight: 600, lineHeight: 20, color: BODY });
      }
    }
    if (lineDiscountShown(settings, line)) {
      painter.y += 2;
      painter.block(`Discount: ${discountMoney(line.discount_total)}`, LEFT, textWidth, {
        size: 15,
        weight: 400,
        lineHeight: 20,
        color: MUTED,
      });
    }
    painter.right(formatReceiptMoney(line.display_total), top, 130, { size: 19, weight: 700, lineHeight: 24, color: STRONG });
    painter.y += 16;
  });
  if (doc.lines.length === 0) {
    painter.block("No receipt lines.", LEFT, CONTENT, { size: 16, weight: 400, lineHeight: 22, color: MUTED });
  }

  painter.dashed(painter.y - 4, RULE);
  painter.y += 18;
  const labelWidth = Math.max(120, CONTENT - 140);
  for (const row of totalRows(settings, doc)) {
    const style: TextStyle =
      row.kind === "total"
        ? { size: 22, weight: 900, lineHeight: 28, color: STRONG }
        : { size: 16, weight: 600, lineHeight: 22, color: BODY };
    if (row.kind === "total") painter.y += 4;
    const top = painter.y;
    painter.block(row.label, LEFT, labelWidth, style);
    painter.right(row.value, top, 140, style);
    painter.y = top + style.lineHeight + 2;
  }

  const footer = footerLines(settings);
  if (footer.length > 0) {
    painter.dashed(painter.y + 8, RULE);
    painter.y += 18;
    for (const line of footer) {
      painter.block(line, CENTRE, CONTENT, { size: 15, weight: 400, lineHeight: 20, color: BODY }, "center");
      painter.y += 2;
    }
  }
  return painter.y - OUTER + 28;
}

function drawCard(ctx: CanvasRenderingContext2D, height: number, band: string): void {
  ctx.fillStyle = "rgba(24, 24, 27, 0.08)";
  ctx.beginPath();
  ctx.roundRect(OUTER + 3, OUTER + 8, CARD_WIDTH, height, 20);
  ctx.fill();
  ctx.fillStyle = "#ffffff";
  ctx.strokeStyle = SEPARATOR;
  ctx.lineWidth = 1;
  ctx.beginPath();
  ctx.roundRect(OUTER, OUTER, CARD_WIDTH, height, 20);
  ctx.fill();
  ctx.stroke();
  // The band follows the card's rounded top corners.
  ctx.save();
  ctx.beginPath();
  ctx.roundRect(OUTER, OUTER, CARD_WIDTH, height, 20);
  ctx.clip();
  ctx.fillStyle = band;
  ctx.fillRect(OUTER, OUTER, CARD_WIDTH, 10);
  ctx.restore();
}

function blobToDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(blob);
  });
}

/** The logo as a decoded picture, or null when there is none or it cannot be fetched or decoded. */
export async function loadReceiptLogo(logoUrl: string | null | undefined): Promise<HTMLImageElement | null> {
  const address = (logoUrl ?? "").trim();
  if (address === "") return null;
  try {
    let source = address;
    if (!address.startsWith("data:")) {
      const response = await fetch(address);
      if (!response.ok) return null;
      source = await blobToDataUrl(await response.blob());
    }
    const image = new Image();
    image.src = source;
    await image.decode();
    return image;
  } catch {
    return null;
  }
}

function dataUrlBytes(url: string): Uint8Array {
  const comma = url.indexOf(",");
  const binary = atob(url.slice(comma + 1));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** The receipt as the bytes of a PNG file. */
export async function renderReceiptPng(settings: ReceiptSettingsValues, doc: ReceiptDocument): Promise<Uint8Array> {
  const logo = await loadReceiptLogo(settings.logo_url);
  const measuring = document.createElement("canvas");
  measuring.width = CANVAS_WIDTH;
  measuring.height = 64;
  const measureCtx = measuring.getContext("2d");
  if (!measureCtx) throw new Error(PREPARE_FAILED);
  const cardHeight = layout(new Painter(measureCtx, false), settings, doc, logo);

  const canvas = document.createElement("canvas");
  canvas.width = CANVAS_WIDTH;
  canvas.height = Math.max(MIN_HEIGHT, Math.ceil(cardHeight) + 32);
  const ctx = canvas.getContext("2d");
  if (!ctx) throw new Error(PREPARE_FAILED);
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  drawCard(ctx, cardHeight, bandColor(settings));
  layout(new Painter(ctx, true), settings, doc, logo);

  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
  if (blob && blob.size > 0) return new Uint8Array(await blob.arrayBuffer());
  return dataUrlBytes(canvas.toDataURL("image/png"));
}

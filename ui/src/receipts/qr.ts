// The receipt's QR code: our own minimal encoder for the smallest symbol (version 1, 21 x 21 modules, error
// correction level L, one alphanumeric segment, mask 000), and its painting as SVG or on a canvas.
import type { ReceiptSettingsValues } from "./document";
import { qrColor, qrStyle } from "./layout";
import { escapeHtml } from "./escape";

export const QR_SIZE = 21;
export const QR_QUIET = 2;
export const QR_SPAN = QR_SIZE + 2 * QR_QUIET;
export const ALPHANUMERIC = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
export const QR_CAPACITY = 25;
const DATA_CODEWORDS = 19;
const EC_CODEWORDS = 7;
const DATA_BITS = DATA_CODEWORDS * 8;
/** Level L with mask 000, its BCH bits and the standard's fixed XOR mask. */
export const FORMAT_BITS = 0x77c4;
/** The generator polynomial of degree 7 as exponents of alpha, highest degree first. */
export const GENERATOR_EXPONENTS = [0, 87, 229, 146, 149, 238, 102, 21];
/**
 * The logo badge's side as a share of the picture. A version-1 symbol at level L corrects only a couple of
 * codewords, so the badge stays small enough to hide no more than a few modules.
 */
export const BADGE_SHARE = 0.12;
const FALLBACK_TEXT = "KORVANE";

// GF(256) with x^8 + x^4 + x^3 + x^2 + 1; the exponent table doubled so that sums of logarithms need no reduction.
const EXP = new Uint8Array(510);
const LOG = new Uint8Array(256);
{
  let x = 1;
  for (let i = 0; i < 255; i++) {
    EXP[i] = x;
    LOG[x] = i;
    x <<= 1;
    if (x & 0x100) x ^= 0x11d;
  }
  for (let i = 255; i < 510; i++) EXP[i] = EXP[i - 255];
}

function gfMul(a: number, b: number): number {
  return a === 0 || b === 0 ? 0 : EXP[LOG[a] + LOG[b]];
}

/** Upper-cased, white space collapsed and trimmed, only characters of the alphanumeric set, at most 25. */
export function prepareQrText(text: string): string {
  const collapsed = text.toUpperCase().replace(/\s+/g, " ").trim();
  const kept = Array.from(collapsed)
    .filter((c) => ALPHANUMERIC.includes(c))
    .join("")
    .slice(0, QR_CAPACITY);
  return kept === "" ? FALLBACK_TEXT : kept;
}

/** The 19 data codewords of the prepared text. */
export function dataCodewords(prepared: string): number[] {
  const bits: number[] = [];
  const push = (value: number, length: number) => {
    for (let i = length - 1; i >= 0; i--) bits.push((value >>> i) & 1);
  };
  push(0b0010, 4);
  push(prepared.length, 9);
  for (let i = 0; i + 1 < prepared.length; i += 2) {
    push(45 * ALPHANUMERIC.indexOf(prepared[i]) + ALPHANUMERIC.indexOf(prepared[i + 1]), 11);
  }
  if (prepared.length % 2 === 1) push(ALPHANUMERIC.indexOf(prepared[prepared.length - 1]), 6);
  push(0, Math.min(4, DATA_BITS - bits.length));
  while (bits.length % 8 !== 0) bits.push(0);
  const bytes: number[] = [];
  for (let i = 0; i < bits.length; i += 8) {
    let byte = 0;
    for (let j = 0; j < 8; j++) byte = (byte << 1) | bits[i + j];
    bytes.push(byte);
  }
  for (let pad = 0; bytes.length < DATA_CODEWORDS; pad++) bytes.push(pad % 2 === 0 ? 236 : 17);
  return bytes;
}

/** The 7 Reed-Solomon codewords: the remainder of data(x) * x^7 divided by the generator. */
export function errorCorrection(data: number[]): number[] {
  const generator = GENERATOR_EXPONENTS.map((e) => EXP[e]);
  const remainder = new Array<number>(EC_CODEWORDS).fill(0);
  for (const byte of data) {
    const factor = byte ^ remainder[0];
    remainder.shift();
    remainder.push(0);
    for (let i = 0; i < EC_CODEWORDS; i++) remainder[i] ^= gfMul(generator[i + 1], factor);
  }
  return remainder;
}

/** The module matrix (dark = true), rows from the top, columns from the left. */
export function encodeReceiptQr(text: string): boolean[][] {
  const prepared = prepareQrText(text);
  const data = dataCodewords(prepared);
  const message = [...data, ...errorCorrection(data)];
  const modules = Array.from({ length: QR_SIZE }, () => new Array<boolean>(QR_SIZE).fill(false));
  const reserved = Array.from({ length: QR_SIZE }, () => new Array<boolean>(QR_SIZE).fill(false));

  // Finder patterns with their light separators.
  for (const [top, left] of [
    [0, 0],
    [0, 14],
    [14, 0],
  ]) {
    for (let r = -1; r <= 7; r++) {
      for (let c = -1; c <= 7; c++) {
        const row = top + r;
        const col = left + c;
        if (row < 0 || row >= QR_SIZE || col < 0 || col >= QR_SIZE) continue;
        const inside = r >= 0 && r <= 6 && c >= 0 && c <= 6;
        const ring = inside && (r === 0 || r === 6 || c === 0 || c === 6);
        const core = r >= 2 && r <= 4 && c >= 2 && c <= 4;
        modules[row][col] = ring || core;
        reserved[row][col] = true;
      }
    }
  }
  // Timing patterns.
  for (let i = 8; i <= 12; i++) {
    modules[6][i] = modules[i][6] = i % 2 === 0;
    reserved[6][i] = reserved[i][6] = true;
  }
  // Format areas and the dark module.
  for (let i = 0; i <= 8; i++) {
    if (i !== 6) {
      reserved[8][i] = true;
      reserved[i][8] = true;
    }
  }
  for (let i = 13; i <= 20; i++) {
    reserved[i][8] = true;
    reserved[8][i] = true;
  }
  modules[13][8] = true;

  // Data: two-column strips from the right, zigzagging, mask 000 on every placed bit.
  const bits: number[] = [];
  for (const byte of message) for (let i = 7; i >= 0; i--) bits.push((byte >>> i) & 1);
  let index = 0;
  let upward = true;
  for (let right = QR_SIZE - 1; right >= 1; right -= 2) {
    if (right === 6) right = 5;
    for (let step = 0; step < QR_SIZE; step++) {
      const row = upward ? QR_SIZE - 1 - step : step;
      for (let j = 0; j < 2; j++) {
        const col = right - j;
        if (reserved[row][col]) continue;
        const bit = index < bits.length ? bits[index] : 0;
        index++;
        modules[row][col] = (bit === 1) !== ((row + col) % 2 === 0);
      }
    }
    upward = !upward;
  }

  // Format information, most significant bit first, in both copies.
  const formatBit = (i: number) => ((FORMAT_BITS >>> (14 - i)) & 1) === 1;
  const first: Array<[number, number]> = [
    [8, 0],
    [8, 1],
    [8, 2],
    [8, 3],
    [8, 4],
    [8, 5],
    [8, 7],
    [8, 8],
    [7, 8],
    [5, 8],
    [4, 8],
    [3, 8],
    [2, 8],
    [1, 8],
    [0, 8],
  ];
  const second: Array<[number, number]> = [];
  for (let row = 20; row >= 14; row--) second.push([row, 8]);
  for (let col = 13; col <= 20; col++) second.push([8, col]);
  first.forEach(([r, c], i) => (modules[r][c] = formatBit(i)));
  second.forEach(([r, c], i) => (modules[r][c] = formatBit(i)));
  return modules;
}

/** Whether a module belongs to one of the three 7 x 7 finder patterns (always painted square). */
export function isFinderModule(row: number, col: number): boolean {
  const inBox = (top: number, left: number) => row >= top && row < top + 7 && col >= left && col < left + 7;
  return inBox(0, 0) || inBox(0, 14) || inBox(14, 0);
}

function fmt(value: number): string {
  return Number(value.toFixed(3)).toString();
}

function hasEmbeddableLogo(settings: ReceiptSettingsValues): boolean {
  const logo = (settings.logo_url ?? "").trim();
  return settings.qr_embed_logo && (logo.startsWith("data:") || logo.startsWith("blob:"));
}

/**
 * The address of a stored logo ("/pictures/{hash}") that goes into the badge. An SVG shown as a picture loads
 * nothing from outside itself, so the badge is drawn empty and the HTML receipt lays the logo over it.
 */
export function qrBadgeLogoAddress(settings: ReceiptSettingsValues): string | undefined {
  const logo = (settings.logo_url ?? "").trim();
  return settings.qr_embed_logo && logo.startsWith("/pictures/") ? logo : undefined;
}

/** The side of the logo inside the badge, as a share of the code's side. */
export const BADGE_LOGO_SHARE = BADGE_SHARE * 0.7;

/** The code as a `data:` SVG picture for the HTML receipt; undefined for an empty text. */
export function receiptQrSvg(text: string, settings: ReceiptSettingsValues): string | undefined {
  if (text.trim() === "") return undefined;
  const matrix = encodeReceiptQr(text);
  const unit = 6;
  const side = QR_SPAN * unit;
  const color = escapeHtml(qrColor(settings));
  const style = qrStyle(settings);
  const parts: string[] = [
    `<svg xmlns="http://www.w3.org/2000/svg" width="${side}" height="${side}" viewBox="0 0 ${side} ${side}">`,
    `<rect width="${side}" height="${side}" rx="${2 * unit}" fill="#ffffff"/>`,
  ];
  for (let row = 0; row < QR_SIZE; row++) {
    for (let col = 0; col < QR_SIZE; col++) {
      if (!matrix[row][col]) continue;
      const x = (col + QR_QUIET) * unit;
      const y = (row + QR_QUIET) * unit;
      if (isFinderModule(row, col) || (style !== "dots" && style !== "rounded")) {
        parts.push(`<rect x="${x}" y="${y}" width="${unit}" height="${unit}" fill="${color}"/>`);
      } else if (style === "dots") {
        parts.push(`<circle cx="${fmt(x + unit / 2)}" cy="${fmt(y + unit / 2)}" r="${fmt(unit * 0.36)}" fill="${color}"/>`);
      } else {
        parts.push(`<rect x="${x}" y="${y}" width="${unit}" height="${unit}" rx="${fmt(unit * 0.34)}" fill="${color}"/>`);
      }
    }
  }
  const embedded = hasEmbeddableLogo(settings);
  if (embedded || qrBadgeLogoAddress(settings)) {
    const badge = side * BADGE_SHARE;
    const at = (side - badge) / 2;
    const image = side * BADGE_LOGO_SHARE;
    const imageAt = (side - image) / 2;
    parts.push(
      `<rect x="${fmt(at)}" y="${fmt(at)}" width="${fmt(badge)}" height="${fmt(badge)}" rx="${fmt(badge * 0.24)}" fill="#ffffff"/>`,
      `<rect x="${fmt(at)}" y="${fmt(at)}" width="${fmt(badge)}" height="${fmt(badge)}" rx="${fmt(badge * 0.24)}" fill="none" stroke="#d4d4d8" stroke-width="1.5"/>`,
    );
    if (embedded) {
      parts.push(
        `<image href="${escapeHtml((settings.logo_url ?? "").trim())}" x="${fmt(imageAt)}" y="${fmt(imageAt)}" width="${fmt(image)}" height="${fmt(image)}" preserveAspectRatio="xMidYMid meet"/>`,
      );
    }
  }
  parts.push("</svg>");
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(parts.join(""))}`;
}

/** The canvas operations the painter uses (a 2D context or a stand-in). */
export type QrCanvas = Pick<
  CanvasRenderingContext2D,
  "fillStyle" | "strokeStyle" | "lineWidth" | "fillRect" | "beginPath" | "arc" | "fill" | "stroke" | "drawImage"
> & { roundRect(x: number, y: number, w: number, h: number, radius: number): void };

/** Paints the code into the square at (x, y) of the given side; a loaded logo goes into a small centre badge. */
export function drawReceiptQr(
  ctx: QrCanvas,
  x: number,
  y: number,
  size: number,
  text: string,
  settings: ReceiptSettingsValues,
  logo: CanvasImageSource | null,
): void {
  const matrix = encodeReceiptQr(text);
  const unit = size / QR_SPAN;
  const style = qrStyle(settings);
  ctx.fillStyle = "#ffffff";
  ctx.fillRect(x, y, size, size);
  ctx.fillStyle = qrColor(settings);
  for (let row = 0; row < QR_SIZE; row++) {
    for (let col = 0; col < QR_SIZE; col++) {
      if (!matrix[row][col]) continue;
      const mx = x + (col + QR_QUIET) * unit;
      const my = y + (row + QR_QUIET) * unit;
      if (isFinderModule(row, col) || (style !== "dots" && style !== "rounded")) {
        ctx.fillRect(mx, my, unit, unit);
      } else if (style === "dots") {
        ctx.beginPath();
        ctx.arc(mx + unit / 2, my + unit / 2, unit * 0.36, 0, Math.PI * 2);
        ctx.fill();
      } else {
        ctx.beginPath();
        ctx.roundRect(mx, my, unit, unit, unit * 0.34);
        ctx.fill();
      }
    }
  }
  if (settings.qr_embed_logo && logo) {
    const badge = size * BADGE_SHARE;
    const bx = x + (size - badge) / 2;
    const by = y + (size - badge) / 2;
    ctx.fillStyle = "#ffffff";
    ctx.beginPath();
    ctx.roundRect(bx, by, badge, badge, badge * 0.24);
    ctx.fill();
    ctx.strokeStyle = "#d4d4d8";
    ctx.lineWidth = 1;
    ctx.stroke();
    const image = badge * 0.7;
    ctx.drawImage(logo, x + (size - image) / 2, y + (size - image) / 2, image, image);
  }
}

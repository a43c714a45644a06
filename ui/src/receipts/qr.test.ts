import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import {
  ALPHANUMERIC,
  GENERATOR_EXPONENTS,
  dataCodewords,
  encodeReceiptQr,
  errorCorrection,
  prepareQrText,
  receiptQrSvg,
} from "./qr";
import { DEFAULT_RECEIPT_SETTINGS } from "./document";

const dir = mkdtempSync(join(tmpdir(), "korvane-qr-"));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

/** Writes the matrix as a plain PGM picture (8 pixels a module, the standard 4-module quiet zone). */
function writePgm(matrix: boolean[][], name: string): string {
  const scale = 8;
  const quiet = 4;
  const side = (matrix.length + 2 * quiet) * scale;
  const rows: string[] = [];
  for (let y = 0; y < side; y++) {
    const r = Math.floor(y / scale) - quiet;
    const row: number[] = [];
    for (let x = 0; x < side; x++) {
      const c = Math.floor(x / scale) - quiet;
      const dark = r >= 0 && c >= 0 && r < matrix.length && c < matrix.length && matrix[r][c];
      row.push(dark ? 0 : 255);
    }
    rows.push(row.join(" "));
  }
  const file = join(dir, `${name}.pgm`);
  writeFileSync(file, `P2\n${side} ${side}\n255\n${rows.join("\n")}\n`);
  return file;
}

/** Decodes a picture with zbar, a decoder that shares nothing with our encoder. */
function zbar(file: string): string {
  return execFileSync("zbarimg", ["--quiet", "--raw", "-Sdisable", "-Sqrcode.enable", file], {
    encoding: "utf8",
    stdio: ["ignore", "pipe", "ignore"],
  }).replace(
    /\n$/,
    "",
  );
}

describe("receipt QR text preparation", () => {
  it.each([
    ["TXN-1765950000123", "TXN-1765950000123"],
    ["txn-abc", "TXN-ABC"],
    ["  a \t\n b  ", "A B"],
    ["A_B#C", "ABC"],
    ["_#@!", "KORVANE"],
    ["", "KORVANE"],
    ["0123456789ABCDEFGHIJKLMNOPQRSTU", "0123456789ABCDEFGHIJKLMNO"],
  ])("%j encodes %j", (text, prepared) => {
    expect(prepareQrText(text)).toBe(prepared);
  });
});

describe("receipt QR codewords", () => {
  it("derives the generator from the product of (x - alpha^i), i = 0..6", () => {
    // Multiply out in GF(256) independently of the encoder's tables.
    const mul = (a: number, b: number) => {
      let p = 0;
      for (; b; b >>= 1, a = a & 0x80 ? ((a << 1) ^ 0x11d) & 0xff : a << 1) if (b & 1) p ^= a;
      return p;
    };
    let poly = [1];
    let alpha = 1;
    for (let i = 0; i < 7; i++) {
      const next = new Array(poly.length + 1).fill(0);
      poly.forEach((c, j) => {
        next[j] ^= c;
        next[j + 1] ^= mul(c, alpha);
      });
      poly = next;
      alpha = mul(alpha, 2);
    }
    const log = (v: number) => {
      let x = 1;
      for (let e = 0; e < 255; e++, x = mul(x, 2)) if (x === v) return e;
      return -1;
    };
    expect(poly.map(log)).toEqual(GENERATOR_EXPONENTS);
  });

  it.each([
    // 4 + 9 + 11 bits = 24 bits + 4 terminator = 28, padded to 32: data ends on an even byte count.
    ["AB", 4],
    // 4 + 9 + 6 = 19 + 4 = 23, padded to 24: three data bytes.
    ["A", 3],
  ])("%j pads after %i bytes with 236, 17, 236...", (text, used) => {
    const bytes = dataCodewords(text);
    expect(bytes).toHaveLength(19);
    const pads = bytes.slice(used);
    pads.forEach((b, i) => expect(b).toBe(i % 2 === 0 ? 236 : 17));
  });

  it("fills the 152 data bits exactly for 25 characters (no room for pads)", () => {
    const text = ALPHANUMERIC.slice(0, 25);
    const bytes = dataCodewords(text);
    expect(bytes).toHaveLength(19);
    expect(errorCorrection(bytes)).toHaveLength(7);
    expect(bytes.slice(-1)[0]).not.toBe(236);
  });
});

describe("receipt QR symbol decodes with an independent reader", () => {
  it.each([
    "TXN-1765950000123",
    "A264",
    "txn-lower case",
    "K",
    "$%*+-./: 0123456789",
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ",
    "###",
  ])("%j", (text) => {
    const matrix = encodeReceiptQr(text);
    expect(matrix).toHaveLength(21);
    expect(zbar(writePgm(matrix, `m-${Math.random().toString(16).slice(2)}`))).toBe(prepareQrText(text));
  });
});

describe("receipt QR as SVG", () => {
  const decodeSvg = (url: string) => decodeURIComponent(url.replace("data:image/svg+xml;charset=utf-8,", ""));

  it("gives no picture for an empty text and a 150 x 150 picture otherwise", () => {
    expect(receiptQrSvg("   ", DEFAULT_RECEIPT_SETTINGS)).toBeUndefined();
    const svg = decodeSvg(receiptQrSvg("A264", DEFAULT_RECEIPT_SETTINGS)!);
    expect(svg).toContain('width="150" height="150" viewBox="0 0 150 150"');
    expect(svg).toContain('fill="#111827"');
  });

  it.each([
    ["data:image/png;base64,AAAA\"onload=\"x", true],
    ["blob:app://localhost/1234", true],
    ["https://example.com/logo.png", false],
    [`/pictures/${"0".repeat(64)}`, false],
  ])("places the logo %j in the badge: %s", (logo, placed) => {
    const svg = decodeSvg(receiptQrSvg("A264", { ...DEFAULT_RECEIPT_SETTINGS, qr_embed_logo: true, logo_url: logo })!);
    expect(svg.includes("<image")).toBe(placed);
    // A stored logo's badge is drawn empty: the HTML receipt lays the picture over it.
    expect(svg.includes('stroke="#d4d4d8"')).toBe(placed || logo.startsWith("/pictures/"));
    expect(svg).not.toContain('"onload="');
    if (placed) {
      // The badge is at most 0.12 of the 150-pixel side.
      const badge = /<rect x="[\d.]+" y="[\d.]+" width="([\d.]+)"[^>]*fill="#ffffff"\/>/g;
      const sides = [...svg.matchAll(badge)].map((m) => Number(m[1])).filter((w) => w < 150);
      expect(Math.max(...sides)).toBeLessThanOrEqual(18);
    }
  });

  it.each([
    ["square", 0, 0],
    ["rounded", 0, 1],
    ["dots", 1, 0],
  ])("style %s paints data modules as circles (%i) or rounded squares (%i); finders stay square", (style, circles, rounded) => {
    const svg = decodeSvg(receiptQrSvg("A264", { ...DEFAULT_RECEIPT_SETTINGS, qr_style: style })!);
    expect(svg.includes("<circle")).toBe(circles === 1);
    expect(/<rect x="\d+" y="\d+" width="6" height="6" rx=/.test(svg)).toBe(rounded === 1);
    // The top-left finder's corner module is always a plain square.
    expect(svg).toContain('<rect x="12" y="12" width="6" height="6" fill="#111827"/>');
  });
});

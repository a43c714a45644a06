import { describe, expect, it } from "vitest";
import { DEFAULT_RECEIPT_SETTINGS, previewReceipt, type ReceiptDocument, type ReceiptSettingsValues } from "./document";
import { renderReceiptHtml } from "./html";
import { accentColor, contactLines, footerLines, receiptFileName } from "./layout";

const settings = (extra: Partial<ReceiptSettingsValues> = {}): ReceiptSettingsValues => ({
  ...DEFAULT_RECEIPT_SETTINGS,
  ...extra,
});
const doc = (extra: Partial<ReceiptDocument> = {}): ReceiptDocument => ({ ...previewReceipt(), ...extra });
/** The text of the markup without its tags, blanks collapsed. */
const text = (html: string) => html.replace(/<[^>]+>/g, " ").replace(/\s+/g, " ");

describe("renderReceiptHtml escapes every value", () => {
  const hostile = `<img src=x onerror="alert('x')">&`;
  const escaped = "&lt;img src=x onerror=&quot;alert(&#39;x&#39;)&quot;&gt;&amp;";

  it.each<[string, Partial<ReceiptSettingsValues>, Partial<ReceiptDocument>]>([
    ["business name", { business_name: hostile }, {}],
    ["address", { address: hostile }, {}],
    ["footer", { footer_text: hostile }, {}],
    ["return policy", { return_policy: hostile }, {}],
    ["reference", {}, { reference: hostile, receipt_qr_payload: "A1" }],
    ["payment reference", {}, { payment_reference: hostile }],
    ["payment code", {}, { payment_method_code: hostile }],
    ["title", {}, { title: hostile }],
    [
      "item name and option label",
      {},
      {
        lines: [
          { ...previewReceipt().lines[0], item_name: hostile, children: [{ label: hostile, amount: 1 }] },
        ],
      },
    ],
  ])("%s", (_name, s, d) => {
    const html = renderReceiptHtml(settings(s), doc(d)).toLowerCase();
    expect(html).not.toContain("<img src=x");
    expect(html).toContain(escaped.toLowerCase());
  });

  it("keeps a logo address inside its attribute", () => {
    const html = renderReceiptHtml(settings({ logo_url: `x" onerror="alert(1)` }), doc());
    expect(html).toContain(`src="x&quot; onerror=&quot;alert(1)"`);
  });
});

describe("receipt blocks", () => {
  it.each([
    ["a stored logo is laid over the code's badge", `/pictures/${"ab".repeat(32)}`, 2],
    ["a logo sent as a data URL sits inside the code's picture", "data:image/png;base64,AAAA", 1],
  ])("%s", (_name, logo, pictures) => {
    const html = renderReceiptHtml(settings({ qr_embed_logo: true, logo_url: logo }), doc({ receipt_qr_payload: "A1" }));
    expect(html.split(`src="${logo}"`).length - 1).toBe(pictures);
    expect(html).toContain("Receipt code");
  });

  it("shows no logo and the fallback band without branding; the QR follows the QR colour anyway", () => {
    const html = renderReceiptHtml(
      settings({ apply_branding: false, brand_color: "#ff0000", qr_color: "#00aa00", logo_url: "data:image/png;base64,AA" }),
      doc(),
    );
    expect(html).not.toContain("Receipt logo");
    expect(html).toContain("background:#111827");
    expect(html).toContain(encodeURIComponent(`fill="#00aa00"`));
  });

  it.each([
    ["#12ab", "#111827"],
    ["#12abc", "#111827"],
    ["blue", "#111827"],
    [" #FA0 ", "#FA0"],
    ["#a1B2c3", "#a1B2c3"],
    ["", "#111827"],
  ])("accent colour %j is %j", (value, expected) => {
    expect(accentColor(value)).toBe(expected);
  });

  it("prints the fallback name, no lines, the totals, no QR when switched off", () => {
    const html = renderReceiptHtml(settings({ business_name: "   ", show_receipt_qr: false }), doc({ lines: [] }));
    const t = text(html);
    expect(t).toContain("Korvane POS");
    expect(t).toContain("No receipt lines.");
    expect(t).toContain("Total PHP 7.61");
    expect(html).not.toContain("Receipt code");
  });

  it("prints the meta lines, the discounts with a minus, savings and the reprint date", () => {
    const t = text(renderReceiptHtml(settings(), doc({ reprinted_at: "2026-03-01T08:00:00.000Z" })));
    for (const piece of [
      "Receipt Preview",
      "Payment: CARD",
      "Ref: AUTH-402981",
      "Receipt No: A264",
      "Discounts -PHP 3.00",
      "You Saved PHP 3.00",
      "Reprint Date Mar 1, 2026",
      "1 cup x PHP 3.20",
      "Note: Less sugar",
    ]) {
      expect(t).toContain(piece);
    }
  });

  it.each([
    [{ show_total_savings_row: false }, "You Saved", false],
    [{ show_cart_discounts_on_item_level: true }, "Discount: -PHP 1.00", true],
    [{ show_cart_discounts_on_item_level: false }, "Discount: -PHP 1.00", false],
  ])("%j shows %j: %s", (s, piece, shown) => {
    expect(text(renderReceiptHtml(settings(s), doc())).includes(piece)).toBe(shown);
  });

  it("hides the payment reference row when there is none", () => {
    expect(text(renderReceiptHtml(settings(), doc({ payment_reference: null })))).not.toContain("Ref:");
  });
});

describe("contact and footer lines", () => {
  it("lists the filled contacts in order, the address only with the location switch", () => {
    const s = settings({ address: " 12 Rizal St ", phone: "0917", website: "harbor.ph", facebook: "hl", instagram: "", twitter: "hlcafe" });
    expect(contactLines(s)).toEqual(["12 Rizal St", "Phone: 0917", "harbor.ph", "Facebook: hl", "X: hlcafe"]);
    expect(contactLines({ ...s, show_location: false })[0]).toBe("Phone: 0917");
  });

  it("lists return policy, custom text and footer when not blank", () => {
    expect(footerLines(settings({ return_policy: "7 days", custom_text: "  ", footer_text: "Thanks" }))).toEqual([
      "Return Policy: 7 days",
      "Thanks",
    ]);
  });
});

describe("receiptFileName", () => {
  it.each([
    ["TXN-1-reprint", "TXN-1-reprint"],
    ["a/b:c", "a-b-c"],
    ['a<>:"/\\|?*b', "a-b"],
    ["tab\there", "tab-here"],
    ["   ", "receipt"],
    ["  x  ", "x"],
  ])("%j becomes %j", (base, name) => {
    expect(receiptFileName(base)).toBe(name);
  });
});

// The on-screen receipt as one HTML text. Every value from the settings or the document is escaped.
import { formatReceiptMoney } from "../shared/format";
import type { ReceiptDocument, ReceiptSettingsValues } from "./document";
import { escapeHtml as e } from "./escape";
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
import { BADGE_LOGO_SHARE, qrBadgeLogoAddress, receiptQrSvg } from "./qr";

const FONT = "'SFMono-Regular', 'Cascadia Mono', 'Consolas', 'Liberation Mono', monospace";
const DASHED = "1px dashed #d4d4d8";

/** A stored logo laid over the code's badge (the code's SVG cannot load it itself), or "". */
function qrLogoOverlay(settings: ReceiptSettingsValues): string {
  const address = qrBadgeLogoAddress(settings);
  if (address === undefined) return "";
  const side = Number((104 * BADGE_LOGO_SHARE).toFixed(2));
  return (
    `<img src="${e(address)}" alt="" aria-hidden="true" style="position:absolute;left:50%;top:50%;width:${side}px;` +
    `height:${side}px;transform:translate(-50%,-50%);object-fit:contain;"/>`
  );
}

export function renderReceiptHtml(settings: ReceiptSettingsValues, doc: ReceiptDocument): string {
  const out: string[] = [];
  out.push(
    `<div data-receipt="card" style="width:100%;max-width:320px;margin:0 auto;background:#ffffff;border:1px solid #e4e4e7;` +
      `border-radius:20px;box-shadow:0 14px 35px rgba(24,24,27,0.08);overflow:hidden;color:#18181b;font-family:${FONT};">`,
    `<div style="height:7px;background:${e(bandColor(settings))};"></div>`,
    `<div style="padding:18px 18px 20px 18px;">`,
  );

  const logo = (settings.logo_url ?? "").trim();
  if (settings.apply_branding && logo !== "") {
    out.push(
      `<div style="display:flex;justify-content:center;margin-bottom:10px;"><img src="${e(logo)}" alt="Receipt logo" ` +
        `style="max-height:54px;max-width:160px;object-fit:contain;"/></div>`,
    );
  }

  out.push(`<div style="text-align:center;">`);
  out.push(`<div style="font-size:17px;font-weight:800;line-height:1.35;">${e(businessName(settings))}</div>`);
  const contacts = contactLines(settings);
  if (contacts.length > 0) {
    out.push(`<div style="margin-top:6px;font-size:11px;line-height:1.45;color:#52525b;">`);
    for (const line of contacts) out.push(`<div>${e(line)}</div>`);
    out.push(`</div>`);
  }
  out.push(`</div>`);

  if (qrShown(settings, doc)) {
    const svg = receiptQrSvg(doc.receipt_qr_payload, settings);
    out.push(
      `<div style="margin-top:14px;display:flex;justify-content:center;">` +
        `<div style="border:1px solid #e4e4e7;border-radius:16px;padding:10px;background:#ffffff;text-align:center;">` +
        `<div style="position:relative;width:104px;height:104px;margin:0 auto;">` +
        `<img src="${e(svg)}" alt="Receipt code" width="104" height="104" style="display:block;width:104px;height:104px;"/>` +
        qrLogoOverlay(settings) +
        `</div>` +
        `<div style="margin-top:6px;font-size:10px;letter-spacing:0.08em;text-transform:uppercase;color:#71717a;">Receipt Ref Code</div>` +
        `</div></div>`,
    );
  }

  out.push(`<div style="margin-top:14px;border-top:${DASHED};border-bottom:${DASHED};padding:12px 0;text-align:center;">`);
  out.push(
    `<div style="font-size:12px;font-weight:700;letter-spacing:0.08em;text-transform:uppercase;color:#71717a;">${e(doc.title)}</div>`,
    `<div data-receipt="total" style="margin-top:8px;font-size:34px;font-weight:900;line-height:1.05;">${e(formatReceiptMoney(doc.total))}</div>`,
    `<div style="margin-top:8px;font-size:11px;line-height:1.45;color:#52525b;">`,
  );
  for (const line of metaLines(doc)) out.push(`<div>${e(line)}</div>`);
  out.push(`</div></div>`);

  out.push(`<div style="margin-top:2px;">`);
  if (doc.lines.length === 0) {
    out.push(`<div style="font-size:12px;color:#71717a;padding:16px 0;">No receipt lines.</div>`);
  }
  for (const line of doc.lines) {
    out.push(
      `<div data-receipt="line" style="padding:10px 0;border-bottom:1px dashed #e4e4e7;display:flex;gap:8px;align-items:flex-start;">`,
      `<div style="flex:1;min-width:0;">`,
      `<div style="font-size:13px;font-weight:700;color:#18181b;overflow-wrap:anywhere;">${e(line.item_name)}</div>`,
      `<div style="font-size:11px;color:#71717a;">${e(quantityRow(line))}</div>`,
    );
    if (lineDetailShown(settings, line)) {
      out.push(`<div style="margin-top:2px;font-size:11px;line-height:1.45;color:#52525b;">${e(line.detail)}</div>`);
    }
    if (line.children.length > 0) {
      out.push(`<div style="margin-top:4px;padding-left:12px;">`);
      line.children.forEach((child, index) => {
        out.push(
          `<div style="${index > 0 ? "margin-top:3px;" : ""}display:flex;gap:8px;">` +
            `<span style="flex:1;min-width:0;font-size:11px;line-height:1.45;color:#52525b;overflow-wrap:anywhere;">${e(child.label)}</span>` +
            (child.amount === null
              ? ""
              : `<span style="font-size:11px;font-weight:600;color:#3f3f46;white-space:nowrap;">${e(formatReceiptMoney(child.amount))}</span>`) +
            `</div>`,
        );
      });
      out.push(`</div>`);
    }
    if (lineDiscountShown(settings, line)) {
      out.push(`<div style="margin-top:2px;font-size:11px;color:#71717a;">Discount: ${e(discountMoney(line.discount_total))}</div>`);
    }
    out.push(
      `</div>`,
      `<div style="font-size:13px;font-weight:700;white-space:nowrap;">${e(formatReceiptMoney(line.display_total))}</div>`,
      `</div>`,
    );
  }
  out.push(`</div>`);

  out.push(`<div style="margin-top:10px;border-top:${DASHED};padding-top:10px;">`);
  for (const row of totalRows(settings, doc)) {
    const style =
      row.kind === "total"
        ? "margin-top:8px;font-size:15px;font-weight:900;color:#18181b;"
        : row.kind === "saved"
          ? "margin-top:6px;font-size:11px;color:#52525b;"
          : row.kind === "reprint"
            ? "margin-top:8px;font-size:11px;color:#52525b;"
            : "margin-top:4px;font-size:11px;color:#52525b;";
    out.push(
      `<div style="display:flex;justify-content:space-between;gap:8px;${style}"><span>${e(row.label)}</span>` +
        `<span style="white-space:nowrap;">${e(row.value)}</span></div>`,
    );
  }
  out.push(`</div>`);

  const footer = footerLines(settings);
  if (footer.length > 0) {
    out.push(`<div style="margin-top:12px;border-top:${DASHED};padding-top:10px;text-align:center;">`);
    for (const line of footer) {
      out.push(`<div style="margin-top:4px;font-size:11px;color:#52525b;overflow-wrap:anywhere;">${e(line)}</div>`);
    }
    out.push(`</div>`);
  }

  out.push(`</div></div>`);
  return out.join("");
}

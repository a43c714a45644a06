// Checks of what a screen shows, run inside the page: text contrast and content wider than its box.
import type { Page } from "playwright-core";

export interface LowContrast {
  text: string;
  ratio: number;
  color: string;
  background: string;
}

/**
 * The texts shown on the page whose contrast with what lies behind them is below WCAG AA: 4.5:1, or 3:1 for large
 * text (24 px, or 18.66 px bold). Colours are read through a canvas, so any CSS colour notation counts; the
 * background is the stack of the element's and its ancestors' background colours. Disabled controls, inert
 * parts (a preview drawn as a picture) and elements drawn translucent are left out, as WCAG leaves them.
 */
export function lowContrastTexts(page: Page): Promise<LowContrast[]> {
  return page.evaluate(() => {
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = 1;
    const ctx = canvas.getContext("2d", { willReadFrequently: true })!;
    const rgba = (css: string): [number, number, number, number] => {
      ctx.clearRect(0, 0, 1, 1);
      ctx.fillStyle = "#000";
      ctx.fillStyle = css;
      ctx.fillRect(0, 0, 1, 1);
      const [r, g, b, a] = ctx.getImageData(0, 0, 1, 1).data;
      return [r, g, b, a / 255];
    };
    const over = (top: number[], bottom: number[]) => [0, 1, 2].map((i) => top[i] * top[3] + bottom[i] * (1 - top[3]));
    const luminance = (c: number[]) => {
      const [r, g, b] = c.map((v) => {
        const s = v / 255;
        return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const backgroundOf = (element: Element): number[] => {
      const layers: Array<[number, number, number, number]> = [];
      for (let e: Element | null = element; e; e = e.parentElement) {
        const c = rgba(getComputedStyle(e).backgroundColor);
        if (c[3] > 0) layers.push(c);
        if (c[3] >= 1) break;
      }
      let colour = [255, 255, 255];
      for (const layer of layers.reverse()) colour = over(layer, colour);
      return colour;
    };
    const excluded = (element: Element) => {
      if (element.closest("[inert], [aria-hidden=true], :disabled, [aria-disabled=true], [data-contrast-exempt]")) return true;
      for (let e: Element | null = element; e; e = e.parentElement) {
        const style = getComputedStyle(e);
        if (Number(style.opacity) < 1 || style.visibility === "hidden" || style.display === "none") return true;
      }
      return false;
    };
    const out: Array<{ text: string; ratio: number; color: string; background: string }> = [];
    const seen = new Set<Element>();
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const element = node.parentElement;
      if (!element || seen.has(element) || (node.textContent ?? "").trim() === "") continue;
      seen.add(element);
      const box = element.getBoundingClientRect();
      if (box.width === 0 || box.height === 0 || box.bottom < 0 || box.top > innerHeight || excluded(element)) continue;
      const style = getComputedStyle(element);
      const fg = rgba(style.color);
      const bg = backgroundOf(element);
      const shown = over(fg, bg);
      const [light, dark] = [luminance(shown), luminance(bg)].sort((a, b) => b - a);
      const ratio = (light + 0.05) / (dark + 0.05);
      const size = parseFloat(style.fontSize);
      const large = size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700);
      if (ratio < (large ? 3 : 4.5) - 0.005) {
        out.push({ text: (node.textContent ?? "").trim().slice(0, 40), ratio: Math.round(ratio * 100) / 100, color: style.color, background: `rgb(${bg.map(Math.round).join(",")})` });
      }
    }
    return out;
  });
}

/** How far the page's content reaches past the right edge of the main area (0 when it fits). */
export function sidewaysOverflow(page: Page): Promise<number> {
  return page.evaluate(() => {
    const main = document.querySelector("main");
    if (!main) return 0;
    return Math.max(0, main.scrollWidth - main.clientWidth, document.documentElement.scrollWidth - innerWidth);
  });
}

/**
 * Layout faults of the page's lists and boxes: a box inside the page (not a form's field) that scrolls while the
 * page scrolls too (two bars for one area), and a "Refresh" button pushed onto a row of its own below its list's search box.
 */
export function scrollFaults(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const faults: string[] = [];
    const main = document.querySelector("main");
    if (!main) return faults;
    const pageScrolls = main.scrollHeight > main.clientHeight + 1;
    for (const box of Array.from(main.querySelectorAll<HTMLElement>("*"))) {
      // A form's own pickers (a checklist, a text area) scroll as fields do.
      if (!pageScrolls || box.scrollHeight <= box.clientHeight + 1 || box.closest("form, textarea")) continue;
      if (!["auto", "scroll"].includes(getComputedStyle(box).overflowY)) continue;
      const name = box.hasAttribute("data-fitted-list") ? "its list" : box.getAttribute("data-testid") ?? box.className.split(" ")[0];
      faults.push(`the page and ${name} both scroll`);
    }
    for (const button of Array.from(main.querySelectorAll("button"))) {
      if (button.textContent?.trim() !== "Refresh") continue;
      const search = button.closest("div.border-b")?.querySelector("input");
      if (search && button.getBoundingClientRect().top >= search.getBoundingClientRect().bottom) faults.push('"Refresh" wraps below the search');
    }
    return faults;
  });
}

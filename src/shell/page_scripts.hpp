#pragma once
// Scripts the window injects into every page it shows.

namespace korvane::shell {

// The link opener: a primary-button click on a link (an A element with an address) whose target is
// "_blank", or that is clicked with Ctrl or Shift held, opens in the system's default application
// when the address is http, https, mailto or tel. Clicks with Meta or Alt held, other buttons,
// clicks the page has already handled and other addresses stay with the webview. The listener sits
// on the document in the bubbling phase, so the page's own handlers run first.
inline constexpr const char* kLinkOpenerScript = R"JS(
(() => {
  const schemes = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  document.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find(
      (node) => node instanceof HTMLAnchorElement && node.hasAttribute('href'));
    if (!link) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(link.href);
    } catch {
      return;
    }
    if (!schemes.has(url.protocol)) return;
    event.preventDefault();
    window.webkit.messageHandlers.korvaneOpenUrl.postMessage(url.href);
  });
})();
)JS";

// The command bridge hands each answer to the page as JSON text, because WebKit does not keep the
// key order of an object value on its way to the page, and records are answered with their keys in
// declaration order. This wrapper, in place before any script of the page runs, decodes the text, so
// window.webkit.messageHandlers.korvane.postMessage({cmd, args}) resolves to the answer itself and
// rejects with an Error whose message is the command's error text.
//
// window.webkit.messageHandlers.korvane is a script wrapper of the native handler, kept by WebKit only
// while something in the page refers to it: once collected, the next lookup builds a fresh wrapper with
// the native postMessage, whose answers are the undecoded text. The page therefore holds the wrapper it
// patched for its whole life (a fixed, hidden property of the window), so every lookup finds it.
inline constexpr const char* kBridgeScript = R"JS(
(() => {
  const handler = window.webkit.messageHandlers.korvane;
  const post = handler.postMessage.bind(handler);
  const decode = (text) => {
    if (typeof text !== 'string') throw new Error('invalid answer from the command bridge');
    return JSON.parse(text);
  };
  Object.defineProperty(handler, 'postMessage', {
    value: (message) => post(message).then(decode),
    configurable: false,
    enumerable: false,
    writable: false,
  });
  Object.defineProperty(window, Symbol.for('korvane.bridge'), {
    value: handler,
    configurable: false,
    enumerable: false,
    writable: false,
  });
})();
)JS";

}  // namespace korvane::shell

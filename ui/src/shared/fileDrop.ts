// The window-wide guard against a drop replacing the program; installed before the first render.

/** Whether a drag carries something the webview would open in place of the page: files or links. */
export function dragOpensPage(types: readonly string[]): boolean {
  return types.includes("Files") || types.includes("text/uri-list");
}

/**
 * Keeps a file or link dropped beside a drop zone (or anywhere on a screen without one) from making the webview
 * open it in place of the program. Drop zones handle their own drops first. Installed once for the whole window.
 */
export function preventFileDropNavigation(target: Window = window): () => void {
  const stop = (event: globalThis.DragEvent) => {
    if (event.dataTransfer && dragOpensPage(Array.from(event.dataTransfer.types))) event.preventDefault();
  };
  target.addEventListener("dragover", stop);
  target.addEventListener("drop", stop);
  return () => {
    target.removeEventListener("dragover", stop);
    target.removeEventListener("drop", stop);
  };
}

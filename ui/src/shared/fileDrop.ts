// The window-wide guard against a dropped file replacing the program; installed before the first render.

/**
 * Keeps a file dropped beside a drop zone from making the webview open it in place of the program.
 * Installed once for the whole window.
 */
export function preventFileDropNavigation(target: Window = window): () => void {
  const stop = (event: globalThis.DragEvent) => {
    if (event.dataTransfer && Array.from(event.dataTransfer.types).includes("Files")) event.preventDefault();
  };
  target.addEventListener("dragover", stop);
  target.addEventListener("drop", stop);
  return () => {
    target.removeEventListener("dragover", stop);
    target.removeEventListener("drop", stop);
  };
}

// Keyboard rules of the forms.

/** Keeps Enter in a text box from submitting or pressing anything (a barcode scanner ends its scan with Enter). */
export function swallowEnter(event: { key: string; target: EventTarget | null; preventDefault(): void }) {
  if (event.key === "Enter" && event.target instanceof HTMLInputElement) event.preventDefault();
}

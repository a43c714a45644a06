// A screen that writes records beside the list of them: the form card at the left (above it on narrow windows),
// the saved records at the right; and the form's "Save"/"Clear" buttons.
import type { FormEvent, ReactNode } from "react";
import { cn } from "./cn";
import { Button } from "./primitives";
import { SectionHeading } from "./SectionHeading";
import { PageHeader } from "./table";

const COLUMNS = {
  /** Form beside the list from a large window on. */
  wide: "lg:grid-cols-[minmax(17rem,2fr)_3fr]",
  /** Form beside the list from an extra-large window on. */
  rule: "xl:grid-cols-[minmax(18rem,2fr)_3fr]",
  /** The form above the list at every width but the widest (for a form too tall to sit beside it). */
  stacked: "2xl:grid-cols-[minmax(24rem,2fr)_3fr]",
} as const;

export function FormListLayout({
  title,
  description,
  formTitle,
  formText,
  onSubmit,
  form,
  listTitle,
  listText,
  list,
  dialogs,
  columns = "rule",
}: {
  title: string;
  description: string;
  formTitle: string;
  formText: string;
  /** The form's submit (its "Save" button or Enter in a field). */
  onSubmit: (event: FormEvent<HTMLFormElement>) => void;
  form: ReactNode;
  listTitle: string;
  listText: string;
  list: ReactNode;
  /** Dialogs of the screen (kept out of the form, so that their own forms never submit it). */
  dialogs: ReactNode;
  columns?: keyof typeof COLUMNS;
}) {
  return (
    <div className="space-y-4">
      <PageHeader title={title} description={description} />
      <div className={cn("grid gap-4", COLUMNS[columns])}>
        <section className="h-fit rounded-xl border bg-card p-5 shadow-sm">
          <form noValidate onSubmit={onSubmit} className="space-y-4">
            <SectionHeading title={formTitle} text={formText} />
            {form}
          </form>
        </section>
        <section className="min-w-0 space-y-3">
          <SectionHeading title={listTitle} text={listText} size="lg" />
          {list}
        </section>
      </div>
      {dialogs}
    </div>
  );
}

/** The form's submit button ("Saving..." while it runs) and "Clear". */
export function FormButtons({ busy, label, onClear }: { busy: boolean; label: string; onClear: () => void }) {
  return (
    <div className="flex gap-2">
      <Button type="submit" disabled={busy}>
        {busy ? "Saving..." : label}
      </Button>
      <Button variant="outline" onClick={onClear}>
        Clear
      </Button>
    </div>
  );
}

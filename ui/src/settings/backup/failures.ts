// What the backup screen tells when a backup or a restore fails: the cause in one short sentence
// (never a file's contents) and what to do about it.
import type { BackupProgress } from "../../api/types";
import { formatFileSize } from "./fileSize";

export interface FailureNotice {
  title: string;
  description: string;
}

const MOST = 160;

/** The first sentence of a text, cut to a readable length. */
export function shortCause(text: string): string {
  const line = text.trim().split("\n")[0] ?? "";
  const sentence = /^(.+?[.!?])(\s|$)/.exec(line)?.[1] ?? line;
  return sentence.length <= MOST ? sentence : `${sentence.slice(0, MOST - 1).trimEnd()}…`;
}

function errorMessage(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return "";
}

/** A failed import: the back end's text, else the error's message, else the fixed text. */
export function importFailureText(error: unknown): string {
  const text = errorMessage(error);
  return text.trim() !== "" ? shortCause(text) : "Failed to import backup.";
}

/** A failed restore: its cause, and what the owner can do. Nothing was changed in any case. */
export function importFailure(error: unknown): FailureNotice {
  const title = importFailureText(error);
  const text = errorMessage(error);
  let todo = "Nothing was changed. Try again, or choose another backup file.";
  if (text.startsWith("Backup file not found")) todo = "Check the path, or pick the file from the list below.";
  else if (text.includes("key or account token does not match"))
    todo = "Nothing was changed. Restore it on a PC linked to the business account that made it, or use a normal backup.";
  else if (text.includes("changed while it was being restored")) todo = "Nothing was changed. Wait until the file is complete, then try again.";
  else if (/ at line \d+ column \d+$|^Invalid (import data|secure backup payload)|^Unsupported|valid UTF-8|not a regular file|Is a directory/.test(text))
    todo = "Nothing was changed. The file is damaged or is not a backup: choose another backup file.";
  return { title, description: todo };
}

/** A failed backup: the fixed title, its cause and what to do. */
export function createFailure(error: unknown): FailureNotice {
  const text = errorMessage(error);
  if (text.startsWith("Secure backup requires"))
    return { title: "Failed to create backup.", description: `${shortCause(text)} Link the business account, or choose Normal Backup.` };
  const cause = text.trim() !== "" ? `${shortCause(text)} ` : "";
  return { title: "Failed to create backup.", description: `${cause}Check the free space of the data folder and try again.` };
}

/** The line under the progress bar: what runs and how far it is. */
export function progressText(p: BackupProgress): string {
  const share = p.total > 0 ? Math.min(100, Math.floor((p.done * 100) / p.total)) : 0;
  const what =
    p.operation === "export" ? "Writing backup" : p.phase === "checking" ? "Checking backup file" : "Restoring data";
  const amount =
    p.operation === "export"
      ? `${p.done.toLocaleString("en-US")} of ${p.total.toLocaleString("en-US")} rows`
      : `${formatFileSize(p.done)} of ${formatFileSize(p.total)}`;
  return `${what}… ${share}% (${amount})`;
}

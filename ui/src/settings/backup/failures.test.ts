import { describe, expect, it } from "vitest";
import { createFailure, importFailure, importFailureText, progressText, shortCause } from "./failures";

describe("backup failures", () => {
  it("names the cause in one short sentence, never the file's contents", () => {
    const picture = `syntax error while parsing value - invalid string: missing closing quote at line 5 column 70012 '${"A".repeat(70000)}`;
    expect(shortCause(picture).length).toBeLessThanOrEqual(160);
    expect(shortCause("Backup file not found. More text")).toBe("Backup file not found.");
    expect(importFailureText("")).toBe("Failed to import backup.");
    expect(importFailureText(new Error("Backup file not found."))).toBe("Backup file not found.");
  });

  it.each([
    ["Backup file not found.", /Check the path/],
    ["Invalid import data. Backup key or account token does not match.", /business account that made it/],
    ["EOF while parsing a value at line 3 column 9", /damaged or is not a backup/],
    ["Invalid secure backup payload.", /damaged or is not a backup/],
    ["Backup file changed while it was being restored. Nothing was changed; try again.", /Wait until the file is complete/],
    ["database is locked", /Try again, or choose another backup file/],
  ])("says what to do after %s", (error, todo) => {
    const notice = importFailure(error);
    expect(notice.description).toMatch(todo);
    expect(notice.title.length).toBeLessThanOrEqual(160);
  });

  it("keeps the fixed title of a failed backup and adds what to do", () => {
    expect(createFailure("Secure backup requires a linked business account.")).toEqual({
      title: "Failed to create backup.",
      description: "Secure backup requires a linked business account. Link the business account, or choose Normal Backup.",
    });
    expect(createFailure(new Error("No space left on device (path: /x)")).description).toMatch(/free space/);
  });

  it("shows rows of an export and bytes of an import", () => {
    expect(progressText({ active: true, operation: "export", phase: "writing", done: 1500, total: 3000 })).toBe(
      "Writing backup… 50% (1,500 of 3,000 rows)",
    );
    expect(progressText({ active: true, operation: "import", phase: "checking", done: 1048576, total: 4194304 })).toBe(
      "Checking backup file… 25% (1.0 MB of 4.0 MB)",
    );
    expect(progressText({ active: true, operation: "import", phase: "restoring", done: 0, total: 0 })).toBe(
      "Restoring data… 0% (0 B of 0 B)",
    );
  });
});

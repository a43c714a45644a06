import { describe, expect, it } from "vitest";
import { formatFileSize } from "./fileSize";

describe("formatFileSize", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [1048575, "1024.0 KB"],
    [1048576, "1.0 MB"],
    [5242880, "5.0 MB"],
    [3.5 * 1024 * 1024 * 1024, "3584.0 MB"],
  ])("%s bytes show as %s", (bytes, text) => {
    expect(formatFileSize(bytes)).toBe(text);
  });
});

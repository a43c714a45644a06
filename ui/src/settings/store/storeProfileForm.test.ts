import { describe, expect, it } from "vitest";
import { EMPTY_STORE_PROFILE_FORM, storeProfileInput } from "./storeProfileForm";

describe("store profile record", () => {
  it.each([
    ["spaces only keep the stored password", "   ", null],
    ["an empty field keeps it", "", null],
    ["surrounding spaces are trimmed", "  new-secret ", "new-secret"],
  ])("%s", (_name, password, sent) => {
    expect(storeProfileInput({ ...EMPTY_STORE_PROFILE_FORM, password }).password).toBe(sent);
  });

  it("sends the other texts as typed, trailing spaces and an empty country included", () => {
    const input = storeProfileInput({ ...EMPTY_STORE_PROFILE_FORM, store_name: "Harbor Lane  ", country: "" });
    expect(input.store_name).toBe("Harbor Lane  ");
    expect(input.country).toBe("");
  });
});

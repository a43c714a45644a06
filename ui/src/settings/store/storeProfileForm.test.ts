import { describe, expect, it } from "vitest";
import { schemaAnswer } from "../../shared/schemaIssues";
import { EMPTY_STORE_PROFILE_FORM, storeProfileSchema } from "./storeProfileForm";

const sent = (fields: Partial<typeof EMPTY_STORE_PROFILE_FORM>) => {
  const answer = schemaAnswer(storeProfileSchema, { ...EMPTY_STORE_PROFILE_FORM, ...fields });
  if (!("input" in answer)) throw new Error(JSON.stringify(answer.errors));
  return answer.input;
};

describe("store profile record", () => {
  it.each([
    ["spaces only keep the stored password", "   ", null],
    ["an empty field keeps it", "", null],
    ["surrounding spaces are trimmed", "  new-secret ", "new-secret"],
  ])("%s", (_name, password, stored) => {
    expect(sent({ password }).password).toBe(stored);
  });

  it("sends the other texts as typed, trailing spaces and an empty country included", () => {
    const input = sent({ store_name: "Harbor Lane  ", country: "" });
    expect(input.store_name).toBe("Harbor Lane  ");
    expect(input.country).toBe("");
  });
});

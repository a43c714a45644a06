import { describe, expect, it } from "vitest";
import { categoryFormFrom, categoryPayload, categorySchema, newCategoryForm } from "./categoryForm";
import { fieldErrors } from "../../shared/schemaIssues";

describe("category form", () => {
  it("sends the sort order read, a blank description as null", () => {
    const form = { ...newCategoryForm(), name: "Pastries", description: "  ", sort_order: " 4 " };
    expect(categoryPayload(categorySchema.parse(form))).toEqual({
      id: null,
      name: "Pastries",
      description: null,
      sort_order: 4,
      is_active: true,
      show_on_kiosk: true,
    });
    const stored = { id: 2, name: "Bread", description: "Daily", sort_order: 3, is_active: false, show_on_kiosk: true, created_at: "", updated_at: "" };
    expect(categoryPayload(categorySchema.parse(categoryFormFrom(stored)))).toMatchObject({ id: 2, description: "Daily", sort_order: 3 });
  });

  it.each([
    [{ sort_order: "" }, {}],
    [{ sort_order: "-3" }, {}],
    [{ sort_order: "abc" }, { sort_order: "Enter a number." }],
    [{ sort_order: "1.5" }, { sort_order: "Enter a whole number." }],
    [{ sort_order: "7.0" }, { sort_order: "Enter a whole number." }],
    [{ sort_order: "1,000" }, { sort_order: "Enter a number." }],
    [{ sort_order: "1000000000" }, { sort_order: "Enter a number below 1,000,000,000." }],
    [{ name: "  " }, { name: "Category name is required." }],
  ])("%j gives %j", (patch, errors) => {
    expect(fieldErrors(categorySchema, { ...newCategoryForm(), name: "Bread", ...patch })).toEqual(errors);
  });
});

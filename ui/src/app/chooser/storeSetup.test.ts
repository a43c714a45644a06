import { describe, expect, it } from "vitest";
import { fieldErrors } from "../../shared/schemaIssues";
import { readStoreAnswer } from "./storeAnswer";
import { EMPTY_STORE_SETUP, registrationOf, storeSetupSchema } from "./storeSetup";

const filled = { ...EMPTY_STORE_SETUP, storeName: "Harbor Lane", ownerName: "Marisol", password: "pw", pin: "4321", pinConfirm: "4321" };

describe("store setup form", () => {
  it.each([
    [{}, {}],
    [{ storeName: "   " }, { storeName: "Store name is required." }],
    [{ ownerName: "" }, { ownerName: "Owner name is required." }],
    [{ password: "" }, { password: "Password is required." }],
    [{ pin: "123", pinConfirm: "123" }, { pin: "Owner PIN must be 4 to 6 characters." }],
    [{ pinConfirm: "4322" }, { pinConfirm: "The two PIN entries do not match." }],
    [
      { storeName: "", ownerName: "", password: "" },
      { storeName: "Store name is required.", ownerName: "Owner name is required.", password: "Password is required." },
    ],
  ])("%j gives the field errors %j", (change, errors) => {
    expect(fieldErrors(storeSetupSchema, { ...filled, ...change })).toEqual(errors);
  });

  it("sends the store as typed, without the repeated PIN, with an empty token", () => {
    const store = registrationOf(storeSetupSchema.parse({ ...filled, pin: " 123 ", pinConfirm: " 123 " }));
    expect(store).toEqual({
      storeName: "Harbor Lane",
      ownerName: "Marisol",
      email: "",
      address: "",
      barangay: "",
      city: "",
      province: "",
      zipCode: "",
      country: "Philippines",
      password: "pw",
      pin: " 123 ",
      systemToken: "",
    });
  });
});

describe("store answer", () => {
  it.each([
    [null, true],
    [{ store_name: "Cafe", owner_name: "M", kiosk_show_on_login: false }, true],
    ["null", false],
    ["{}", false],
    [[], false],
    [{ store_name: "Cafe" }, false],
  ])("%j readable: %s", (answer, ok) => {
    if (ok) expect(readStoreAnswer(answer)).toBe(answer);
    else expect(() => readStoreAnswer(answer)).toThrow("The store check gave an answer that cannot be read.");
  });
});

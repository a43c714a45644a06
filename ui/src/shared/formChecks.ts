// Checks of number boxes whose form value stays the typed text (the payload reads it when it is sent).
import { z } from "zod";
import { numberOrZero } from "./numberText";

export const NOT_A_NUMBER = "Enter a number.";

/** A number box's text: empty (0) or a plain number; anything else is an error at the field. */
export const numberOrZeroText = z.string().refine((text) => numberOrZero(text) !== null, { message: NOT_A_NUMBER });

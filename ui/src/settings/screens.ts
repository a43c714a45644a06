// The settings feature's screens: one script chunk, loaded when the first of them is shown.
export { AppearanceScreen } from "./AppearanceScreen";

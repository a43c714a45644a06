// The owner feature's screens: one script chunk, loaded when the first of them is shown.
export { OwnerHomeScreen } from "./OwnerHomeScreen";

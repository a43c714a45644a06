export * from "./bridge";
export * from "./commands";
export * from "./lan";
export type * from "./types";
export * from "./queries";

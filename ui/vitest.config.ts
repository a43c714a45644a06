import { defineConfig } from "vitest/config";

// Unit tables for the pure modules (no browser, no back end).
export default defineConfig({
  test: {
    include: ["src/**/*.test.ts"],
    environment: "node",
    env: { TZ: "Asia/Manila" },
  },
});

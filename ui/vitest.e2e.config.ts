import { defineConfig } from "vitest/config";

// Browser tests: Chromium (playwright-core) against the built UI and the real back end, through the test harness.
export default defineConfig({
  test: {
    include: ["e2e/**/*.e2e.ts"],
    environment: "node",
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});

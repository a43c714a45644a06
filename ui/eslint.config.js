// The web UI's lint: JavaScript's and TypeScript's recommended rules, the rules of hooks, and the folders'
// import boundaries. No formatting rules: the code's layout is its authors'.
import { readdirSync } from "node:fs";
import { join } from "node:path";
import js from "@eslint/js";
import { defineConfig, globalIgnores } from "eslint/config";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

// Which top-level folders of src/ each folder may import besides its own. The features are wired together by
// app/ alone; what two features share lives in shared/ (or api/, the back end's commands), and receipts/ is
// the receipt model and its renderings that every screen showing a receipt uses.
const FEATURES = ["checkout", "kiosk", "owner", "service", "settings"];
const MAY_IMPORT = {
  ...Object.fromEntries(FEATURES.map((feature) => [feature, ["receipts", "shared", "api"]])),
  receipts: ["shared", "api"],
  shared: ["api"],
  api: [],
};
const LAYERS = ["app", ...Object.keys(MAY_IMPORT)];

// A new folder in src/ must be given its place here, or nothing would check its imports.
const placed = new Set([...LAYERS, "assets"]);
for (const entry of readdirSync(join(import.meta.dirname, "src"), { withFileTypes: true })) {
  if (entry.isDirectory() && !placed.has(entry.name)) {
    throw new Error(`eslint.config.js: say which folders src/${entry.name}/ may import (MAY_IMPORT)`);
  }
}

const boundaries = Object.entries(MAY_IMPORT).map(([folder, allowed]) => {
  const refused = LAYERS.filter((layer) => layer !== folder && !allowed.includes(layer));
  return {
    files: [`src/${folder}/**`],
    rules: {
      "no-restricted-imports": [
        "error",
        {
          patterns: [
            {
              // Every import in src/ is relative, so the folder is the first name after the climb out.
              regex: `^(\\.\\./)+(${refused.join("|")})(/|$)`,
              message: `${folder}/ imports ${[...allowed.map((layer) => `${layer}/`), "its own folder"].join(", ")} only: what folders share goes into shared/.`,
            },
          ],
        },
      ],
    },
  };
});

export default defineConfig(
  globalIgnores(["dist/", "node_modules/"]),
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    linterOptions: { reportUnusedDisableDirectives: "error" },
    rules: {
      // A leading underscore marks a name kept on purpose (a skipped field of a rest pattern, a screen's
      // unused props), as TypeScript's noUnused checks already allow.
      "@typescript-eslint/no-unused-vars": [
        "error",
        { argsIgnorePattern: "^_", varsIgnorePattern: "^_", caughtErrorsIgnorePattern: "^_" },
      ],
    },
  },
  {
    // The hooks rules only where React runs: e2e/ has test helpers named use... that are not hooks. The
    // plugin's React Compiler checks are not turned on: the UI is not built with the compiler.
    files: ["src/**/*.{ts,tsx}"],
    plugins: { "react-hooks": reactHooks },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
    },
  },
  ...boundaries,
);

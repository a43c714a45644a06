import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

// The desktop program embeds dist/ as it is: one page, one start-up script, one style sheet, the images of
// public/, and the chunks loaded only when needed: each feature folder's screens, and the cloud feed's SDK.
export default defineConfig({
  plugins: [react(), tailwindcss()],
  server: { host: "127.0.0.1", port: 1420, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    cssCodeSplit: false,
    // Images imported by the code travel inside the script instead of as extra files.
    assetsInlineLimit: 256 * 1024,
    modulePreload: { polyfill: false },
    chunkSizeWarningLimit: 4096,
  },
});

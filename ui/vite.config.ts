import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

// The desktop program embeds dist/ as it is: the page, its scripts, one style sheet and the images of public/.
// The first screen loads the entry script only; each feature folder's screens are a chunk of their own,
// loaded when the first of them is shown.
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

import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./app/App";
import { preventFileDropNavigation } from "./shared/fileDrop";
import "./index.css";

// A file dropped beside a drop zone must never replace the program in the window.
preventFileDropNavigation();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);

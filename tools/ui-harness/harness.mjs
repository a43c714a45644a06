// Browser test harness (a test tool, not part of the program): serves the built UI over loopback HTTP and
// stands in for the desktop shell's bridge. Every page gets a small script that defines
// window.webkit.messageHandlers.korvane.postMessage({cmd, args}); the harness forwards each call to a
// korvane-bridge child process (one JSON request per line, one answer line per request, in order).
//
// Use from tests:   const h = await startHarness({ distDir, bridgePath }); ... await h.close();
// Use by hand:      node tools/ui-harness/harness.mjs --dist ui/dist --bridge build/korvane-bridge [--port 8080]
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve, sep } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const CONTENT_TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".json": "application/json",
  ".woff2": "font/woff2",
};

const BRIDGE_PATH = "/__korvane_bridge";

const BRIDGE_SCRIPT = `<script>
window.webkit = { messageHandlers: { korvane: { postMessage: function (message) {
  return fetch(${JSON.stringify(BRIDGE_PATH)}, { method: "POST", headers: { "content-type": "application/json" },
    body: JSON.stringify(message) })
    .then(function (response) { return response.json(); })
    .then(function (answer) { if (answer.ok) return answer.value; throw new Error(answer.error); });
} } } };
</script>`;

/** The korvane-bridge child: calls are answered strictly in the order they were written. */
function startBridge(bridgePath, dataDir) {
  const child = spawn(bridgePath, [], {
    env: { ...process.env, XDG_DATA_HOME: dataDir, TZ: process.env.TZ ?? "Asia/Manila" },
    stdio: ["pipe", "pipe", "inherit"],
  });
  const pending = [];
  let exited = null;
  createInterface({ input: child.stdout }).on("line", (line) => {
    const waiter = pending.shift();
    if (waiter) waiter.resolve(JSON.parse(line));
  });
  child.on("exit", (code, signal) => {
    exited = `korvane-bridge exited (${code ?? signal})`;
    for (const waiter of pending.splice(0)) waiter.resolve({ ok: false, error: exited });
  });
  return {
    call(cmd, args) {
      if (exited) return Promise.resolve({ ok: false, error: exited });
      return new Promise((resolve) => {
        pending.push({ resolve });
        child.stdin.write(JSON.stringify({ cmd, args: args ?? {} }) + "\n");
      });
    },
    stop() {
      return new Promise((resolve) => {
        if (exited) return resolve();
        child.once("exit", () => resolve());
        child.stdin.end();
        setTimeout(() => child.kill("SIGKILL"), 3000).unref();
      });
    },
  };
}

function readBody(request) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    request.on("data", (chunk) => chunks.push(chunk));
    request.on("end", () => resolve(Buffer.concat(chunks).toString("utf8")));
    request.on("error", reject);
  });
}

/** The file below distDir that a URL path names, or null (the page is served in its place). */
function distFile(distDir, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath.split("?")[0]);
  } catch {
    return null;
  }
  const file = normalize(join(distDir, decoded));
  if (file !== distDir && !file.startsWith(distDir + sep)) return null;
  try {
    return statSync(file).isFile() ? file : null;
  } catch {
    return null;
  }
}

/**
 * Starts the harness. Options: distDir, bridgePath, port (0: any free port), version ("0.1.0").
 * Answers { url, dataDir, calls, call(cmd, args), setOverride(cmd, answer), clearOverrides(), close() }.
 * An override answers a command from the harness instead of the back end ({ ok, value } or { ok: false, error }).
 */
export async function startHarness({ distDir, bridgePath, port = 0, version = "0.1.0" }) {
  const root = resolve(distDir);
  const page = readFileSync(join(root, "index.html"), "utf8").replace("<head>", `<head>${BRIDGE_SCRIPT}`);
  const dataDir = mkdtempSync(join(tmpdir(), "korvane-ui-harness-"));
  const bridge = startBridge(resolve(bridgePath), dataDir);
  const overrides = new Map();
  const calls = [];

  const answer = async (cmd, args) => {
    calls.push({ cmd, args });
    if (overrides.has(cmd)) return overrides.get(cmd);
    if (cmd === "plugin:app|version") return { ok: true, value: version };
    return bridge.call(cmd, args);
  };

  const server = createServer(async (request, response) => {
    try {
      if (request.method === "POST" && request.url === BRIDGE_PATH) {
        const { cmd, args } = JSON.parse(await readBody(request));
        const result = await answer(String(cmd), args ?? {});
        response.writeHead(200, { "content-type": "application/json" });
        response.end(JSON.stringify(result));
        return;
      }
      const file = distFile(root, request.url ?? "/");
      if (file === null || file === join(root, "index.html")) {
        response.writeHead(200, { "content-type": CONTENT_TYPES[".html"], "cache-control": "no-store" });
        response.end(page);
        return;
      }
      response.writeHead(200, { "content-type": CONTENT_TYPES[extname(file)] ?? "application/octet-stream" });
      response.end(readFileSync(file));
    } catch (error) {
      response.writeHead(500, { "content-type": "text/plain" });
      response.end(String(error));
    }
  });
  await new Promise((ready) => server.listen(port, "127.0.0.1", ready));
  const url = `http://127.0.0.1:${server.address().port}`;

  return {
    url,
    dataDir,
    calls,
    /** A back-end call from the test itself (to seed data); answers the value or throws the error text. */
    async call(cmd, args = {}) {
      const result = await bridge.call(cmd, args);
      if (!result.ok) throw new Error(result.error);
      return result.value;
    },
    setOverride(cmd, result) {
      overrides.set(cmd, result);
    },
    clearOverrides() {
      overrides.clear();
    },
    async close() {
      server.closeAllConnections?.();
      await new Promise((done) => server.close(() => done()));
      await bridge.stop();
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

function argValue(name, fallback) {
  const index = process.argv.indexOf(name);
  return index >= 0 && index + 1 < process.argv.length ? process.argv[index + 1] : fallback;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const harness = await startHarness({
    distDir: argValue("--dist", "ui/dist"),
    bridgePath: argValue("--bridge", "build/korvane-bridge"),
    port: Number(argValue("--port", "0")),
  });
  console.log(`UI harness at ${harness.url} (data in ${harness.dataDir})`);
  const stop = () => harness.close().then(() => process.exit(0));
  process.on("SIGINT", stop);
  process.on("SIGTERM", stop);
}

import { describe, expect, it, vi } from "vitest";
import { BUSY_RETRIES, fetchLanWith, lanCandidateUrls, normalizeLanPath, type LanEnvironment, type PageLocation } from "./lan";

const fromKioskPort: PageLocation = { hostname: "192.168.1.20", port: "1420" };
const fromOtherPort: PageLocation = { hostname: "192.168.1.20", port: "8080" };
const fromFile: PageLocation = { hostname: "", port: "" };

describe("LAN paths and candidates", () => {
  it.each([
    ["api/ping", "/api/ping"],
    ["/api/ping", "/api/ping"],
    ["HTTP://host:1422/api/ping", "HTTP://host:1422/api/ping"],
    ["https://host/api", "https://host/api"],
  ])("normalizeLanPath(%j) = %j", (path, normalized) => {
    expect(normalizeLanPath(path)).toBe(normalized);
  });

  it.each([
    ["/api/ping", fromKioskPort, ["http://192.168.1.20:1422/api/ping"]],
    ["/api/ping", fromOtherPort, ["/api/ping", "http://192.168.1.20:1422/api/ping"]],
    ["api/ping", fromFile, ["/api/ping", "http://127.0.0.1:1422/api/ping"]],
    ["http://10.0.0.5:1422/api/ping", fromOtherPort, ["http://10.0.0.5:1422/api/ping"]],
  ] as Array<[string, PageLocation, string[]]>)("%j from %j tries %j", (path, location, urls) => {
    expect(lanCandidateUrls(path, location)).toEqual(urls);
  });
});

interface FakeAnswer {
  status: number;
  statusText?: string;
  body: string;
  contentType?: string | null;
}

function environment(location: PageLocation, answers: Record<string, FakeAnswer | Error>): LanEnvironment & {
  fetch: ReturnType<typeof vi.fn>;
} {
  const fetch = vi.fn(async (url: string) => {
    const answer = answers[url];
    if (answer === undefined) throw new TypeError("Failed to fetch");
    if (answer instanceof Error) throw answer;
    const headers = new Headers();
    if (answer.contentType !== null) headers.set("content-type", answer.contentType ?? "application/json");
    return new Response(new TextEncoder().encode(answer.body), { status: answer.status, statusText: answer.statusText ?? "", headers });
  });
  return { desktop: false, location, fetch };
}

const LAN = "http://192.168.1.20:1422";

describe("fetchLan", () => {
  it("refuses inside the desktop program", async () => {
    const env = { ...environment(fromOtherPort, {}), desktop: true };
    await expect(fetchLanWith(env, "/api/ping")).rejects.toThrow(
      "Browser LAN fetches are not used inside the desktop app runtime.",
    );
    expect(env.fetch).not.toHaveBeenCalled();
  });

  it("answers the first candidate that succeeds and tries no further", async () => {
    const env = environment(fromOtherPort, { "/api/ping": { status: 200, body: '{"status":"ok"}' } });
    await expect(fetchLanWith(env, "api/ping")).resolves.toEqual({ status: "ok" });
    expect(env.fetch).toHaveBeenCalledTimes(1);
  });

  it("falls through to the LAN port and passes the request options", async () => {
    const env = environment(fromOtherPort, {
      "/api/kiosk/orders": { status: 404, statusText: "Not Found", body: "<html>nope</html>", contentType: "text/html" },
      [`${LAN}/api/kiosk/orders`]: { status: 200, body: '{"order":{"id":1}}' },
    });
    const init = { method: "POST", headers: { "Content-Type": "application/json" }, body: "{}" };
    await expect(fetchLanWith(env, "/api/kiosk/orders", init)).resolves.toEqual({ order: { id: 1 } });
    expect(env.fetch.mock.calls.map((call) => call[0])).toEqual(["/api/kiosk/orders", `${LAN}/api/kiosk/orders`]);
    expect(env.fetch.mock.calls[1][1]).toBe(init);
  });

  it.each([
    [
      "the trimmed error field",
      { status: 404, statusText: "Not Found", body: '{"error": "  Nothing here  ", "message": "m"}' },
      `Error: Request failed (404 Not Found) for /api/x via ${LAN}/api/x: Nothing here`,
    ],
    [
      "the message when the error is blank",
      { status: 500, statusText: "Internal Server Error", body: '{"error": "   ", "message": " Boom "}' },
      `Error: Request failed (500 Internal Server Error) for /api/x via ${LAN}/api/x: Boom`,
    ],
    [
      "the short body when neither is given",
      { status: 502, statusText: "Bad Gateway", body: "  upstream \n\n  down  ", contentType: "text/plain" },
      `Error: Request failed (502 Bad Gateway) for /api/x via ${LAN}/api/x: upstream down`,
    ],
    [
      "the content type for an empty body",
      { status: 503, statusText: "Service Unavailable", body: "", contentType: null },
      `Error: Request failed (503 Service Unavailable) for /api/x via ${LAN}/api/x: Unexpected unknown response`,
    ],
    [
      "an HTML answer with status 200",
      { status: 200, body: `<html>\n  <body>${"x".repeat(300)}</body></html>`, contentType: "text/html" },
      `Error: Expected JSON from /api/x via ${LAN}/api/x but received text/html: ${`<html> <body>${"x".repeat(300)}`.slice(0, 160)}`,
    ],
    [
      "an empty answer with status 200",
      { status: 200, body: "   ", contentType: "text/plain" },
      `Error: Expected JSON from /api/x via ${LAN}/api/x but received text/plain`,
    ],
  ] as Array<[string, FakeAnswer, string]>)("a failure names %s", async (_, answer, message) => {
    const env = environment(fromKioskPort, { [`${LAN}/api/x`]: answer });
    await expect(fetchLanWith(env, "/api/x")).rejects.toThrow(new Error(message));
  });

  it("joins the failures of every candidate, each once, in order", async () => {
    const env = environment(fromOtherPort, {});
    await expect(fetchLanWith(env, "/api/ping")).rejects.toThrow(new Error("TypeError: Failed to fetch"));

    const mixed = environment(fromOtherPort, {
      "/api/ping": { status: 404, statusText: "Not Found", body: '{"error":"no"}' },
    });
    await expect(fetchLanWith(mixed, "/api/ping")).rejects.toThrow(
      new Error("Error: Request failed (404 Not Found) for /api/ping: no | TypeError: Failed to fetch"),
    );
  });
});

describe("a request the server has no room for now", () => {
  const busy = { status: 503, statusText: "Service Unavailable", body: '{"error":"The counter is busy right now.","retry_after_seconds":1}' };

  // Answers the given answers in turn (the last one again when they run out); Retry-After rides along when given.
  function inTurn(answers: Array<FakeAnswer & { retryAfter?: string }>) {
    let next = 0;
    const fetch = vi.fn(async () => {
      const answer = answers[Math.min(next, answers.length - 1)];
      next += 1;
      const headers = new Headers({ "content-type": "application/json" });
      if (answer.retryAfter !== undefined) headers.set("retry-after", answer.retryAfter);
      return new Response(answer.body, { status: answer.status, statusText: answer.statusText ?? "", headers });
    });
    const sleep = vi.fn(async () => undefined);
    return { desktop: false, location: fromKioskPort, fetch, sleep };
  }

  it("is sent again after the wait the server asks for, and the order placed once it is taken", async () => {
    const env = inTurn([
      { ...busy, retryAfter: "2" },
      { ...busy, retryAfter: "1" },
      { status: 200, body: '{"order":{"id":7}}' },
    ]);
    const init = { method: "POST", headers: { "Content-Type": "application/json" }, body: "{}" };
    await expect(fetchLanWith(env, "/api/kiosk/orders", init)).resolves.toEqual({ order: { id: 7 } });
    expect(env.fetch).toHaveBeenCalledTimes(3);
    expect(env.fetch.mock.calls.every((call) => (call as unknown[])[1] === init)).toBe(true);
    const waits = env.sleep.mock.calls.map((call) => (call as unknown as [number])[0]);
    expect(waits[0]).toBeGreaterThanOrEqual(2000);
    expect(waits[1]).toBeGreaterThanOrEqual(1000);
    expect(waits[1]).toBeLessThan(1500);
  });

  it("takes the wait from the body when the header is not exposed", async () => {
    const env = inTurn([busy, { status: 200, body: '{"status":"ok"}' }]);
    await expect(fetchLanWith(env, "/api/ping")).resolves.toEqual({ status: "ok" });
    expect(env.sleep).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["a 503 that asks for no wait (a failed database)", { status: 503, body: '{"error":"The counter cannot take the order right now."}' }],
    ["another refusal", { status: 422, body: '{"error":"Adobo is sold out."}', retryAfter: "1" }],
  ])("is not sent again for %s", async (_, answer) => {
    const env = inTurn([answer as FakeAnswer]);
    await expect(fetchLanWith(env, "/api/kiosk/orders")).rejects.toThrow();
    expect(env.fetch).toHaveBeenCalledTimes(1);
    expect(env.sleep).not.toHaveBeenCalled();
  });

  it("gives up with the server's text after a bounded number of tries", async () => {
    const env = inTurn([{ ...busy, retryAfter: "1" }]);
    await expect(fetchLanWith(env, "/api/kiosk/orders")).rejects.toThrow("The counter is busy right now.");
    expect(env.fetch).toHaveBeenCalledTimes(BUSY_RETRIES + 1);
  });
});

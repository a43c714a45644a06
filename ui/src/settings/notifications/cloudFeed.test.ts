import { describe, expect, it } from "vitest";
import { CLOUD_CONFIG, createCloudFeed } from "./cloudFeed";

describe("the cloud feed", () => {
  it("is unconfigured by default and fails at once instead of reaching out", async () => {
    expect(CLOUD_CONFIG.apiKey).toBe("");
    await expect(createCloudFeed().readNotifications("biz-1")).rejects.toThrow("not configured");
  });

  it("refuses a token that would name a longer path", async () => {
    const feed = createCloudFeed({ ...CLOUD_CONFIG, apiKey: "k", projectId: "p", appId: "a" });
    await expect(feed.readNotifications("biz/other/docs")).rejects.toThrow("not a valid feed name");
  });
});

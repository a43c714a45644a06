// The owner's screensaver page: whether the ads play, when, how long each stays, and the ads themselves.
import { useEffect, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { toast } from "sonner";
import * as api from "../api/commands";
import type { KioskScreensaverAsset, KioskScreensaverConfig } from "../api/types";
import { NumberField, useZodForm } from "../shared/form";
import { useGuardedMutation } from "../shared/mutation";
import { kioskScreensaverSettingsQuery } from "../api/queries";
import { useFailureToast } from "../shared/query";
import { FileDropZone, readFileAsDataUrl } from "../shared/ui/files";
import { Button, Input, Label } from "../shared/ui/primitives";
import { ErrorState, LoadingState } from "../shared/ui/states";
import { TitledCard } from "../shared/ui/sections";
import { PageHeader } from "../shared/ui/table";
import { DEFAULT_SCREENSAVER_CONFIG, screensaverConfigFrom } from "./model";
import {
  assetKindOfType,
  IDLE_SECONDS,
  newAssetId,
  ROTATION_SECONDS,
  screensaverFormFrom,
  screensaverSchema,
  textAsset,
} from "./ownerRules";


export function ScreensaverScreen() {
  const stored = useQuery({ ...kioskScreensaverSettingsQuery(), select: screensaverConfigFrom });
  useFailureToast(stored, "Failed to load screensaver settings.", "Failed to load screensaver settings");
  const form = useZodForm(screensaverSchema, { defaultValues: screensaverFormFrom(DEFAULT_SCREENSAVER_CONFIG) });
  // Every answer (a load or the reload after a save) starts the form again from what the back end holds.
  const { data: storedData, dataUpdatedAt } = stored;
  useEffect(() => {
    if (storedData !== undefined) form.reset(screensaverFormFrom(storedData));
  }, [form, storedData, dataUpdatedAt]);
  const assets = form.watch("assets");
  const setAssets = (change: (list: KioskScreensaverAsset[]) => KioskScreensaverAsset[]) =>
    form.setValue("assets", change(form.getValues("assets")), { shouldDirty: true });
  const [adText, setAdText] = useState("");
  const loading = stored.isFetching;
  const saving = useGuardedMutation({
    mutationFn: (config: KioskScreensaverConfig) => api.updateKioskScreensaverSettings(config),
    invalidates: [kioskScreensaverSettingsQuery().queryKey],
    successText: "Screensaver settings saved.",
  });

  const addFiles = async (files: File[]) => {
    try {
      const payloads = await Promise.all(files.map((file) => readFileAsDataUrl(file)));
      const added = files.map((file, i) => ({ id: newAssetId(), kind: assetKindOfType(file.type), name: file.name, payload: payloads[i] }));
      setAssets((list) => [...list, ...added]);
    } catch {
      toast.error("Failed to read one or more files.");
    }
  };

  const addText = () => {
    if (adText.trim() === "") {
      toast.error("Enter ad text first.");
      return;
    }
    setAssets((list) => [...list, textAsset(adText)]);
    setAdText("");
  };

  // The page has no <form> element: the ad text's Enter and the media picker never submit it, only the button.
  const save = form.handleSubmit((config) => saving.run(config));

  return (
    <div className="space-y-4">
      <PageHeader
        title="Screen Saver / Ads"
        description="Configure static and animated kiosk ads, idle timing, and the media rotation behavior."
      />
      {stored.data === undefined ? (
        stored.isError ? (
          <ErrorState
            title="Screensaver settings could not be loaded."
            text="Nothing can be saved until they load, so that the stored settings are never replaced by defaults."
            onRetry={() => void stored.refetch()}
            retrying={stored.isFetching}
          />
        ) : (
          <LoadingState text="Loading screensaver settings..." />
        )
      ) : (
        <div className="grid gap-4 lg:grid-cols-2">
          <TitledCard
            title="Screensaver Settings"
            description="Configure text, images, GIFs, videos, music, and the idle interval before playback starts."
            contentClassName="space-y-4"
          >
            <label className="flex items-center gap-2 text-sm font-medium">
              <input type="checkbox" {...form.register("enabled")} className="size-4" />
              Enable screensaver ads
            </label>
            <div className="grid gap-3 sm:grid-cols-2">
              <NumberField
                form={form}
                name="idle_seconds"
                id="idle-seconds"
                label="Idle Start (seconds)"
                rules={{ integer: true, emptyValue: IDLE_SECONDS.fallback }}
              />
              <NumberField
                form={form}
                name="rotation_seconds"
                id="rotation-seconds"
                label="Asset Rotation (seconds)"
                rules={{ integer: true, emptyValue: ROTATION_SECONDS.fallback }}
              />
            </div>
            <div className="space-y-1">
              <p className="text-sm font-medium">Upload Ad Media (image/gif/video/music)</p>
              <FileDropZone
                label="Upload Ad Media (image/gif/video/music)"
                description="Drop ad assets here or choose them from the device."
                accept="image/*,video/*,audio/*"
                multiple
                buttonLabel="Choose Media"
                onFiles={(files) => void addFiles(files)}
              />
            </div>
            <div className="space-y-1">
              <Label htmlFor="ad-text">Add Text Asset</Label>
              <div className="flex gap-2">
                <Input id="ad-text" value={adText} placeholder="Promo text" onChange={(e) => setAdText(e.target.value)} />
                <Button variant="outline" onClick={addText}>
                  Add Text
                </Button>
              </div>
            </div>
            <Button className="w-full" disabled={saving.busy || loading} onClick={() => void save()}>
              {saving.busy ? "Saving..." : "Save Screensaver Settings"}
            </Button>
          </TitledCard>
          <TitledCard
            title="Configured Assets"
            description="Review the uploaded assets and remove anything you no longer want in rotation."
            contentClassName="space-y-3"
          >
            {assets.length === 0 ? <p className="text-sm text-muted-foreground">No screensaver assets added yet.</p> : null}
            {assets.map((asset) => (
              <div key={asset.id} className="space-y-2 rounded-lg border p-3" data-testid="screensaver-asset">
                <div className="flex items-center justify-between gap-2">
                  <div className="min-w-0">
                    <p className="truncate font-medium">{asset.name}</p>
                    <p className="text-xs text-muted-foreground">{asset.kind}</p>
                  </div>
                  <Button variant="outline" size="sm" aria-label={`Remove ${asset.name}`} onClick={() => setAssets((list) => list.filter((a) => a.id !== asset.id))}>
                    Remove
                  </Button>
                </div>
                {asset.kind === "text" ? <p className="text-sm">{asset.payload}</p> : null}
                {asset.kind === "image" || asset.kind === "gif" ? <img src={asset.payload} alt={asset.name} className="max-h-36 rounded object-contain" /> : null}
                {asset.kind === "video" ? <video src={asset.payload} controls className="max-h-48 w-full rounded" /> : null}
                {asset.kind === "audio" ? <audio src={asset.payload} controls className="w-full" /> : null}
              </div>
            ))}
          </TitledCard>
        </div>
      )}
    </div>
  );
}

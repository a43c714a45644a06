// Picking and dropping files, and the image-list editor of the catalog and kiosk forms.
import { useId, useRef, useState, type DragEvent, type KeyboardEvent } from "react";
import { Upload } from "lucide-react";
import { cn } from "./cn";
import { Button } from "./primitives";
import { PICTURE_MAX_SIDE, SCALED_JPEG_QUALITY, scaledPictureType, storedPictureSize } from "../imageScale";

export const FILE_READ_FAILED = "Failed to read file.";

/** Reads a whole file into a data: URL text. */
export function readFileAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () =>
      typeof reader.result === "string" ? resolve(reader.result) : reject(new Error(FILE_READ_FAILED));
    reader.onerror = () => reject(new Error(FILE_READ_FAILED));
    reader.readAsDataURL(file);
  });
}

function decodePicture(file: Blob): Promise<HTMLImageElement | null> {
  return new Promise((resolve) => {
    const address = URL.createObjectURL(file);
    const image = new Image();
    image.onload = () => {
      URL.revokeObjectURL(address);
      resolve(image);
    };
    image.onerror = () => {
      URL.revokeObjectURL(address);
      resolve(null);
    };
    image.src = address;
  });
}

/**
 * Reads a chosen picture for storing, or null when the webview cannot decode the file as a picture (a PDF or a
 * text file, whatever its name says): such a file is never stored. A picture whose longest side is over
 * 1600 px is scaled down to 1600 px (JPEG stays JPEG, other types become PNG), as is a picture that arrives
 * without an image type; other pictures are read whole as they are.
 */
export async function readPictureForStorage(file: File): Promise<string | null> {
  const image = await decodePicture(file);
  if (!image || image.naturalWidth === 0 || image.naturalHeight === 0) return null;
  const natural = { width: image.naturalWidth, height: image.naturalHeight };
  const target = storedPictureSize(natural, PICTURE_MAX_SIDE);
  const typed = file.type.startsWith("image/");
  if (typed && target.width === natural.width && target.height === natural.height) return readFileAsDataUrl(file);
  const canvas = document.createElement("canvas");
  canvas.width = target.width;
  canvas.height = target.height;
  const context = canvas.getContext("2d");
  if (!context) return typed ? readFileAsDataUrl(file) : null;
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = "high";
  context.drawImage(image, 0, 0, target.width, target.height);
  const type = scaledPictureType(file.type);
  return canvas.toDataURL(type, type === "image/jpeg" ? SCALED_JPEG_QUALITY : undefined);
}

/** The gallery's message for files that were not taken because they are not pictures. */
export function notPicturesText(names: readonly string[]): string {
  const named = names.map((name) => `"${name}"`).join(", ");
  return names.length === 1
    ? `${named} is not a picture and was not added. Choose an image file (JPEG, PNG, WebP or GIF).`
    : `${named} are not pictures and were not added. Choose image files (JPEG, PNG, WebP or GIF).`;
}

/** Which of the offered files a gallery takes: as many as there are free places, in the order given. */
export function filesToTake<F>(files: readonly F[], current: number, maximum: number): F[] {
  const free = maximum - current;
  return free <= 0 ? [] : files.slice(0, free);
}

export function FileDropZone({
  label,
  description = "Or choose files manually from your device.",
  accept = "image/*",
  multiple = true,
  buttonLabel = "Choose File",
  onFiles,
  describedBy,
}: {
  label?: string;
  description?: string;
  accept?: string;
  multiple?: boolean;
  buttonLabel?: string;
  onFiles: (files: File[]) => void;
  describedBy?: string;
}) {
  const input = useRef<HTMLInputElement>(null);
  const [dragging, setDragging] = useState(false);
  const openDialog = () => input.current?.click();
  const hand = (list: FileList | null) => {
    const files = list ? Array.from(list) : [];
    if (files.length > 0) onFiles(files);
  };
  const onKey = (event: KeyboardEvent) => {
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      openDialog();
    }
  };
  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    setDragging(false);
    hand(event.dataTransfer.files);
  };
  return (
    <div
      role="button"
      tabIndex={0}
      aria-label={label}
      aria-describedby={describedBy}
      onClick={openDialog}
      onKeyDown={onKey}
      onDragOver={(event) => {
        event.preventDefault();
        setDragging(true);
      }}
      onDragLeave={() => setDragging(false)}
      onDrop={onDrop}
      className={cn(
        "flex flex-col items-center gap-2 rounded-lg border-2 border-dashed p-6 text-center transition-colors",
        dragging ? "border-primary bg-muted" : "hover:bg-muted/50",
      )}
    >
      <Upload className="size-6 text-muted-foreground" />
      <p className="text-sm font-medium">Drag and drop files here</p>
      <p className="text-xs text-muted-foreground">{description}</p>
      <Button
        variant="outline"
        size="sm"
        onClick={(event) => {
          event.stopPropagation();
          openDialog();
        }}
      >
        {buttonLabel}
      </Button>
      <input
        ref={input}
        type="file"
        hidden
        accept={accept}
        multiple={multiple}
        onClick={(event) => event.stopPropagation()}
        onChange={(event) => {
          hand(event.target.files);
          event.target.value = "";
        }}
      />
    </div>
  );
}

export function ImageGalleryField({
  label,
  value,
  onChange,
  maximum = 5,
  accept = "image/*",
}: {
  label: string;
  value: string[];
  onChange: (value: string[]) => void;
  maximum?: number;
  accept?: string;
}) {
  const messageId = useId();
  const [refused, setRefused] = useState<string | null>(null);
  const add = async (files: File[]) => {
    const taken = filesToTake(files, value.length, maximum);
    if (taken.length === 0) return;
    const read = await Promise.all(taken.map(readPictureForStorage));
    const urls = read.filter((url): url is string => url !== null);
    const notPictures = taken.filter((_, index) => read[index] === null).map((file) => file.name);
    setRefused(notPictures.length > 0 ? notPicturesText(notPictures) : null);
    if (urls.length > 0) onChange([...value, ...urls].slice(0, maximum));
  };
  return (
    <div className="space-y-3">
      <div className="flex items-center justify-between text-sm">
        <span className="font-medium">{label}</span>
        <span className="text-muted-foreground">
          {value.length}/{maximum}
        </span>
      </div>
      <FileDropZone
        label={label}
        accept={accept}
        description={`Upload up to ${maximum} file${maximum === 1 ? "" : "s"} here.`}
        buttonLabel="Choose Files"
        onFiles={(files) => add(files).catch((error) => console.error(error))}
        describedBy={refused ? messageId : undefined}
      />
      {refused ? (
        <p id={messageId} role="alert" className="text-sm text-destructive">
          {refused}
        </p>
      ) : null}
      {value.length > 0 ? (
        <div className="grid grid-cols-2 gap-3 sm:grid-cols-3">
          {value.map((url, index) => (
            <div key={`${index}-${url.slice(0, 32)}`} className="space-y-1">
              {url.startsWith("data:image") ? (
                <img src={url} alt="" className="aspect-square w-full rounded-md border object-cover" />
              ) : (
                <div className="flex aspect-square w-full items-center justify-center rounded-md border bg-muted text-xs text-muted-foreground">
                  Uploaded file
                </div>
              )}
              <Button
                variant="outline"
                size="sm"
                className="w-full"
                onClick={() => onChange(value.filter((_, i) => i !== index))}
              >
                Remove
              </Button>
            </div>
          ))}
        </div>
      ) : null}
    </div>
  );
}

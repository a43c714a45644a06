// Pictures taken by phones are several megabytes each; stored whole as data URLs they make every item
// list answer huge. A picture whose longest side is over the limit is scaled down before it is stored;
// smaller ones are kept exactly as chosen.

export const PICTURE_MAX_SIDE = 1600;

export interface PictureSize {
  width: number;
  height: number;
}

/** The size to store: unchanged when the longest side is within the limit, else scaled to it (ratio kept). */
export function storedPictureSize(size: PictureSize, maxSide = PICTURE_MAX_SIDE): PictureSize {
  const longest = Math.max(size.width, size.height);
  if (!(longest > maxSide)) return { width: size.width, height: size.height };
  const scale = maxSide / longest;
  return {
    width: Math.max(1, Math.round(size.width * scale)),
    height: Math.max(1, Math.round(size.height * scale)),
  };
}

/**
 * The encoding of a scaled picture: photographs (JPEG) stay JPEG; any other type is written as PNG so that
 * transparency survives.
 */
export function scaledPictureType(sourceType: string): "image/jpeg" | "image/png" {
  return /^image\/(jpeg|jpg|pjpeg)$/i.test(sourceType.trim()) ? "image/jpeg" : "image/png";
}

export const SCALED_JPEG_QUALITY = 0.85;

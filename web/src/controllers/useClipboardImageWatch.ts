import { useCallback, useEffect, useRef, useState } from "react";
import { inDesktopShell, invoke } from "../bridge";
import { readStorage, storageKeys } from "../settings/storage";

interface ImagePreview {
  dataUrl: string;
  signature: string;
}

/** Follows whether the clipboard holds an image and keeps its preview, minus one the user dismissed. */
export function useClipboardImageWatch(setResult: (text: string) => void) {
  const [hasClipboardImage, setHasClipboardImage] = useState(false);
  const [imageThumbnail, setImageThumbnail] = useState<string | undefined>(undefined);
  const [clipboardImageSignature, setClipboardImageSignature] = useState<string | undefined>(undefined);
  const [textSectionExpanded, setTextSectionExpanded] = useState(false);
  const lastKnown = useRef(false);
  const dismissed = useRef<string | undefined>(undefined);
  const signatureRef = useRef<string | undefined>(undefined);

  const showSignature = useCallback((signature: string | undefined) => {
    if (signature && signature !== signatureRef.current) setTextSectionExpanded(false);
    signatureRef.current = signature;
    setClipboardImageSignature(signature);
  }, []);

  const refreshHasClipboardImage = useCallback(
    async (force = false) => {
      if (!inDesktopShell) {
        setHasClipboardImage(readStorage(storageKeys.mockClipboardImage) === "true");
        return;
      }
      let hasImage: boolean;
      try {
        hasImage = Boolean(await invoke<boolean>("clipboard_has_image_format"));
      } catch {
        setHasClipboardImage(false);
        lastKnown.current = false;
        return;
      }
      setHasClipboardImage(hasImage);
      const fetch = hasImage && (force || !lastKnown.current);
      lastKnown.current = hasImage;
      if (!fetch) {
        if (!hasImage) {
          setImageThumbnail(undefined);
          showSignature(undefined);
        }
        return;
      }
      try {
        const preview = await invoke<ImagePreview | null>("clipboard_image_preview");
        const signature = preview?.signature;
        if (signature && signature === dismissed.current) return;
        if (signature) {
          setImageThumbnail(preview.dataUrl);
          showSignature(signature);
        } else {
          setImageThumbnail(undefined);
          showSignature(undefined);
        }
      } catch {
        // keep what is shown
      }
    },
    [showSignature],
  );

  const clearImageSection = useCallback(() => {
    dismissed.current = signatureRef.current;
    setImageThumbnail(undefined);
    setResult("");
  }, [setResult]);

  const setDismissedImageSignature = useCallback((signature: string | undefined) => {
    dismissed.current = signature;
  }, []);

  useEffect(() => {
    void refreshHasClipboardImage(true);
  }, [refreshHasClipboardImage]);

  return {
    hasClipboardImage,
    imageThumbnail,
    clipboardImageSignature,
    textSectionExpanded,
    refreshHasClipboardImage,
    clearImageSection,
    setImageThumbnail,
    setDismissedImageSignature,
    setTextSectionExpanded,
  };
}

export type ClipboardImageWatch = ReturnType<typeof useClipboardImageWatch>;

import { bodyClassFor, windowKindFromSearch } from "./windowKind";

describe("window entry", () => {
  it.each([
    ["", "main", undefined],
    ["?window=foo", "main", undefined],
    ["?window=overlay", "overlay", "overlay-body"],
    ["?window=capture", "capture", "capture-body"],
    ["?window=image-palette", "image-palette", "image-palette-body"],
    ["?window=voice", "voice", "voice-pill-body"],
    ["?window=VOICE", "main", undefined],
    ["?x=1&window=voice", "voice", "voice-pill-body"],
  ])("%j shows %s", (search, kind, bodyClass) => {
    const picked = windowKindFromSearch(search);
    expect(picked).toBe(kind);
    expect(bodyClassFor(picked)).toBe(bodyClass);
  });
});

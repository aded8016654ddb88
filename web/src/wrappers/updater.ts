import { Channel, Resource, invoke } from "../bridge";

export interface CheckOptions {
  headers?: Record<string, string> | [string, string][];
  timeout?: number;
  proxy?: string;
  target?: string;
  allowDowngrades?: boolean;
}

export interface DownloadOptions {
  headers?: Record<string, string> | [string, string][];
  timeout?: number;
}

export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

interface UpdateMetadata {
  rid: number;
  currentVersion: string;
  version: string;
  installable: boolean;
  refusal?: string;
  date?: string;
  body?: string;
  rawJson: Record<string, unknown>;
}

function headerPairs(headers: CheckOptions["headers"]): [string, string][] | undefined {
  if (!headers) return undefined;
  return Array.isArray(headers) ? headers : Object.entries(headers);
}

export class Update extends Resource {
  readonly available = true;
  readonly currentVersion: string;
  readonly version: string;
  /** False where this copy cannot be replaced (a packaged or read-only copy, an AppImage). */
  readonly installable: boolean;
  /** Why an offer this copy could take is refused before its download (its signature shows so). */
  readonly refusal?: string;
  readonly date?: string;
  readonly body?: string;
  readonly rawJson: Record<string, unknown>;
  private downloadedBytes?: Resource;

  constructor(metadata: UpdateMetadata) {
    super(metadata.rid);
    this.currentVersion = metadata.currentVersion;
    this.version = metadata.version;
    this.installable = metadata.installable;
    this.refusal = metadata.refusal;
    this.date = metadata.date;
    this.body = metadata.body;
    this.rawJson = metadata.rawJson;
  }

  async download(onEvent?: (event: DownloadEvent) => void, options?: DownloadOptions): Promise<void> {
    const channel = await Channel.open<DownloadEvent>(onEvent);
    try {
      const bytesRid = await invoke<number>("plugin:updater|download", {
        onEvent: channel,
        rid: this.rid,
        ...options,
        headers: headerPairs(options?.headers),
      });
      this.downloadedBytes = new Resource(bytesRid);
    } finally {
      channel.close();
    }
  }

  async install(): Promise<void> {
    if (!this.downloadedBytes) throw new Error("Update.install called before Update.download");
    await invoke("plugin:updater|install", { updateRid: this.rid, bytesRid: this.downloadedBytes.rid });
    this.downloadedBytes = undefined;
  }

  async downloadAndInstall(onEvent?: (event: DownloadEvent) => void, options?: DownloadOptions): Promise<void> {
    const channel = await Channel.open<DownloadEvent>(onEvent);
    try {
      await invoke("plugin:updater|download_and_install", {
        onEvent: channel,
        rid: this.rid,
        ...options,
        headers: headerPairs(options?.headers),
      });
    } finally {
      channel.close();
    }
  }

  /** Stops a running download; the download's call then fails. */
  async cancel(): Promise<void> {
    await invoke("plugin:updater|cancel", { rid: this.rid });
  }

  override async close(): Promise<void> {
    await this.downloadedBytes?.close();
    this.downloadedBytes = undefined;
    await super.close();
  }
}

export async function check(options?: CheckOptions): Promise<Update | null> {
  const metadata = await invoke<UpdateMetadata | null>("plugin:updater|check", {
    ...options,
    headers: headerPairs(options?.headers),
  });
  return metadata ? new Update(metadata) : null;
}

/** Whether this build has an update server at all. */
export async function status(): Promise<{ configured: boolean }> {
  return invoke<{ configured: boolean }>("plugin:updater|status");
}

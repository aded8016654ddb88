// A small static server for the built front end: loopback only, the page shell for any
// unknown path (as the desktop's asset lookup does), and the desktop's security policy.
import { createHash } from "node:crypto";
import { readFileSync, readdirSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, resolve, sep } from "node:path";

const contentTypes = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".wav": "audio/x-wav",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
  ".png": "image/png",
  ".json": "application/json",
};

function scriptFiles(dist) {
  const assets = join(dist, "assets");
  return readdirSync(assets)
    .filter((name) => name.endsWith(".js"))
    .sort()
    .map((name) => join(assets, name));
}

/** The policy the back end sends with every page: script files admitted by their hashes. */
export function securityPolicy(dist) {
  const hashes = scriptFiles(dist).map(
    (file) => `'sha256-${createHash("sha256").update(readFileSync(file)).digest("base64")}'`,
  );
  return [
    "default-src 'self'",
    `script-src 'self' ${hashes.join(" ")}`,
    "style-src 'self' 'unsafe-inline'",
    "img-src 'self' data:",
    "media-src 'self' blob:",
    "font-src 'self' data:",
    "connect-src 'self'",
    "object-src 'none'",
    "base-uri 'self'",
    "frame-ancestors 'none'",
  ].join("; ");
}

function lookup(dist, urlPath) {
  let path = decodeURIComponent(urlPath.split("?")[0]);
  if (path.endsWith("/") && path.length > 1) path = path.slice(0, -1);
  const relative = path === "" || path === "/" ? "index.html" : path.replace(/^\/+/, "");
  for (const candidate of [relative, `${relative}.html`, `${relative}/index.html`, "index.html"]) {
    const file = resolve(dist, candidate);
    if (file !== dist && !file.startsWith(dist + sep)) continue;
    try {
      if (statSync(file).isFile()) return file;
    } catch {
      // try the next form
    }
  }
  return undefined;
}

export function startServer(distDir) {
  const dist = resolve(distDir);
  const policy = securityPolicy(dist);
  const server = createServer((request, response) => {
    let file;
    try {
      file = lookup(dist, request.url ?? "/");
    } catch {
      file = undefined;
    }
    if (!file) {
      response.writeHead(404, { "Content-Type": "text/plain" });
      response.end(`asset not found: ${request.url}`);
      return;
    }
    const type = contentTypes[extname(file)] ?? "application/octet-stream";
    const headers = { "Content-Type": type, "Cache-Control": "no-store" };
    if (type === "text/html") headers["Content-Security-Policy"] = policy;
    response.writeHead(200, headers);
    response.end(readFileSync(file));
  });
  return new Promise((resolveStart, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      resolveStart({ origin: `http://127.0.0.1:${port}`, policy, close: () => new Promise((done) => server.close(done)) });
    });
  });
}

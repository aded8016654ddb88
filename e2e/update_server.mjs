// A local update server on 127.0.0.1 for the update tests: serves the files under a folder, the program file
// in pieces a moment apart (its length announced) so the banner's progress can be seen. Run as a program it
// writes each request ("GET path") and each whole file sent ("SENT path") to LOG and prints "port N" once it
// listens:   node update_server.mjs ROOT LOG
import { appendFileSync, readFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

/**
 * Resolves to { server, port, requests, failing }: requests lists each URL asked; setting failing.manifest
 * or failing.file makes those answer 500.
 */
export function startUpdateServer(root, { pieces = 8, pieceDelayMs = 400, log = () => {} } = {}) {
  const requests = [];
  const failing = { manifest: false, file: false };
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, "http://x").pathname);
    requests.push(req.url);
    log(`GET ${path}`);
    if (path.endsWith(".json") ? failing.manifest : failing.file) {
      res.writeHead(500).end();
      return;
    }
    let body;
    try {
      body = readFileSync(join(root, path));
    } catch {
      res.writeHead(404).end();
      return;
    }
    if (path.endsWith(".json")) {
      res.writeHead(200, { "content-type": "application/json" }).end(body);
      return;
    }
    res.writeHead(200, { "content-type": "application/octet-stream", "content-length": body.length });
    const piece = Math.ceil(body.length / pieces);
    for (let at = 0; at < body.length; at += piece) {
      res.write(body.subarray(at, at + piece));
      await sleep(pieceDelayMs);
    }
    res.end();
    log(`SENT ${path}`);
  });
  return new Promise((done) => server.listen(0, "127.0.0.1", () => done({ server, port: server.address().port, requests, failing })));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [root, logFile] = process.argv.slice(2);
  const { port } = await startUpdateServer(root, { pieces: 10, pieceDelayMs: 300, log: (line) => appendFileSync(logFile, `${line}\n`) });
  console.log(`port ${port}`);
}

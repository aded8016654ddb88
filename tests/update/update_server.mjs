// A local update server for the desktop update test: serves the files under ROOT on 127.0.0.1, the program
// file in pieces a moment apart (its length announced) so the banner's progress can be seen, and writes
// each request's path to the log. Prints "port N" once it listens.
//   node update_server.mjs ROOT LOG
import { appendFileSync, readFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";

const [root, log] = process.argv.slice(2);
const pieces = 10;
const pieceDelayMs = 300;
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

const server = createServer(async (req, res) => {
  const path = decodeURIComponent(new URL(req.url, "http://x").pathname);
  appendFileSync(log, `GET ${path}\n`);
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
  appendFileSync(log, `SENT ${path}\n`);
});
server.listen(0, "127.0.0.1", () => console.log(`port ${server.address().port}`));

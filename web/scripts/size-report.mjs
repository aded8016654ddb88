// Reports the main window's first load (the page's scripts and styles, gzip and brotli)
// and fails the build when its brotli size reaches the budget.
import { readFileSync, readdirSync, statSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliCompressSync, gzipSync, constants } from "node:zlib";

const budget = 250 * 1024;
const dist = fileURLToPath(new URL("../dist", import.meta.url));
const html = readFileSync(join(dist, "index.html"), "utf8");

const firstLoad = new Set();
for (const match of html.matchAll(/(?:src|href)="(\/assets\/[^"]+\.(?:js|css))"/g)) firstLoad.add(match[1]);

function sizes(bytes) {
  return {
    raw: bytes.length,
    gzip: gzipSync(bytes, { level: 9 }).length,
    brotli: brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length,
  };
}

const rows = [];
const total = { raw: 0, gzip: 0, brotli: 0 };
for (const path of firstLoad) {
  const size = sizes(readFileSync(join(dist, path)));
  rows.push([path, size]);
  for (const key of Object.keys(total)) total[key] += size[key];
}

const kb = (n) => `${(n / 1024).toFixed(1)} KB`;
console.log("first load of the main window (scripts and styles):");
for (const [path, size] of rows) console.log(`  ${path}: ${kb(size.raw)} raw, ${kb(size.gzip)} gzip, ${kb(size.brotli)} brotli`);
console.log(`  total: ${kb(total.raw)} raw, ${kb(total.gzip)} gzip, ${kb(total.brotli)} brotli (budget ${kb(budget)})`);

let distBytes = 0;
const walk = (dir) => {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    const info = statSync(path);
    if (info.isDirectory()) walk(path);
    else distBytes += info.size;
  }
};
walk(dist);
console.log(`  dist holds ${kb(distBytes)} in all`);

if (total.brotli >= budget || total.gzip >= budget) {
  console.error("first load is over budget");
  process.exit(1);
}

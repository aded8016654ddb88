// Writes public/sounds/complete.wav: a 0.22 s two-partial chime, 22,050 Hz mono 16-bit PCM.
import { writeFileSync, mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";

const rate = 22050;
const samples = 4851;
const peak = 7588;
const decay = 0.057; // seconds
const attack = 0.002; // seconds: a soft start, still loudest within the first 10 ms

const raw = new Float64Array(samples);
for (let i = 0; i < samples; i++) {
  const t = i / rate;
  const envelope = Math.min(1, t / attack) * Math.exp(-t / decay);
  raw[i] = envelope * (Math.sin(2 * Math.PI * 880 * t) + 0.43 * Math.sin(2 * Math.PI * 1320 * t));
}
const loudest = raw.reduce((m, v) => Math.max(m, Math.abs(v)), 0);

const dataBytes = samples * 2;
const wav = Buffer.alloc(44 + dataBytes);
wav.write("RIFF", 0, "ascii");
wav.writeUInt32LE(36 + dataBytes, 4);
wav.write("WAVE", 8, "ascii");
wav.write("fmt ", 12, "ascii");
wav.writeUInt32LE(16, 16);
wav.writeUInt16LE(1, 20); // PCM
wav.writeUInt16LE(1, 22); // mono
wav.writeUInt32LE(rate, 24);
wav.writeUInt32LE(rate * 2, 28);
wav.writeUInt16LE(2, 32);
wav.writeUInt16LE(16, 34);
wav.write("data", 36, "ascii");
wav.writeUInt32LE(dataBytes, 40);
for (let i = 0; i < samples; i++) wav.writeInt16LE(Math.round((raw[i] / loudest) * peak), 44 + i * 2);

const out = fileURLToPath(new URL("../public/sounds/complete.wav", import.meta.url));
mkdirSync(fileURLToPath(new URL("../public/sounds", import.meta.url)), { recursive: true });
writeFileSync(out, wav);
console.log(`wrote ${out} (${wav.length} bytes)`);

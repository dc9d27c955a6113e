// Archives and pictures for the web tests, made here from our own bytes.
import { deflateRawSync, gzipSync, inflateSync } from 'node:zlib';
import { readFileSync } from 'node:fs';

function crc32(bytes) {
  let crc = 0xffffffff;
  for (const b of bytes) {
    crc ^= b;
    for (let k = 0; k < 8; k++) crc = crc & 1 ? 0xedb88320 ^ (crc >>> 1) : crc >>> 1;
  }
  return (crc ^ 0xffffffff) >>> 0;
}

// A zip as archivers write it: local headers, data, central directory.
// Member: { name, data, store (no compression), crc (to damage it) }.
export function zip(members) {
  const locals = [];
  const central = [];
  let offset = 0;
  for (const m of members) {
    const name = Buffer.from(m.name);
    const data = Buffer.from(m.data);
    const packed = m.store ? data : deflateRawSync(data);
    const crc = m.crc ?? crc32(data);
    // Both headers carry method, CRC, sizes and name length, two bytes
    // further on in the directory's.
    const fields = (header, at) => {
      header.writeUInt16LE(m.store ? 0 : 8, at);
      header.writeUInt32LE(crc, at + 6);
      header.writeUInt32LE(packed.length, at + 10);
      header.writeUInt32LE(m.size ?? data.length, at + 14);
      header.writeUInt16LE(name.length, at + 18);
      return header;
    };
    const local = fields(Buffer.alloc(30), 8);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    locals.push(local, name, packed);
    const entry = fields(Buffer.alloc(46), 10);
    entry.writeUInt32LE(0x02014b50, 0);
    entry.writeUInt16LE(20, 4);
    entry.writeUInt16LE(20, 6);
    entry.writeUInt32LE(offset, 42);
    central.push(entry, name);
    offset += 30 + name.length + packed.length;
  }
  const directory = Buffer.concat(central);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(members.length, 8);
  end.writeUInt16LE(members.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return new Uint8Array(Buffer.concat([...locals, directory, end]));
}

export const gzip = (data) => new Uint8Array(gzipSync(Buffer.from(data)));

// An 8-bit RGB PNG (what zebwin's screenshots are) as { width, height, rgb }.
export function readPng(path) {
  const file = readFileSync(path);
  let at = 8;
  let width = 0, height = 0;
  const idat = [];
  while (at < file.length) {
    const length = file.readUInt32BE(at);
    const type = file.toString('latin1', at + 4, at + 8);
    const body = file.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 2 || body[12] !== 0) throw new Error(`${path}: not 8-bit RGB without interlace`);
    }
    if (type === 'IDAT') idat.push(body);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * 3;
  const rgb = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= 3 ? rgb[y * stride + x - 3] : 0;
      const b = y > 0 ? rgb[(y - 1) * stride + x] : 0;
      const c = x >= 3 && y > 0 ? rgb[(y - 1) * stride + x - 3] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rgb[y * stride + x] = (line[x] + predicted) & 0xff;
    }
  }
  return { width, height, rgb };
}

// Pixels where a canvas (RGBA) and a picture (RGB) differ; -1 when their
// sizes differ.
export function differences(canvas, picture) {
  if (canvas.width !== picture.width || canvas.height !== picture.height) return -1;
  let count = 0;
  for (let i = 0, j = 0; j < picture.rgb.length; i += 4, j += 3) {
    if (canvas.data[i] !== picture.rgb[j] || canvas.data[i + 1] !== picture.rgb[j + 1] ||
        canvas.data[i + 2] !== picture.rgb[j + 2] || canvas.data[i + 3] !== 255) count++;
  }
  return count;
}

// Cartridge files as players keep them, opened in the browser: a plain .ws
// or .wsc image, the first .ws/.wsc member of a .zip, or a .ws.gz / .wsc.gz.
// The browser's DecompressionStream does the unpacking (deflate and gzip);
// it has no LZMA, so .7z is refused with a line saying so. The rules are
// the desktop's: the first cartridge in the archive's order, never more
// than 16 MiB unpacked, one line for the player when something is wrong.
(function (root) {
  'use strict';

  const kMaxCartridge = 16 * 1024 * 1024;
  // An archive may hold more than the cartridge (a manual, say), not much more.
  const kMaxArchive = 64 * 1024 * 1024;

  const endsWith = (name, tail) => name.toLowerCase().endsWith(tail);
  const baseName = (path) => path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
  const dropExtension = (name) => {
    const dot = name.lastIndexOf('.');
    return dot > 0 ? name.slice(0, dot) : name;
  };
  const isCartridgeName = (name) => endsWith(name, '.ws') || endsWith(name, '.wsc');
  const isArchiveName = (name) => endsWith(name, '.zip') || endsWith(name, '.7z') || endsWith(name, '.gz');

  // What saves are named after: game.ws, game.zip and game.ws.gz all give "game".
  function saveName(path) {
    let name = baseName(path);
    if (isArchiveName(name)) {
      name = dropExtension(name);
      if (isCartridgeName(name)) name = dropExtension(name);
    } else {
      name = dropExtension(name);
    }
    return name || 'cartridge';
  }

  // A file the page will not play; its message is the line for the player.
  class Refusal extends Error {}

  const damaged = (shown, why) => new Refusal(`${shown}: damaged archive (${why})`);
  const tooLarge = (shown, member) => new Refusal(`${shown}: ${member} is larger than 16 MiB, no cartridge is`);
  const noCartridge = (shown) => new Refusal(`${shown}: no .ws or .wsc cartridge inside`);

  let crcTable = null;
  function crc32(bytes) {
    if (!crcTable) {
      crcTable = new Uint32Array(256);
      for (let n = 0; n < 256; n++) {
        let c = n;
        for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        crcTable[n] = c >>> 0;
      }
    }
    let crc = 0xffffffff;
    for (let i = 0; i < bytes.length; i++) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
    return (crc ^ 0xffffffff) >>> 0;
  }

  // Unpacks a stream, stopping as soon as it passes the cap.
  async function inflate(bytes, format, shown, member) {
    const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream(format)).getReader();
    const chunks = [];
    let total = 0;
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        total += value.length;
        if (total > kMaxCartridge) {
          reader.cancel().catch(() => {});
          throw tooLarge(shown, member);
        }
        chunks.push(value);
      }
    } catch (e) {
      if (e instanceof Refusal) throw e;
      throw damaged(shown, 'bad compressed data');
    }
    const out = new Uint8Array(total);
    let at = 0;
    for (const chunk of chunks) {
      out.set(chunk, at);
      at += chunk.length;
    }
    return out;
  }

  // The zip's central directory, in its order: name, method, sizes, CRC and
  // where the member's data starts.
  function zipMembers(bytes, shown) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const u16 = (at) => view.getUint16(at, true);
    const u32 = (at) => view.getUint32(at, true);
    let end = -1;
    for (let at = bytes.length - 22; at >= 0 && at >= bytes.length - 22 - 65535; at--) {
      if (u32(at) === 0x06054b50) {
        end = at;
        break;
      }
    }
    if (end < 0) throw damaged(shown, 'no zip directory');
    const count = u16(end + 10);
    let at = u32(end + 16);
    const decoder = new TextDecoder();
    const members = [];
    for (let i = 0; i < count; i++) {
      if (at + 46 > bytes.length || u32(at) !== 0x02014b50) throw damaged(shown, 'truncated directory');
      const nameLength = u16(at + 28);
      if (at + 46 + nameLength > bytes.length) throw damaged(shown, 'truncated directory');
      members.push({
        flags: u16(at + 8),
        method: u16(at + 10),
        crc: u32(at + 16),
        packed: u32(at + 20),
        size: u32(at + 24),
        local: u32(at + 42),
        name: decoder.decode(bytes.subarray(at + 46, at + 46 + nameLength)),
      });
      at += 46 + nameLength + u16(at + 30) + u16(at + 32);
    }
    for (const m of members) {
      const header = m.local;
      if (header + 30 > bytes.length || u32(header) !== 0x04034b50) {
        m.data = null;
        continue;
      }
      m.data = header + 30 + u16(header + 26) + u16(header + 28);
    }
    return members;
  }

  async function unpackZip(bytes, shown) {
    const members = zipMembers(bytes, shown).filter((m) => !m.name.endsWith('/') && isCartridgeName(m.name));
    if (members.length === 0) throw noCartridge(shown);
    const m = members[0];
    const member = m.name;
    if (m.size > kMaxCartridge) throw tooLarge(shown, member);
    if (m.flags & 1) throw new Refusal(`${shown}: ${member} is encrypted; the page cannot unpack it`);
    if (m.data === null || m.data + m.packed > bytes.length) throw damaged(shown, 'truncated member');
    const packed = bytes.subarray(m.data, m.data + m.packed);
    let out;
    if (m.method === 0) out = packed.slice();
    else if (m.method === 8) out = await inflate(packed, 'deflate-raw', shown, member);
    else throw new Refusal(`${shown}: ${member} is packed with a method the browser cannot unpack (zip method ${m.method})`);
    if (out.length !== m.size) throw damaged(shown, 'wrong size');
    if (crc32(out) !== m.crc) throw damaged(shown, 'bad CRC');
    return { bytes: out, member, memberCount: members.length };
  }

  async function unpackGzip(bytes, shown, name) {
    if (bytes.length < 18 || bytes[0] !== 0x1f || bytes[1] !== 0x8b) throw damaged(shown, 'not gzip data');
    // A .gz holds one unnamed stream: the archive's name says what it is.
    const member = dropExtension(baseName(name));
    if (!isCartridgeName(member)) throw noCartridge(shown);
    return { bytes: await inflate(bytes, 'gzip', shown, member), member, memberCount: 1 };
  }

  // The cartridge in a file: { bytes, saveName, member, memberCount, extension }
  // (member empty and memberCount 0 for a plain image). Rejects with a
  // Refusal whose message is the player's line.
  async function readCartridge(name, bytes) {
    const shown = baseName(name);
    let image;
    if (endsWith(name, '.7z')) {
      throw new Refusal(`${shown}: 7z archives cannot be unpacked in the browser; use the .ws/.wsc file, a .zip or a .gz`);
    } else if (isArchiveName(name)) {
      if (bytes.length > kMaxArchive) throw new Refusal(`${shown}: larger than 64 MiB, too large to open here`);
      image = endsWith(name, '.gz') ? await unpackGzip(bytes, shown, name) : await unpackZip(bytes, shown);
    } else if (!isCartridgeName(name)) {
      throw new Refusal(`${shown}: not a cartridge (a .ws or .wsc file, or a .zip or .gz holding one)`);
    } else {
      if (bytes.length > kMaxCartridge) throw new Refusal(`${shown}: larger than 16 MiB, no cartridge is`);
      image = { bytes, member: '', memberCount: 0 };
    }
    if (image.bytes.length < 10)
      throw new Refusal(`${shown}: too small for a cartridge (${image.bytes.length} bytes)`);
    const played = image.member || shown;
    image.extension = played.slice(played.lastIndexOf('.'));
    image.saveName = saveName(name);
    return image;
  }

  const api = { readCartridge, saveName, isArchiveName, Refusal, kMaxCartridge, kMaxArchive };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.ZebArchive = api;
})(this);

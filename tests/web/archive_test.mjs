// The page's cartridge reader (web/page/archive.js) in node, which has the
// same DecompressionStream as the browser.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { gzip, zip } from './fixtures.mjs';

const require = createRequire(import.meta.url);
const { readCartridge, saveName } = require('../../web/page/archive.js');

const image = (fill, size = 4096) => new Uint8Array(size).fill(fill);
const kMax = 16 * 1024 * 1024;

test('plays a plain image or the first cartridge of an archive', async () => {
  const cases = [
    { what: 'plain', name: 'dir/game.ws', file: image(1), member: '', count: 0, fill: 1, extension: '.ws' },
    { what: 'plain, upper case', name: 'GAME.WSC', file: image(1), member: '', count: 0, fill: 1, extension: '.WSC' },
    { what: 'zip, deflated', name: 'game.zip', file: zip([{ name: 'game.ws', data: image(2) }]),
      member: 'game.ws', count: 1, fill: 2, extension: '.ws' },
    { what: 'zip, stored, a text and a folder first', name: 'g.ZIP',
      file: zip([{ name: 'readme.txt', data: image(9, 10) }, { name: 'dir/', data: [] },
        { name: 'dir/game.WSC', data: image(3), store: true }]),
      member: 'dir/game.WSC', count: 1, fill: 3, extension: '.WSC' },
    { what: 'zip, two cartridges', name: 'two.zip',
      file: zip([{ name: 'b.ws', data: image(4) }, { name: 'a.wsc', data: image(5) }]),
      member: 'b.ws', count: 2, fill: 4, extension: '.ws' },
    { what: 'gz, named by the archive', name: 'path/game.wsc.gz', file: gzip(image(6)),
      member: 'game.wsc', count: 1, fill: 6, extension: '.wsc' },
    { what: 'gz, exactly the cap', name: 'max.ws.gz', file: gzip(image(7, kMax)),
      member: 'max.ws', count: 1, fill: 7, extension: '.ws', size: kMax },
  ];
  for (const c of cases) {
    const got = await readCartridge(c.name, c.file);
    assert.equal(got.member, c.member, c.what);
    assert.equal(got.memberCount, c.count, c.what);
    assert.equal(got.extension, c.extension, c.what);
    assert.deepEqual(got.bytes, image(c.fill, c.size ?? 4096), c.what);
  }
});

test('refuses what is no cartridge in one line', async () => {
  const truncated = zip([{ name: 'game.ws', data: new Uint8Array(100000).map((_, i) => (i * 7919) & 0xff) }]);
  const garbage = image(0x5a, 3000);
  const huge = new Uint8Array(kMax + 1);
  const cases = [
    { what: 'no cartridge', name: 'x.zip', file: zip([{ name: 'readme.txt', data: image(1) }]),
      says: 'x.zip: no .ws or .wsc cartridge inside' },
    { what: 'gz of something else', name: 'notes.txt.gz', file: gzip(image(1)), says: 'no .ws or .wsc cartridge inside' },
    { what: 'empty zip', name: 'e.zip', file: zip([]), says: 'no .ws or .wsc cartridge inside' },
    { what: 'garbage', name: 'bad.zip', file: garbage, says: 'bad.zip: damaged archive' },
    { what: 'garbage gz', name: 'bad.ws.gz', file: garbage, says: 'bad.ws.gz: damaged archive' },
    { what: 'truncated', name: 'cut.zip', file: truncated.subarray(0, truncated.length / 2), says: 'cut.zip: damaged archive' },
    { what: 'truncated gz', name: 'cut.ws.gz', file: gzip(image(1, 100000)).subarray(0, 50), says: 'cut.ws.gz: damaged archive' },
    { what: 'wrong checksum', name: 'crc.zip', file: zip([{ name: 'a.ws', data: image(1), crc: 1234 }]),
      says: 'crc.zip: damaged archive (bad CRC)' },
    { what: 'too large, declared', name: 'big.zip', file: zip([{ name: 'big.ws', data: image(0, 16), size: kMax + 1 }]),
      says: 'big.zip: big.ws is larger than 16 MiB' },
    { what: 'too large, unpacked', name: 'big.ws.gz', file: gzip(huge), says: 'big.ws.gz: big.ws is larger than 16 MiB' },
    { what: 'too large, plain', name: 'big.ws', file: huge, says: 'big.ws: larger than 16 MiB' },
    { what: '7z', name: 'game.7z', file: garbage, says: 'game.7z: 7z archives cannot be unpacked in the browser' },
    { what: 'not a cartridge', name: 'photo.png', file: garbage, says: 'photo.png: not a cartridge' },
    { what: 'too small', name: 'tiny.ws', file: image(1, 9), says: 'tiny.ws: too small for a cartridge (9 bytes)' },
  ];
  for (const c of cases) {
    await assert.rejects(readCartridge(c.name, c.file), (error) => {
      assert.ok(error.message.includes(c.says), `${c.what}: ${error.message}`);
      assert.ok(!error.message.includes('\n'), c.what);
      return true;
    });
  }
});

test('names saves after the game whatever it is packed in', () => {
  const cases = [
    ['game.ws', 'game'], ['dir/game.wsc', 'game'], ['.\\GAME\\WSC\\0171.ws', '0171'], ['game.zip', 'game'],
    ['game.ws.gz', 'game'], ['game.7z', 'game'], ['game.v1.zip', 'game.v1'], ['game.v1.ws', 'game.v1'],
    ['game', 'game'], ['notes.txt.gz', 'notes.txt'], ['dir/', 'cartridge'],
  ];
  for (const [path, name] of cases) assert.equal(saveName(path), name, path);
});

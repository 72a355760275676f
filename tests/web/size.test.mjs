// The page's program is small: vrshell.js and vrshell.wasm together, as a web server
// sends them compressed, stay under 300 KB.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {test} from 'node:test';
import zlib from 'node:zlib';

import * as web from './harness.mjs';

const Limit = 300 * 1024;

test('vrshell.js and vrshell.wasm compressed stay under 300 KB', () => {
  let gzipped = 0;
  for (const name of ['vrshell.js', 'vrshell.wasm']) {
    const bytes = fs.readFileSync(path.join(web.Site, name));
    const gzip = zlib.gzipSync(bytes, {level: 9}).length;
    console.log(`${name}: ${bytes.length} bytes, ${gzip} with gzip`);
    gzipped += gzip;
  }
  assert.ok(gzipped < Limit, `${gzipped} bytes with gzip`);
});

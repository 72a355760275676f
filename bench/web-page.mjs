// Measures the web page in headless chromium: what vrshell.js and vrshell.wasm take
// on the wire (gzip, as the test server sends them, counted by the browser) and as
// they are, and the time from the start of the page's load to the menu's first frame,
// the median of several loads with an empty cache.
//
// Usage: node bench/web-page.mjs [SITE [NODE-MODULES]]
//   SITE          the folder of the page (default build/web, as make web builds it)
//   NODE-MODULES  the folder of the tests' node modules (default build/test/tests/web/node)

import path from 'node:path';

const root = path.dirname(path.dirname(new URL(import.meta.url).pathname));
process.env.VRSHELL_WEB_SITE = path.resolve(process.argv[2] || path.join(root, 'build/web'));
process.env.VRSHELL_WEB_NODE = path.resolve(process.argv[3] || path.join(root, 'build/test/tests/web/node'));
const web = await import('../tests/web/harness.mjs');

const Loads = 7;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const server = await web.startServer();
const browser = await web.launchBrowser();
try {
  const firstFrames = [], sent = {};
  for (let load = 0; load < Loads; ++load) {
    const page = await browser.browser.newPage();
    await page.setCacheEnabled(false);
    const client = await page.createCDPSession();
    await client.send('Network.enable');
    const urls = new Map();
    client.on('Network.responseReceived', event => urls.set(event.requestId, event.response.url));
    client.on('Network.loadingFinished', event => {
      const name = path.basename(new URL(urls.get(event.requestId) || 'http://x/').pathname);
      sent[name] = event.encodedDataLength;
    });
    await page.goto(server.url('/sample/index.html'));
    await web.waitFor(page, () => performance.getEntriesByName('vrshell-first-frame').length > 0);
    firstFrames.push(await page.evaluate(() => performance.getEntriesByName('vrshell-first-frame')[0].startTime));
    await page.close();
  }
  const fs = await import('node:fs');
  for (const name of ['index.html', 'vrshell.js', 'vrshell.wasm']) {
    const size = fs.statSync(path.join(process.env.VRSHELL_WEB_SITE, name)).size;
    console.log(`${name}: ${size} bytes, ${sent[name]} bytes sent with gzip (with the headers)`);
  }
  console.log(`first frame of the menu: ${median(firstFrames).toFixed(0)} ms after the page's start ` +
              `(median of ${Loads} loads; ${firstFrames.map(ms => ms.toFixed(0)).join(', ')})`);
} finally {
  await browser.close();
  await server.close();
}

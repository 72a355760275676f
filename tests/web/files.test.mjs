// The disk's texts are fetched from beside the page's program when the shell opens
// them: one missing on the server gives the "Disk error" box, and one that never
// comes is left with Esc.

import {after, before, test} from 'node:test';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import * as web from './harness.mjs';

const shared = web.serverAndBrowser();
let emptyDisk;
before(() => {
  emptyDisk = fs.mkdtempSync(path.join(os.tmpdir(), 'vrshell-no-texts-'));
});
after(() => {
  if (emptyDisk) fs.rmSync(emptyDisk, {recursive: true, force: true});
});

test('a text missing on the server gives "Disk error"', async () => {
  const {server, browser} = shared;
  server.hide('/sample/INSTRUCT.TXT');
  const page = await web.openShell(browser.browser, server.url('/sample/index.html'));
  await web.doSteps(page, ['ArrowUp', 'Enter', 'Enter'], {disk: emptyDisk});
  await web.closePage(page);
});

test('Esc leaves a text that never comes, and the fetch is given up', async () => {
  const {server, browser} = shared;
  server.hold('/sample/INSTRUCT.TXT');
  const page = await web.openShell(browser.browser, server.url('/sample/index.html'));
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Enter');
  await web.waitUntil(() => server.waiting() == 1, 'request for the text');
  await page.keyboard.press('Escape');
  await web.expectScreen(page, web.referenceScreen(['ArrowUp', 'Enter', 'Escape'], {disk: emptyDisk}), 'the menu again');
  await web.waitUntil(() => server.waiting() == 0, 'end of the request');
  await web.closePage(page);
});

// The keys the shell takes are kept from the browser, so that F1, F5, Tab, Backspace
// and the arrows act on the shell and not on the page; keys the PC has not are the
// browser's. A key the menu does not take sounds the error tone through Web Audio:
// 880 Hz for 60 ms, then 440 Hz for 60 ms.

import assert from 'node:assert/strict';
import {test} from 'node:test';

import * as web from './harness.mjs';

const shared = web.serverAndBrowser();

function keysSeen(page) {
  return page.evaluate(() => window.vrshellWatch.keys.map(key => [key.code, key.prevented]));
}

test('the shell\'s keys are kept from the browser, others are left to it', async () => {
  const page = await web.openShell(shared.browser.browser, shared.server.url('/sample/index.html'));
  const kept = ['F1', 'F5', 'Tab', 'Backspace', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'PageDown', 'Space'];
  for (const key of kept) await page.keyboard.press(key);
  await web.waitFor(page, count => window.vrshellWatch.keys.length >= count, kept.length);
  assert.deepEqual(await keysSeen(page), kept.map(key => [key, true]));
  await page.keyboard.press('F12');
  await page.keyboard.press('Shift');
  await web.waitFor(page, count => window.vrshellWatch.keys.length >= count, kept.length + 2);
  assert.deepEqual((await keysSeen(page)).slice(-2), [['F12', false], ['ShiftLeft', false]]);
  await web.closePage(page);
});

test('a key the menu does not take sounds the error tone', async () => {
  const page = await web.openShell(shared.browser.browser, shared.server.url('/sample/index.html'));
  await page.keyboard.press('F1');
  await web.waitFor(page, () => window.vrshellWatch.tones.length >= 2 && window.vrshellWatch.tones[1].stop !== undefined);
  const tones = await page.evaluate(() => window.vrshellWatch.tones);
  assert.equal(tones.length, 2);
  assert.equal(tones[0].hertz, 880);
  assert.equal(tones[1].hertz, 440);
  assert.ok(Math.abs(tones[0].stop - tones[0].start - 0.06) < 1e-6, `the first tone lasts ${tones[0].stop - tones[0].start} s`);
  assert.equal(tones[1].start, tones[0].stop, 'the second tone follows the first without a gap');
  assert.ok(Math.abs(tones[1].stop - tones[1].start - 0.06) < 1e-6, `the second tone lasts ${tones[1].stop - tones[1].start} s`);
  await page.keyboard.press('Enter');
  assert.equal((await web.exitEvent(page)).code, 1, 'the menu goes on');
  await web.closePage(page);
});

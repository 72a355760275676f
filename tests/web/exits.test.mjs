// The shell's end reaches the page as the vrshell-exit event with its exit code, once
// the screen is blank; the sample page acts on the code as play.sh does.

import assert from 'node:assert/strict';
import {test} from 'node:test';

import * as web from './harness.mjs';

const BlankCell = 0x0720;

const shared = web.serverAndBrowser();

function pageMessage(page) {
  return page.evaluate(() => {
    const message = document.getElementById('message');
    return message.hidden ? null : message.textContent;
  });
}

const Cases = [
  {name: 'Enter on Run gives 1, and the page would start the game', site: 'sample', keys: ['Enter'], code: 1,
   message: 'The game would start now.'},
  {name: 'Esc gives 0', site: 'sample', keys: ['Escape'], code: 0, message: null},
  {name: 'Exit gives 0', site: 'sample', keys: ['ArrowDown', 'Enter'], code: 0, message: null},
  {name: 'the "!" item of the disk of two items gives its number + 1', site: 'two-items', keys: ['ArrowUp', 'Enter'],
   code: 3, message: 'instruction item 2'},
];

for (const c of Cases) {
  test(c.name, async () => {
    const page = await web.openShell(shared.browser.browser, shared.server.url(`/${c.site}/index.html`));
    for (const key of c.keys) await page.keyboard.press(key);
    const exit = await web.exitEvent(page);
    assert.equal(exit.code, c.code);
    assert.ok(exit.cells.every(cell => cell == BlankCell), 'the screen is blank in 07h as the event comes');
    assert.equal((await web.events(page, 'vrshell-exit')).length, 1);
    assert.equal(await pageMessage(page), c.message);
    await web.closePage(page);
  });
}

test('/VER shows the version lines on the screen and gives 0', async () => {
  const page = await web.browserPage(shared.browser.browser, shared.server.url('/sample/index.html?/VER'));
  const exit = await web.exitEvent(page);
  assert.equal(exit.code, 0);
  const rows = Array.from({length: web.Rows}, (_, i) => web.rowText(exit.cells, i + 1).trimEnd());
  assert.ok(rows.includes('Vornhold Reach Shell version 1.02  (Rev 1)'), rows.join('\n'));
  await web.closePage(page);
});

test('keys after the end are the browser\'s again', async () => {
  const page = await web.openShell(shared.browser.browser, shared.server.url('/sample/index.html'));
  await page.keyboard.press('Escape');
  await web.exitEvent(page);
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Tab');
  const kept = await page.evaluate(() => window.vrshellWatch.keys.slice(-2).map(key => key.prevented));
  assert.deepEqual(kept, [false, false]);
  await web.closePage(page);
});

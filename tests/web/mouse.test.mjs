// The pointer as the PC's mouse: clicks on the menu's entries, the viewer's scroll
// bar dragged by its thumb, the wheel as Up and Down, and the right button as on the
// PC, without the page's context menu. Each screen is the headless machine's after
// the same steps.

import assert from 'node:assert/strict';
import {test} from 'node:test';

import * as web from './harness.mjs';

const shared = web.serverAndBrowser();

// The row and first column of a text on a screen.
function find(cells, text) {
  for (let row = 1; row <= web.Rows; ++row) {
    const column = web.rowText(cells, row).indexOf(text);
    if (column >= 0) return {row, column: column + 1};
  }
  assert.fail(`no "${text}" on the screen`);
}

function openMenu() {
  return web.openShell(shared.browser.browser, shared.server.url('/sample/index.html'));
}

test('a click on an entry highlights it, a second click activates it', async () => {
  const page = await openMenu();
  const exit = find(web.referenceScreen([]), '<< Exit >>');
  const step = `click:${exit.column + 3},${exit.row}`;
  await web.doSteps(page, [step]);
  await web.doStep(page, step);
  assert.equal((await web.exitEvent(page)).code, 0);
  await web.closePage(page);
});

test('a second click on Run runs the game', async () => {
  const page = await openMenu();
  const exit = find(web.referenceScreen([]), '<< Exit >>');
  const run = find(web.referenceScreen([]), '<< Run ');
  await web.doSteps(page, [`click:${exit.column + 3},${exit.row}`, `click:${run.column + 3},${run.row}`]);
  await web.doStep(page, `click:${run.column + 3},${run.row}`);
  assert.equal((await web.exitEvent(page)).code, 1);
  await web.closePage(page);
});

test('the right button leaves the menu, and no context menu opens over the screen', async () => {
  const page = await openMenu();
  await web.doStep(page, 'right:40,5');
  assert.equal((await web.exitEvent(page)).code, 0);
  assert.deepEqual(await page.evaluate(() => window.vrshellWatch.contextMenus), [true]);
  await web.closePage(page);
});

test('the scroll bar\'s thumb is dragged', async () => {
  const page = await openMenu();
  const viewer = ['ArrowUp', 'Enter'];
  await web.doSteps(page, viewer);
  const thumb = web.referenceScreen(viewer).findIndex(cell => (cell & 0xFF) == 0xB2);
  assert.ok(thumb >= 0, 'the viewer shows the thumb');
  const row = Math.floor(thumb / web.Columns) + 1, column = thumb % web.Columns + 1;
  await web.doSteps(page, [`press:${column},${row}`, `drag:${column},${row + 4}`, `drag:${column},${row + 9}`,
                           `release:${column},${row + 9}`], {done: viewer});
  await web.closePage(page);
});

test('the wheel moves the menu\'s highlight and scrolls the viewer', async () => {
  const page = await openMenu();
  const {x, y} = await web.cellPoint(page, 40, 12);
  await page.mouse.move(x, y);
  await page.mouse.wheel({deltaY: 100});
  await web.expectScreen(page, web.referenceScreen(['ArrowDown']), 'the menu after a step towards the user');
  await page.mouse.wheel({deltaY: -200});
  await web.expectScreen(page, web.referenceScreen(['ArrowDown', 'ArrowUp', 'ArrowUp']), 'after two steps away');
  const viewer = ['ArrowUp', 'Enter'];
  await web.doSteps(page, ['Enter'], {done: ['ArrowDown', 'ArrowUp', 'ArrowUp']});
  for (let steps = 1; steps <= 3; ++steps) {
    await page.mouse.wheel({deltaY: 100});
    await web.expectScreen(page, web.referenceScreen([...viewer, ...Array(steps).fill('ArrowDown')]),
                           `the viewer after ${steps} steps`);
  }
  await web.closePage(page);
});

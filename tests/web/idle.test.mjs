// A shell that waits for the user costs the page nothing: no timer of the shell's is
// pending or scheduled, and the page's main thread stays idle, on the menu and in
// the viewer alike.

import assert from 'node:assert/strict';
import {test} from 'node:test';

import * as web from './harness.mjs';

// How long the page is watched, by its own clock, and how much of that time its
// tasks may take at most: a busy loop would take all of it.
const WatchedMs = 3000, BusiestShare = 0.2;

const shared = web.serverAndBrowser();

for (const [name, keys] of [['the menu', []], ['the viewer', ['ArrowUp', 'Enter', 'PageDown']]]) {
  test(`${name} waits without timers and without work`, async () => {
    const page = await web.openShell(shared.browser.browser, shared.server.url('/sample/index.html'));
    await web.doSteps(page, keys);
    await web.waitFor(page, () => window.vrshellWatch.timersPending == 0)
        .catch(() => assert.fail('a timer of the shell\'s stays pending while it waits'));
    const scheduled = await page.evaluate(() => window.vrshellWatch.timersScheduled);
    const before = await page.metrics();
    const since = await page.evaluate(() => performance.now());
    await web.waitFor(page, (start, watched) => performance.now() - start >= watched, since, WatchedMs);
    const after = await page.metrics();
    assert.equal(await page.evaluate(() => window.vrshellWatch.timersScheduled), scheduled,
                 'the shell scheduled no timer while it waited');
    const busy = after.TaskDuration - before.TaskDuration;
    assert.ok(busy < BusiestShare * WatchedMs / 1000, `the page's tasks took ${busy} s of ${WatchedMs / 1000} s`);
    await web.closePage(page);
  });
}

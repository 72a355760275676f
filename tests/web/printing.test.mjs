// LPT1 is the page: F5 hands the page the printout's bytes, the same bytes the
// headless machine prints, and the sample page offers them as a text file. A page
// with its printer off line is a printer that is not ready, as a missing file is.

import assert from 'node:assert/strict';
import {before, test} from 'node:test';

import * as web from './harness.mjs';

const Viewer = ['ArrowUp', 'Enter'];
const Printed = [...Viewer, 'F5', 'Enter'];
// For the headless machine: a printer that is not ready.
const NoPrinter = '/nonexistent/vrshell-lpt1';

const shared = web.serverAndBrowser();
let printout;
before(() => {
  printout = web.referencePrintout(Printed);
});

async function openViewer() {
  const page = await web.openShell(shared.browser.browser, shared.server.url('/sample/index.html'));
  await web.doSteps(page, Viewer);
  return page;
}

// The viewer's F5 on a page with its printer off line, once the shell asks.
async function askedWithThePrinterOffLine() {
  const page = await openViewer();
  await page.evaluate(() => document.getElementById('screen').dataset.printer = 'offline');
  await page.keyboard.press('F5');
  await page.keyboard.press('Enter');
  await web.expectScreen(page, web.referenceScreen(Printed, {printer: NoPrinter}), 'the printer\'s question');
  return page;
}

function printouts(page) {
  return web.events(page, 'vrshell-printout');
}

async function waitForPrintouts(page, count) {
  await web.waitFor(page, wanted => window.vrshellWatch.events.filter(event => event.type == 'vrshell-printout').length >= wanted, count);
  return printouts(page);
}

test('F5 hands the page the bytes the headless machine prints', async () => {
  assert.ok(printout.length > 1000, 'the reference printout holds the text');
  const page = await openViewer();
  await web.doSteps(page, ['F5', 'Enter'], {done: Viewer});
  const [printed] = await waitForPrintouts(page, 1);
  assert.deepEqual(printed.bytes, printout);
  const offered = await page.evaluate(async () => {
    const link = document.getElementById('save');
    const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
    return {hidden: document.getElementById('printout').hidden, download: link.download, bytes: Array.from(bytes)};
  });
  assert.equal(offered.hidden, false);
  assert.equal(offered.download, 'printout.txt');
  assert.deepEqual(offered.bytes, printout, 'the sample page offers the same bytes');
  await web.closePage(page);
});

test('Esc at "Get printer ready." prints nothing; the next printout is whole', async () => {
  const page = await openViewer();
  await web.doSteps(page, ['F5', 'Escape', 'F5', 'Enter'], {done: Viewer});
  const printed = await waitForPrintouts(page, 1);
  assert.equal(printed.length, 1);
  assert.deepEqual(printed[0].bytes, printout);
  await web.closePage(page);
});

test('a printer off line asks "Try again?", and Y once it is back prints the whole text', async () => {
  const page = await askedWithThePrinterOffLine();
  const question = await web.shownCells(page);
  assert.ok([...Array(web.Rows).keys()].some(row => web.rowText(question, row + 1).includes('Try again?')));
  await page.evaluate(() => delete document.getElementById('screen').dataset.printer);
  await page.keyboard.press('y');
  const [printed] = await waitForPrintouts(page, 1);
  assert.deepEqual(printed.bytes, printout);
  await web.closePage(page);
});

test('N at "Try again?" stops the printout: the page gets nothing, and the fault is told as the shell ends', async () => {
  const page = await askedWithThePrinterOffLine();
  // The shell's standard error is the console's; it tells the fault as the shell ends.
  const errors = [];
  page.on('console', message => errors.push(message.text()));
  await page.keyboard.press('n');
  await web.expectScreen(page, web.referenceScreen([...Printed, 'n'], {printer: NoPrinter}), 'the viewer again');
  assert.deepEqual(await printouts(page), []);
  await page.keyboard.press('Escape');
  await web.expectScreen(page, web.referenceScreen([...Printed, 'n', 'Escape'], {printer: NoPrinter}), 'the menu');
  await page.keyboard.press('Escape');
  await web.exitEvent(page);
  assert.deepEqual(await printouts(page), []);
  const fault = 'vrshell: printing to the page failed: the page has its printer off line';
  await web.waitUntil(() => errors.some(line => line.includes(fault)), 'fault line on the console');
  await web.closePage(page);
});

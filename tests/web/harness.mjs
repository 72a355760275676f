// What the browser tests share: the web pages served from loopback, Debian's chromium
// driven by puppeteer-core, the shell's page watched from inside (its events, the
// timers and tones it schedules), its screen read back, and the headless machine's
// screen and printout after the same keys.
//
// CTest gives the places in the environment: VRSHELL_WEB_SITE (the web build, the
// sample disk's page), VRSHELL_WEB_TWO_ITEMS (the page of the disk of two items),
// VRSHELL_WEB_NODE (the folder of the tests' node modules), VRSHELL_REFERENCE (the
// program that prints the headless screen) and VRSHELL_CHROMIUM.

import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {after, before} from 'node:test';

const require = createRequire(path.join(process.env.VRSHELL_WEB_NODE || '.', 'package.json'));
const puppeteer = require('puppeteer-core');

// Every wait of a test is for a condition, with a deadline far beyond what a loaded
// machine needs.
export const Deadline = 30000;
export const Columns = 80, Rows = 25;

export const Site = process.env.VRSHELL_WEB_SITE;
export const TwoItemsSite = process.env.VRSHELL_WEB_TWO_ITEMS;

const Types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
};

// The server and the browser that the tests of one file share: started before the
// first test and stopped after the last.
export function serverAndBrowser() {
  const shared = {};
  before(async () => {
    shared.server = await startServer();
    shared.browser = await launchBrowser();
  });
  after(async () => {
    await shared.browser?.close();
    await shared.server?.close();
  });
  return shared;
}

// A static server on loopback: /sample/ serves the sample disk's page, /two-items/ the
// disk of two items. A path given to hide() answers 404, as a file missing on the
// server does; one given to hold() is never answered. Answers are compressed for a
// browser that takes gzip, as a web server's are.
export async function startServer() {
  const folders = {sample: Site, 'two-items': TwoItemsSite};
  const hidden = new Set(), held = new Set(), waiting = new Set();
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    if (held.has(url.pathname)) {
      waiting.add(request);
      request.on('close', () => waiting.delete(request));
      return;
    }
    const [, site, ...rest] = decodeURIComponent(url.pathname).split('/');
    const name = rest.join('/');
    const folder = folders[site];
    const file = folder && !name.includes('..') ? path.join(folder, name) : null;
    if (!file || hidden.has(url.pathname) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404, {'Content-Type': 'text/plain'});
      response.end('not found');
      return;
    }
    let body = fs.readFileSync(file);
    const headers = {'Content-Type': Types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache'};
    if (/\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
      body = zlib.gzipSync(body, {level: 9});
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = body.length;
    response.writeHead(200, headers);
    response.end(body);
  });
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  return {
    url: pathname => base + pathname,
    hide: pathname => hidden.add(pathname),
    hold: pathname => held.add(pathname),
    waiting: () => waiting.size,
    close: () => new Promise(resolve => {
      server.closeAllConnections();
      server.close(resolve);
    }),
  };
}

export function chromiumPath() {
  if (process.env.VRSHELL_CHROMIUM) return process.env.VRSHELL_CHROMIUM;
  for (const folder of (process.env.PATH || '').split(':')) {
    const candidate = path.join(folder, 'chromium');
    if (fs.existsSync(candidate)) return candidate;
  }
  return '/usr/bin/chromium';
}

// Chromium with a fresh profile of its own, none of its own connections to the
// network, and sound allowed without a gesture (the tests act through the debugging
// protocol). It refuses to start as root within its sandbox, so root runs it without.
// Its D-Bus addresses name a socket that never exists: the print tests start and stop
// the machine's system bus, and libdbus aborts the browser when the bus it is talking
// to goes away in the middle of a call.
export async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vrshell-chromium-'));
  const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--disable-quic', `--user-data-dir=${profile}`,
                '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const noBus = `unix:path=${path.join(profile, 'no-bus')}`;
  const env = {...process.env, DBUS_SYSTEM_BUS_ADDRESS: noBus, DBUS_SESSION_BUS_ADDRESS: noBus};
  const browser = await puppeteer.launch({executablePath: chromiumPath(), headless: true, args, env});
  return {
    browser,
    close: async () => {
      await browser.close();
      fs.rmSync(profile, {recursive: true, force: true});
    },
  };
}

// Runs in the page before its scripts: records the shell's events (with the screen it
// shows as each comes), the timers that vrshell.js schedules and the tones it starts.
function watchShell() {
  const watch = window.vrshellWatch = {
    module: null, events: [], keys: [], contextMenus: [], timersPending: 0, timersScheduled: 0, tones: [],
  };
  // The options the page starts the shell with are its module, which the host gives
  // shownCells().
  let factory;
  Object.defineProperty(window, 'vrshell', {
    configurable: true,
    get: () => factory,
    set: start => factory = options => (watch.module = options, start(options)),
  });
  const fromShell = () => /vrshell\.js/.test(new Error().stack);
  for (const type of ['vrshell-exit', 'vrshell-printout']) {
    document.addEventListener(type, event => watch.events.push({
      type,
      code: event.detail.code,
      bytes: event.detail.bytes ? Array.from(event.detail.bytes) : null,
      cells: Array.from(watch.module.shownCells()),
    }));
  }
  window.addEventListener('keydown', event => watch.keys.push({code: event.code, prevented: event.defaultPrevented}));
  document.addEventListener('contextmenu', event => watch.contextMenus.push(event.defaultPrevented));
  const pending = new Set();
  const setTimer = window.setTimeout, clearTimer = window.clearTimeout;
  window.setTimeout = function(callback, ...rest) {
    if (!fromShell()) return setTimer(callback, ...rest);
    watch.timersScheduled++;
    const id = setTimer(() => {
      pending.delete(id);
      watch.timersPending = pending.size;
      callback();
    }, ...rest);
    pending.add(id);
    watch.timersPending = pending.size;
    return id;
  };
  window.clearTimeout = function(id) {
    pending.delete(id);
    watch.timersPending = pending.size;
    return clearTimer(id);
  };
  for (const name of ['setInterval', 'requestAnimationFrame', 'requestIdleCallback']) {
    const original = window[name];
    window[name] = function(...rest) {
      if (fromShell()) watch.timersScheduled++;
      return original.apply(this, rest);
    };
  }
  const createOscillator = AudioContext.prototype.createOscillator;
  AudioContext.prototype.createOscillator = function() {
    const oscillator = createOscillator.call(this), tone = {};
    watch.tones.push(tone);
    const setValueAtTime = oscillator.frequency.setValueAtTime.bind(oscillator.frequency);
    oscillator.frequency.setValueAtTime = (value, time) => (tone.hertz = value, setValueAtTime(value, time));
    const start = oscillator.start.bind(oscillator), stop = oscillator.stop.bind(oscillator);
    oscillator.start = time => (tone.start = time, start(time));
    oscillator.stop = time => (tone.stop = time, stop(time));
    return oscillator;
  };
}

// The page at the address, watched. Errors the page does not handle fail the test
// that ends it.
export async function browserPage(browser, url, {width = 1440, height = 800} = {}) {
  const page = await browser.newPage();
  await page.setViewport({width, height});
  page.errors = [];
  page.on('pageerror', error => page.errors.push(error.message));
  await page.evaluateOnNewDocument(watchShell);
  await page.goto(url);
  return page;
}

// The page of the shell at the address, once it shows its first frame.
export async function openShell(browser, url, options) {
  const page = await browserPage(browser, url, options);
  await waitFor(page, () => performance.getEntriesByName('vrshell-first-frame').length > 0);
  return page;
}

export async function closePage(page) {
  const errors = page.errors;
  await page.close();
  assert.deepEqual(errors, [], 'the page had no errors');
}

export function waitFor(page, condition, ...args) {
  return page.waitForFunction(condition, {timeout: Deadline, polling: 50}, ...args);
}

// Waits for a condition of the test's own (the server's, the page's console).
export async function waitUntil(condition, what) {
  const end = Date.now() + Deadline;
  while (!condition()) {
    if (Date.now() > end) assert.fail(`no ${what} within ${Deadline} ms`);
    await new Promise(resolve => setTimeout(resolve, 20));
  }
}

export function shownCells(page) {
  return page.evaluate(() => Array.from(window.vrshellWatch.module.shownCells()));
}

// The cells of a screen as text rows, each cell as its character (code page 437
// bytes below 80h as they are, others as a dot).
export function rowText(cells, row, first = 1, last = Columns) {
  let text = '';
  for (let column = first; column <= last; ++column) {
    const character = cells[(row - 1) * Columns + column - 1] & 0xFF;
    text += character >= 0x20 && character < 0x7F ? String.fromCharCode(character) : '.';
  }
  return text;
}

function describeCell(cell) {
  return `'${String.fromCharCode(cell & 0xFF)}' (${(cell & 0xFF).toString(16)}) attribute ${(cell >> 8).toString(16)}`;
}

// The page shows exactly the expected cells: waited for, then compared, so that a
// mismatch shows where it lies.
export async function expectScreen(page, expected, what = 'the screen') {
  try {
    await waitFor(page, wanted => {
      const cells = window.vrshellWatch.module.shownCells();
      return wanted.every((cell, i) => cells[i] === cell);
    }, expected);
  } catch (error) {
    const shown = await shownCells(page);
    const at = shown.findIndex((cell, i) => cell !== expected[i]);
    const row = Math.floor(at / Columns) + 1, column = at % Columns + 1;
    assert.fail(`${what}: row ${row} column ${column} shows ${describeCell(shown[at])}, expected ` +
                `${describeCell(expected[at])}\n  shown:    ${rowText(shown, row)}\n  expected: ${rowText(expected, row)}`);
  }
}

// The headless machine's screen after the steps, from the start of the shell: in the
// disk's folder or in disk, with LPT1 as printer names it (a missing file: a printer
// that is not ready).
export function referenceScreen(keys, {disk, printer} = {}) {
  const env = {...process.env};
  if (disk) env.VRSHELL_REFERENCE_DISK = disk;
  if (printer) env.VRSHELL_LPT1 = printer;
  const rows = execFileSync(process.env.VRSHELL_REFERENCE, ['screen', ...keys], {env, encoding: 'utf8'});
  const cells = [];
  for (const row of rows.trim().split('\n'))
    for (let i = 0; i < row.length; i += 4) cells.push(parseInt(row.slice(i, i + 4), 16));
  assert.equal(cells.length, Columns * Rows, 'the reference screen has every cell');
  return cells;
}

// The bytes the headless machine prints after the keys.
export function referencePrintout(keys) {
  const hex = execFileSync(process.env.VRSHELL_REFERENCE, ['printout', ...keys], {encoding: 'utf8'}).trim();
  const bytes = [];
  for (let i = 0; i < hex.length; i += 2) bytes.push(parseInt(hex.slice(i, i + 2), 16));
  return bytes;
}

// One step of a script, as reference_screen takes it: a key by its name, or the
// mouse on a cell (press:COLUMN,ROW, drag:, release:, click:, right:).
export async function doStep(page, step) {
  const mouse = /^([a-z]+):(\d+),(\d+)$/.exec(step);
  if (!mouse) return page.keyboard.press(step);
  const [, action, column, row] = mouse;
  const {x, y} = await cellPoint(page, Number(column), Number(row));
  if (action == 'press') return page.mouse.move(x, y).then(() => page.mouse.down());
  if (action == 'drag') return page.mouse.move(x, y, {steps: 4});
  if (action == 'release') return page.mouse.move(x, y).then(() => page.mouse.up());
  if (action == 'click') return page.mouse.click(x, y);
  if (action == 'right') return page.mouse.click(x, y, {button: 'right'});
  throw new Error(`no step ${step}`);
}

// Takes each step once the screen shows what the one before did, as the headless
// machine shows it after the same steps (done before them, on the disk and printer
// that the rest of the options give referenceScreen): the viewer drops keys typed ahead.
export async function doSteps(page, steps, {done = [], ...reference} = {}) {
  for (let i = 0; i < steps.length; ++i) {
    await doStep(page, steps[i]);
    const taken = [...done, ...steps.slice(0, i + 1)];
    await expectScreen(page, referenceScreen(taken, reference), `after ${taken.join(' ')}`);
  }
}

export function events(page, type) {
  return page.evaluate(wanted => window.vrshellWatch.events.filter(event => event.type == wanted), type);
}

export async function exitEvent(page) {
  await waitFor(page, () => window.vrshellWatch.events.some(event => event.type == 'vrshell-exit'));
  return (await events(page, 'vrshell-exit'))[0];
}

// Where the canvas lies in the page, and how many of its pixels make one of the page's.
export function canvasGeometry(page) {
  return page.evaluate(() => {
    const canvas = document.querySelector('#screen canvas'), box = canvas.getBoundingClientRect();
    return {left: box.left, top: box.top, width: box.width, height: box.height, ratio: canvas.width / box.width};
  });
}

// Where a cell lies, in the page's coordinates: the screen as large as fits the canvas,
// centred, with the proportions of 80 x 25 cells of 9 x 16.
export function cellRectangle(geometry, column, row) {
  const {left, top, width, height} = geometry;
  const screenWidth = Math.min(width, height * 720 / 400), screenHeight = screenWidth * 400 / 720;
  const cellWidth = screenWidth / Columns, cellHeight = screenHeight / Rows;
  const x = left + (width - screenWidth) / 2 + (column - 1) * cellWidth;
  const y = top + (height - screenHeight) / 2 + (row - 1) * cellHeight;
  return {x, y, width: cellWidth, height: cellHeight};
}

// The middle of a cell, in the page's coordinates, for the mouse.
export async function cellPoint(page, column, row) {
  const cell = cellRectangle(await canvasGeometry(page), column, row);
  return {x: cell.x + cell.width / 2, y: cell.y + cell.height / 2};
}

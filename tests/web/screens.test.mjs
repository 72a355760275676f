// The menu and the viewer in the page: after each key of a script, the cells the page
// shows are those of the headless machine after the same keys, and the canvas shows
// them in the PC's colours.

import assert from 'node:assert/strict';
import {test} from 'node:test';

import * as web from './harness.mjs';

const Scripts = [
  {name: 'the menu as it starts', keys: []},
  {name: 'the menu moves its highlight', keys: ['ArrowUp', 'ArrowDown', 'ArrowDown', 'Home', 'End']},
  {name: 'Tab and Backspace reach the menu', keys: ['Tab', 'Backspace']},
  {name: 'the viewer pages a text', keys: ['ArrowUp', 'Enter', 'PageDown', 'PageDown', 'ArrowDown', 'PageUp', 'ArrowUp']},
  {name: 'the viewer at the end of the text', keys: ['ArrowUp', 'Enter', 'End', 'Tab']},
  {name: 'the help panel', keys: ['ArrowUp', 'Enter', 'F1']},
  {name: 'F5 asks to get the printer ready', keys: ['ArrowUp', 'Enter', 'F5']},
  {name: 'back from the viewer to the menu', keys: ['ArrowUp', 'Enter', 'ArrowDown', 'Escape']},
];

const Palette = [
  [0x00, 0x00, 0x00], [0x00, 0x00, 0xAA], [0x00, 0xAA, 0x00], [0x00, 0xAA, 0xAA],
  [0xAA, 0x00, 0x00], [0xAA, 0x00, 0xAA], [0xAA, 0x55, 0x00], [0xAA, 0xAA, 0xAA],
  [0x55, 0x55, 0x55], [0x55, 0x55, 0xFF], [0x55, 0xFF, 0x55], [0x55, 0xFF, 0xFF],
  [0xFF, 0x55, 0x55], [0xFF, 0x55, 0xFF], [0xFF, 0xFF, 0x55], [0xFF, 0xFF, 0xFF],
];

// The colour that most pixels of a cell have: its background, or its foreground for
// the full block. Half blocks, shades and the square are about half and half.
const FullBlock = 0xDB, Undecided = [0xB0, 0xB1, 0xB2, 0xDC, 0xDD, 0xDE, 0xDF, 0xFE];

function expectedColour(cell) {
  const character = cell & 0xFF, attribute = cell >> 8;
  if (Undecided.includes(character)) return null;
  return Palette[character == FullBlock ? attribute & 15 : attribute >> 4];
}

// Each cell's most frequent colour on the canvas, read in the page.
function cellColours(boxes) {
  const canvas = document.querySelector('#screen canvas');
  const context = canvas.getContext('2d');
  const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
  return boxes.map(({left, top, right, bottom}) => {
    const counts = new Map();
    for (let y = top; y < bottom; ++y)
      for (let x = left; x < right; ++x) {
        const at = 4 * (y * canvas.width + x);
        const colour = pixels[at] << 16 | pixels[at + 1] << 8 | pixels[at + 2];
        counts.set(colour, (counts.get(colour) || 0) + 1);
      }
    let best = 0, most = -1;
    for (const [colour, count] of counts) if (count > most) [best, most] = [colour, count];
    return [best >> 16, best >> 8 & 0xFF, best & 0xFF];
  });
}

// The cells' boxes in the canvas's pixels, a pixel inside each edge.
async function cellBoxes(page) {
  const geometry = await web.canvasGeometry(page), boxes = [];
  for (let row = 1; row <= web.Rows; ++row)
    for (let column = 1; column <= web.Columns; ++column) {
      const cell = web.cellRectangle(geometry, column, row), ratio = geometry.ratio;
      const left = (cell.x - geometry.left) * ratio, top = (cell.y - geometry.top) * ratio;
      boxes.push({left: Math.ceil(left) + 1, top: Math.ceil(top) + 1, right: Math.floor(left + cell.width * ratio) - 1,
                  bottom: Math.floor(top + cell.height * ratio) - 1});
    }
  return boxes;
}

async function expectColours(page) {
  const cells = await web.shownCells(page);
  const colours = await page.evaluate(cellColours, await cellBoxes(page));
  for (let i = 0; i < cells.length; ++i) {
    const expected = expectedColour(cells[i]);
    if (!expected) continue;
    assert.deepEqual(colours[i], expected,
                     `row ${Math.floor(i / web.Columns) + 1} column ${i % web.Columns + 1}: the cell's colour`);
  }
}

const shared = web.serverAndBrowser();

for (const script of Scripts) {
  test(script.name, async () => {
    const page = await web.openShell(shared.browser.browser, shared.server.url('/sample/index.html'));
    await web.expectScreen(page, web.referenceScreen([]), 'the first frame');
    await web.doSteps(page, script.keys);
    await expectColours(page);
    await web.closePage(page);
  });
}

test('the screen keeps the proportions of its cells at any size of the page', async () => {
  for (const [width, height] of [[1440, 800], [600, 900], [1000, 300]]) {
    const page = await web.openShell(shared.browser.browser, shared.server.url('/sample/index.html'), {width, height});
    await expectColours(page);
    await web.closePage(page);
  }
});

// The page's side of the browser host (web_host.cpp): the emulated PC's monitor,
// keyboard, mouse, speaker, disk and printer in a web page. The program and the page
// share one thread; the program sleeps in vrshell_page_wait whenever it waits, and the
// listeners here queue what the user does and wake it.
//
// The page that loads vrshell.js starts the shell with vrshell({screen: element}); the
// screen is drawn into a canvas put into that element, and the element receives the
// program's events: vrshell-exit (detail.code) once the program has ended, and
// vrshell-printout (detail.bytes, a Uint8Array) for each printout.

mergeInto(LibraryManager.library, {
  $Page__deps: ['$callUserCallback'],
  $Page: {
    // The PC's 16 colours.
    palette: ['#000000', '#0000aa', '#00aa00', '#00aaaa', '#aa0000', '#aa00aa', '#aa5500', '#aaaaaa',
              '#555555', '#5555ff', '#55ff55', '#55ffff', '#ff5555', '#ff55ff', '#ffff55', '#ffffff'],
    font: '"DejaVu Sans Mono", "Liberation Mono", Consolas, "Courier New", monospace',
    // The screen of 80 x 25 cells of 9 x 16, as a VGA shows text.
    columns: 80,
    rows: 25,
    aspect: 720 / 400,
    // A wheel step is a notch of the wheel: about 100 pixels, or 3 lines.
    wheelPixels: 100,
    wheelLines: 3,
    // So many reports are kept for the program at most; more are dropped, as the
    // program keeps only a few of each kind itself.
    queueLimit: 64,
    // A tone after silence is scheduled this far ahead, so that the next one, asked for
    // as the pause of the one before ends (which a busy page may overrun), still
    // follows it without a gap; the clock of a context that has just started may also
    // jump ahead.
    toneLead: 0.1,
    // What a fetched file may hold at most, a bound on the page's memory.
    fileLimit: 1 << 30,

    element: null,
    canvas: null,
    context: null,
    cells: null,
    glyphs: null,
    edgesX: null,
    edgesY: null,
    glyphScaleX: 1,
    glyphScaleY: 1,
    glyphLeft: 0,
    glyphAscent: 0,
    shades: null,
    frames: 0,
    queue: null,
    wheel: 0,
    wakeUp: null,
    timer: 0,
    keyText: 0,
    keyTextSize: 0,
    pointer: false,
    resizing: null,
    audio: null,
    gain: null,
    toneEnd: 0,
    files: null,
    nextFile: 1,
    printout: null,

    start: function(keyText, keyTextSize) {
      Page.keyText = keyText;
      Page.keyTextSize = keyTextSize;
      Page.cells = new Uint16Array(Page.columns * Page.rows);
      Page.glyphs = new Uint32Array(Page.columns * Page.rows);
      Page.queue = [];
      Page.files = new Map();
      Page.printout = [];
      Page.shades = {};
      Page.element = Module['screen'] || document.body.appendChild(document.createElement('div'));
      var canvas = Page.canvas = document.createElement('canvas');
      canvas.tabIndex = 0;
      canvas.style.cssText = 'display:block;width:100%;height:100%;outline:none;touch-action:none';
      Page.element.appendChild(canvas);
      // An element given no height of its own gets the screen's.
      if (canvas.getBoundingClientRect().height == 0) {
        canvas.style.height = 'auto';
        canvas.style.aspectRatio = '720 / 400';
      }
      Page.context = canvas.getContext('2d', {alpha: false});
      Page.layout();
      Page.resizing = new ResizeObserver(Page.layout);
      Page.resizing.observe(canvas);
      canvas.addEventListener('keydown', Page.onKey);
      canvas.addEventListener('pointerdown', Page.onPointer);
      canvas.addEventListener('pointermove', Page.onPointer);
      canvas.addEventListener('pointerup', Page.onPointer);
      canvas.addEventListener('pointercancel', Page.onPointer);
      canvas.addEventListener('wheel', Page.onWheel, {passive: false});
      canvas.addEventListener('contextmenu', Page.onContextMenu);
      Module['shownCells'] = function() { return Page.cells.slice(); };
      if (Module['focus'] !== false) canvas.focus();
    },

    stop: function() {
      var canvas = Page.canvas;
      canvas.removeEventListener('keydown', Page.onKey);
      canvas.removeEventListener('pointerdown', Page.onPointer);
      canvas.removeEventListener('pointermove', Page.onPointer);
      canvas.removeEventListener('pointerup', Page.onPointer);
      canvas.removeEventListener('pointercancel', Page.onPointer);
      canvas.removeEventListener('wheel', Page.onWheel);
      canvas.removeEventListener('contextmenu', Page.onContextMenu);
      Page.queue.length = 0;
      if (Page.audio) Page.audio.close();
      Page.audio = null;
    },

    // The canvas holds as many pixels as it shows, so that the cells are sharp at any
    // size; the screen is as large as fits, centred, each cell's edges on whole pixels.
    layout: function() {
      var canvas = Page.canvas, box = canvas.getBoundingClientRect(), ratio = window.devicePixelRatio || 1;
      var width = Math.max(1, Math.round(box.width * ratio)), height = Math.max(1, Math.round(box.height * ratio));
      canvas.width = width;
      canvas.height = height;
      var screenWidth = Math.min(width, height * Page.aspect), screenHeight = screenWidth / Page.aspect;
      var left = (width - screenWidth) / 2, top = (height - screenHeight) / 2;
      Page.edgesX = [];
      Page.edgesY = [];
      for (var column = 0; column <= Page.columns; ++column)
        Page.edgesX.push(Math.round(left + column * screenWidth / Page.columns));
      for (var row = 0; row <= Page.rows; ++row) Page.edgesY.push(Math.round(top + row * screenHeight / Page.rows));
      var context = Page.context;
      context.fillStyle = Page.palette[0];
      context.fillRect(0, 0, width, height);
      Page.measureGlyphs();
      if (Page.frames > 0)
        for (var i = 0; i < Page.cells.length; ++i) Page.drawCell(i);
    },

    // Glyphs are drawn stretched so that the full block fills a cell: then the box
    // and block characters of the font meet their neighbours as on the PC's screen.
    measureGlyphs: function() {
      var context = Page.context;
      context.font = '100px ' + Page.font;
      context.textBaseline = 'alphabetic';
      context.textAlign = 'left';
      var block = context.measureText('\u2588');
      var left = block.actualBoundingBoxLeft || 0, width = left + (block.actualBoundingBoxRight || block.width);
      var ascent = block.actualBoundingBoxAscent || 80, height = ascent + (block.actualBoundingBoxDescent || 20);
      Page.glyphScaleX = width > 0 ? 1 / width : 1 / 60;
      Page.glyphScaleY = height > 0 ? 1 / height : 1 / 100;
      Page.glyphLeft = left;
      Page.glyphAscent = ascent;
    },

    drawCell: function(i) {
      var column = i % Page.columns, row = (i - column) / Page.columns;
      var x = Page.edgesX[column], y = Page.edgesY[row];
      var width = Page.edgesX[column + 1] - x, height = Page.edgesY[row + 1] - y;
      var context = Page.context, attribute = Page.cells[i] >> 8, glyph = Page.glyphs[i];
      context.fillStyle = Page.palette[attribute >> 4];
      context.fillRect(x, y, width, height);
      if (glyph == 0x20 || glyph == 0xA0 || glyph == 0) return;
      if (glyph >= 0x2580 && glyph <= 0x2593) {
        Page.drawBlock(glyph, attribute, x, y, width, height);
        return;
      }
      var scaleX = width * Page.glyphScaleX, scaleY = height * Page.glyphScaleY;
      context.save();
      context.beginPath();
      context.rect(x, y, width, height);
      context.clip();
      context.fillStyle = Page.palette[attribute & 15];
      context.setTransform(scaleX, 0, 0, scaleY, x + Page.glyphLeft * scaleX, y + Page.glyphAscent * scaleY);
      context.fillText(String.fromCodePoint(glyph), 0, 0);
      context.restore();
    },

    // Blocks and shades are drawn, not taken from the font, so that they fill their
    // cells without a seam. A shade is a pattern of the PC's dots, laid from the
    // canvas's corner, so that the dots of neighbouring cells line up.
    drawBlock: function(glyph, attribute, x, y, width, height) {
      var context = Page.context, foreground = Page.palette[attribute & 15];
      var halfWidth = Math.round(width / 2), halfHeight = Math.round(height / 2);
      context.fillStyle = foreground;
      if (glyph == 0x2588) context.fillRect(x, y, width, height);
      else if (glyph == 0x2580) context.fillRect(x, y, width, halfHeight);
      else if (glyph == 0x2584) context.fillRect(x, y + halfHeight, width, height - halfHeight);
      else if (glyph == 0x258C) context.fillRect(x, y, halfWidth, height);
      else if (glyph == 0x2590) context.fillRect(x + halfWidth, y, width - halfWidth, height);
      else if (glyph >= 0x2591) {
        context.fillStyle = Page.shade(glyph - 0x2591, attribute, Math.max(1, Math.round(height / 16)));
        context.fillRect(x, y, width, height);
      }
    },

    // Of each 2 x 2 dots, one is lit for the light shade, two for the medium, three
    // for the dark.
    shade: function(kind, attribute, dot) {
      var key = kind * 256 + attribute;
      if (Page.shades.dot != dot) Page.shades = {dot: dot};
      if (Page.shades[key]) return Page.shades[key];
      var tile = document.createElement('canvas');
      tile.width = tile.height = 2 * dot;
      var context = tile.getContext('2d');
      context.fillStyle = Page.palette[attribute >> 4 & 15];
      context.fillRect(0, 0, 2 * dot, 2 * dot);
      context.fillStyle = Page.palette[attribute & 15];
      context.fillRect(0, 0, dot, dot);
      if (kind >= 1) context.fillRect(dot, dot, dot, dot);
      if (kind >= 2) context.fillRect(dot, 0, dot, dot);
      return Page.shades[key] = Page.context.createPattern(tile, 'repeat');
    },

    queueInput: function(input) {
      var queue = Page.queue, last = queue[queue.length - 1];
      // Motion only moves the newest report while the buttons stay as they are.
      if (input.what == 2 && last && last.what == 2 && last.buttons == input.buttons) queue[queue.length - 1] = input;
      else if (queue.length < Page.queueLimit) queue.push(input);
      Page.wakeSoon();
    },

    // The program goes on once the listener that woke it has returned.
    wakeSoon: function() {
      if (Page.wakeUp) queueMicrotask(Page.wake);
    },

    // The program's end (ExitStatus, thrown by exit) is handled as emscripten handles
    // it in any callback of the program's.
    wake: function() {
      var wakeUp = Page.wakeUp;
      if (!wakeUp) return;
      Page.wakeUp = null;
      if (Page.timer) clearTimeout(Page.timer);
      Page.timer = 0;
      callUserCallback(wakeUp);
    },

    modifiers: function(event) {
      return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
             (event.getModifierState && event.getModifierState('AltGraph') ? 8 : 0);
    },

    // The key's code is the program's to decide; a key it takes is kept from the
    // browser (F1, F5, Tab, Backspace and the arrows among them), others are left to it.
    onKey: function(event) {
      if (event.isComposing) return;
      Page.startAudio();
      var written = stringToUTF8(event.code, Page.keyText, Page.keyTextSize >> 1);
      stringToUTF8(event.key, Page.keyText + written + 1, Page.keyTextSize - written - 1);
      var stroke = _vrshell_translate_key(Page.modifiers(event));
      if (stroke == 0) return;
      event.preventDefault();
      Page.queueInput({what: 1, code: stroke & 0xFFFF, flags: stroke >>> 16});
    },

    cellAt: function(event) {
      var box = Page.canvas.getBoundingClientRect(), ratio = Page.canvas.width / (box.width || 1);
      var x = (event.clientX - box.left) * ratio, y = (event.clientY - box.top) * ratio;
      var edgesX = Page.edgesX, edgesY = Page.edgesY;
      var column = 1, row = 1;
      while (column < Page.columns && x >= edgesX[column]) ++column;
      while (row < Page.rows && y >= edgesY[row]) ++row;
      return {column: column, row: row};
    },

    onPointer: function(event) {
      if (event.type == 'pointerdown') {
        Page.startAudio();
        Page.canvas.focus();
      }
      if (!Page.pointer) return;
      if (event.type == 'pointerdown') Page.canvas.setPointerCapture(event.pointerId);
      event.preventDefault();
      var cell = Page.cellAt(event);
      Page.queueInput({what: 2, buttons: event.buttons & 7, column: cell.column, row: cell.row});
    },

    onWheel: function(event) {
      if (!Page.pointer) return;
      event.preventDefault();
      var unit = event.deltaMode == 0 ? Page.wheelPixels : event.deltaMode == 1 ? Page.wheelLines : 1;
      Page.wheel += event.deltaY / unit;
      var steps = Math.trunc(Page.wheel);
      if (steps == 0) return;
      Page.wheel -= steps;
      Page.queueInput({what: 3, steps: Math.max(-3, Math.min(3, steps))});
    },

    onContextMenu: function(event) {
      if (Page.pointer) event.preventDefault();
    },

    // Browsers let a page sound only after the user has acted on it.
    startAudio: function() {
      if (Page.audio || typeof AudioContext == 'undefined') return;
      Page.audio = new AudioContext();
      Page.gain = Page.audio.createGain();
      Page.gain.gain.value = 0.1;
      Page.gain.connect(Page.audio.destination);
    },

    // Settles when the file is whole, missing or failed; a file that cannot be read
    // whole counts as failed.
    fetchFile: function(file, url) {
      fetch(url, {signal: file.abort.signal, cache: 'no-cache'}).then(function(response) {
        if (!response.ok) {
          file.state = response.status == 404 || response.status == 410 ? 2 : 3;
          return;
        }
        var reader = response.body.getReader(), chunks = [];
        function next(part) {
          if (part.done) {
            var bytes = new Uint8Array(file.received), at = 0;
            chunks.forEach(function(chunk) { bytes.set(chunk, at); at += chunk.length; });
            file.bytes = bytes;
            file.state = 1;
            return;
          }
          file.received += part.value.length;
          if (file.received > Page.fileLimit) throw new RangeError('too large');
          chunks.push(part.value);
          return reader.read().then(next);
        }
        return reader.read().then(next);
      }).catch(function() {
        if (file.state == 0) file.state = 3;
      }).finally(function() {
        Page.wakeSoon();
      });
    },
  },

  vrshell_page_start__deps: ['$Page'],
  vrshell_page_start: function(keyText, keyTextSize) { Page.start(keyText, keyTextSize); },

  vrshell_page_take_pointer__deps: ['$Page'],
  vrshell_page_take_pointer: function() { Page.pointer = true; },

  vrshell_page_wait__deps: ['$Page'],
  vrshell_page_wait: function(timeoutMs) {
    return Asyncify.handleSleep(function(wakeUp) {
      Page.wakeUp = wakeUp;
      if (Page.queue.length > 0 && timeoutMs != 0) Page.wake();
      else if (timeoutMs >= 0) Page.timer = setTimeout(Page.wake, timeoutMs);
    });
  },

  vrshell_page_input__deps: ['$Page'],
  vrshell_page_input: function(record) {
    var input = Page.queue.shift();
    if (!input) return 0;
    var at = record >> 2;
    HEAP32[at] = input.what;
    HEAP32[at + 1] = input.code || 0;
    HEAP32[at + 2] = input.flags || 0;
    HEAP32[at + 3] = input.buttons || 0;
    HEAP32[at + 4] = input.column || 0;
    HEAP32[at + 5] = input.row || 0;
    HEAP32[at + 6] = input.steps || 0;
    return 1;
  },

  vrshell_page_draw__deps: ['$Page'],
  vrshell_page_draw: function(cells, count) {
    for (var i = 0; i < count; ++i) {
      var at = cells + 8 * i, index = HEAPU16[(at + 4) >> 1];
      Page.glyphs[index] = HEAPU32[at >> 2];
      Page.cells[index] = HEAPU8[at + 7] << 8 | HEAPU8[at + 6];
      Page.drawCell(index);
    }
    if (Page.frames++ == 0) performance.mark('vrshell-first-frame');
  },

  vrshell_page_tone__deps: ['$Page'],
  vrshell_page_tone: function(hertz, milliseconds) {
    var audio = Page.audio;
    if (!audio) return;
    if (audio.state == 'suspended') audio.resume();
    var start = Page.toneEnd > audio.currentTime ? Page.toneEnd : audio.currentTime + Page.toneLead;
    var end = start + milliseconds / 1000;
    var oscillator = audio.createOscillator();
    oscillator.type = 'square';
    oscillator.frequency.setValueAtTime(hertz, start);
    oscillator.connect(Page.gain);
    oscillator.start(start);
    oscillator.stop(end);
    Page.toneEnd = end;
  },

  vrshell_page_fetch__deps: ['$Page'],
  vrshell_page_fetch: function(name) {
    var number = Page.nextFile++;
    var file = {state: 0, received: 0, bytes: null, abort: new AbortController()};
    Page.files.set(number, file);
    // The disk's files lie beside the program, where its .wasm is looked for.
    Page.fetchFile(file, locateFile(encodeURIComponent(UTF8ToString(name))));
    return number;
  },

  vrshell_page_fetch_state__deps: ['$Page'],
  vrshell_page_fetch_state: function(number) { return Page.files.get(number).state; },

  vrshell_page_fetch_received__deps: ['$Page'],
  vrshell_page_fetch_received: function(number) { return Page.files.get(number).received; },

  vrshell_page_file_size__deps: ['$Page'],
  vrshell_page_file_size: function(number) { return Page.files.get(number).bytes.length; },

  vrshell_page_read__deps: ['$Page'],
  vrshell_page_read: function(number, position, buffer, count) {
    var bytes = Page.files.get(number).bytes;
    var part = bytes.subarray(Math.min(position, bytes.length), Math.min(position + count, bytes.length));
    HEAPU8.set(part, buffer);
    return part.length;
  },

  vrshell_page_close__deps: ['$Page'],
  vrshell_page_close: function(number) {
    var file = Page.files.get(number);
    if (file.state == 0) file.abort.abort();
    Page.files.delete(number);
  },

  vrshell_page_print__deps: ['$Page'],
  vrshell_page_print: function(bytes, count) {
    if (Page.element.dataset.printer == 'offline') return 0;
    Page.printout.push(HEAPU8.slice(bytes, bytes + count));
    return 1;
  },

  vrshell_page_end_printout__deps: ['$Page'],
  vrshell_page_end_printout: function() {
    var length = 0;
    Page.printout.forEach(function(piece) { length += piece.length; });
    if (length == 0) return;
    var bytes = new Uint8Array(length), at = 0;
    Page.printout.forEach(function(piece) { bytes.set(piece, at); at += piece.length; });
    Page.printout = [];
    Page.element.dispatchEvent(new CustomEvent('vrshell-printout', {bubbles: true, detail: {bytes: bytes}}));
  },

  vrshell_page_exit__deps: ['$Page'],
  vrshell_page_exit: function(code) {
    Page.stop();
    Page.element.dispatchEvent(new CustomEvent('vrshell-exit', {bubbles: true, detail: {code: code}}));
  },
});

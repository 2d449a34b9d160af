// The overlay window against a stand-in backend: the regions it asks for,
// moving the block, the rule lines, the status tag, the notes panel and the
// run recap.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { suite, withContext } = require('../support');
const {
  WIDTH,
  overlayView,
  note,
  notesView,
  zone,
  logView,
  overlayStatus,
  openOverlay,
  callsOf,
  landed,
} = require('../overlay-page');

const run = suite();

async function opened(context, view, answers, options) {
  const page = await openOverlay(context, run.server, view, answers, options);
  await page.waitForFunction(() => fakeBridge.calls.some((c) => c.name === 'overlay_view'));
  if (options && options.clock) await page.clock.runFor(100);
  else await landed(page);
  return page;
}

function fire(page, name, payload) {
  return page.evaluate(([n, p]) => fakeBridge.fire(n, p), [name, payload]);
}

const lastFit = async (page) => (await callsOf(page, 'overlay_fit')).at(-1);

test('the regions follow what is shown', () =>
  withContext(run.browser, async (context) => {
    const cases = [
      // name, view, what the last region list holds
      ['off: nothing is sent', overlayView({ on: false, notes: true }), null],
      ['not shown, nothing open: an empty list', overlayView({ shown: false }), 0],
      ['shown: the block and its tag', overlayView(), 2],
      ['shown with the notes open', overlayView({ notes: true }), 3],
    ];
    for (const [name, view, count] of cases) {
      const page = await opened(context, view);
      await fire(page, 'status', overlayStatus());
      await page.waitForTimeout(250);
      await landed(page);
      const fits = await callsOf(page, 'overlay_fit');
      if (count === null) {
        assert.deepEqual(fits, [], name);
        assert.equal(await page.evaluate(() => getComputedStyle(document.body).opacity), '0', name);
      } else {
        assert.equal(fits.at(-1).areas.length, count, name);
      }
      assert.deepEqual(page.problems, [], name);
      await page.close();
    }
  }));

test('the notes strip is the panel side of the window, grown upward and downward', () =>
  withContext(run.browser, async (context) => {
    for (const left of [false, true]) {
      const page = await opened(context, overlayView({ shown: false, notes: true, notes_left: left }), {
        notes_view: { ok: notesView([note(1, 'Boss', 'Dodge the slam')], 1) },
      });
      await page.waitForTimeout(250);
      await landed(page);
      const box = await page.evaluate(() => document.getElementById('notes').getBoundingClientRect().toJSON());
      const [strip] = (await lastFit(page)).areas;
      assert.deepEqual(strip, [left ? 0 : WIDTH - 470, box.top - 4, 470, box.height + 8], String(left));
      await page.close();
    }
  }));

test('dragging the block to the right edge gives x = 1, and it stays at the edge on resize', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, overlayView({ editing: true, x: 0.3, y: 0.5 }));
    const box = await page.locator('#block').boundingBox();
    await page.mouse.move(box.x + 10, box.y + 10);
    await page.mouse.down();
    await landed(page);
    assert.deepEqual((await lastFit(page)).areas, [[0, 0, WIDTH, 900]], 'the whole window while moving');
    await page.mouse.move(WIDTH + 400, box.y + 10, { steps: 4 });
    await page.mouse.up();
    await landed(page);
    const placed = (await callsOf(page, 'overlay_set')).at(-1).placed;
    assert.equal(placed.x, 1);
    assert.equal(placed.y, 0.5);
    assert.notDeepEqual((await lastFit(page)).areas, [[0, 0, WIDTH, 900]]);
    for (const width of [1200, 1900]) {
      await page.setViewportSize({ width, height: 900 });
      const right = await page.evaluate(() => document.getElementById('block').getBoundingClientRect().right);
      assert.ok(Math.abs(right - width) < 1, 'at the right edge of ' + width);
    }
  }));

test('moving needs editing mode', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, overlayView({ x: 0.3 }));
    const box = await page.locator('#block').boundingBox();
    await page.mouse.move(box.x + 10, box.y + 10);
    await page.mouse.down();
    await page.mouse.move(box.x + 300, box.y + 10, { steps: 3 });
    await page.mouse.up();
    await landed(page);
    assert.deepEqual(await callsOf(page, 'overlay_set'), []);
  }));

test('a new rule order rebuilds the lines; the same rules only update them', () =>
  withContext(run.browser, async (context) => {
    const view = overlayView({ editing: true });
    const page = await opened(context, view);
    const names = () => page.$$eval('#panel .line .cut', (n) => n.map((x) => x.textContent));
    assert.deepEqual(await names(), ['Life flask', 'Mana flask', 'Energy shield']);
    await page.evaluate(() => {
      window.firstLine = document.querySelector('#panel .line');
      window.firstShare = document.querySelector('#shares .share');
    });

    const renamed = structuredClone(view);
    renamed.rules[0].name = 'Big flask';
    renamed.rules[0].condition.below = 0.62;
    await fire(page, 'overlay', renamed);
    await landed(page);
    assert.deepEqual(await names(), ['Big flask', 'Mana flask', 'Energy shield']);
    assert.equal(await page.evaluate(() => document.querySelector('#panel .line') === window.firstLine), true, 'kept');
    assert.equal(await page.textContent('#panel .line .value'), '62%');
    assert.equal(await page.getAttribute('#panel .line .marker', 'aria-label'), 'Big flask trigger level');

    const turned = structuredClone(renamed);
    turned.rules.reverse();
    await fire(page, 'overlay', turned);
    await landed(page);
    assert.deepEqual(await names(), ['Energy shield', 'Mana flask', 'Big flask']);
    assert.equal(
      await page.evaluate(() => [...document.querySelectorAll('#panel .line')].includes(window.firstLine)),
      false,
      'rebuilt',
    );
    assert.equal(
      await page.evaluate(() => [...document.querySelectorAll('#shares .share')].includes(window.firstShare)),
      false,
    );
    assert.equal(await page.$$eval('#shares .share', (n) => n.length), 3);
  }));

test('the switch hides a percentage and sends the placement; the line sends the level when let go', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, overlayView({ editing: true }));
    await fire(page, 'status', overlayStatus({}, [{ id: 'life-flask', value: 0.8, hit: false }]));
    await landed(page);
    const share = '#shares .share:first-child';
    assert.equal(await page.evaluate((s) => document.querySelector(s).classList.contains('on'), share), true);
    assert.equal(await page.textContent(share + ' b'), '80%');

    await page.click('#panel .line:first-child .toggle');
    await landed(page);
    assert.deepEqual((await callsOf(page, 'overlay_set')).at(-1).placed.hidden, ['life-flask']);
    assert.equal(await page.evaluate((s) => document.querySelector(s).classList.contains('on'), share), false);

    const bar = await page.locator('#panel .line:first-child .level').boundingBox();
    await page.mouse.move(bar.x + bar.width * 0.25, bar.y + bar.height / 2);
    await page.mouse.down();
    await page.mouse.move(bar.x + bar.width * 0.4, bar.y + bar.height / 2, { steps: 2 });
    assert.deepEqual(await callsOf(page, 'overlay_level'), [], 'nothing while dragging');
    assert.equal(await page.textContent('#panel .line:first-child .value'), '40%');
    await page.mouse.up();
    await landed(page);
    assert.deepEqual(await callsOf(page, 'overlay_level'), [{ id: 'life-flask', level: 0.4 }]);
  }));

test('the tag tells a change of the armed state, never the first status', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, overlayView());
    const tag = () =>
      page.evaluate(() => [
        document.getElementById('tag').classList.contains('on'),
        document.getElementById('tag').textContent,
      ]);
    const steps = [
      // status, tag shown, its text, page classes
      [overlayStatus({ armed: false }), false, '', ['stopped']],
      [overlayStatus({ armed: false }), false, '', ['stopped']],
      [overlayStatus({ armed: true }), true, 'Started', []],
      [overlayStatus({ armed: true, game_state: 'menu' }), true, 'Started', ['away']],
      [overlayStatus({ armed: false }), true, 'Stopped', ['stopped']],
    ];
    for (const [status, on, text, classes] of steps) {
      await fire(page, 'status', status);
      assert.deepEqual(await tag(), [on, text], JSON.stringify(status));
      const got = await page.evaluate(() =>
        ['stopped', 'away', 'low'].filter((c) => document.body.classList.contains(c)),
      );
      assert.deepEqual(got, classes);
    }
  }));

test('a hit rule that acts rings the seal; one that only shows does not', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, overlayView());
    const cases = [
      ['life hit', [{ id: 'life-flask', value: 0.2, hit: true }], true],
      ['shield hit, just shown', [{ id: 'energy-shield', value: 0.1, hit: true }], false],
      ['nothing hit', [{ id: 'life-flask', value: 0.9, hit: false }], false],
    ];
    for (const [name, readings, low] of cases) {
      await fire(page, 'status', overlayStatus({}, readings));
      assert.equal(await page.evaluate(() => document.body.classList.contains('low')), low, name);
    }
  }));

test('notes: the shown note, a note of pictures only, an empty note, no notes', () =>
  withContext(run.browser, async (context) => {
    const cases = [
      ['text', notesView([note(1, 'Boss', 'Dodge\nthe slam'), note(2, 'Craft')], 1), ['Dodge\nthe slam'], 0, null],
      ['open is the second', notesView([note(1, 'Boss', 'a'), note(2, 'Craft', 'b')], 2), ['b'], 0, null],
      ['pictures only', notesView([note(3, '', '  ', ['a.png', 'b.png'])], 3), [], 2, null],
      ['empty', notesView([note(4, 'Empty')], 4), [], 0, 'This note is empty.'],
      ['none', notesView([], 0), [], 0, 'No notes yet'],
    ];
    for (const [name, notes, words, pictures, line] of cases) {
      const page = await opened(context, overlayView({ notes: true }), { notes_view: { ok: notes } });
      const got = await page.evaluate(() => {
        const read = document.querySelector('#notes .read');
        return {
          words: [...read.querySelectorAll('.words')].map((p) => p.textContent),
          pictures: read.querySelectorAll('img').length,
          text: read.textContent,
          pressed: [...document.querySelectorAll('#notes .names [aria-pressed="true"]')].map((b) => b.textContent),
        };
      });
      assert.deepEqual(got.words, words, name);
      assert.equal(got.pictures, pictures, name);
      if (line) assert.ok(got.text.includes(line), name);
      const open = notes.all.find((n) => n.id === notes.open);
      assert.deepEqual(got.pressed, open ? [open.title.trim() || 'No title'] : [], name);
      await page.close();
    }
  }));

test('notes buttons send their commands; a "notes" event redraws only a changed note', () =>
  withContext(run.browser, async (context) => {
    const notes = notesView([note(1, 'Boss', 'a'), note(2, 'Craft', 'b')], 1);
    const page = await opened(context, overlayView({ notes: true }), { notes_view: { ok: notes } });
    await page.click('#notes .names button:nth-child(2)');
    await page.click('#notes [aria-label="Move to the other side"]');
    await page.click('#notes [aria-label="Close"]');
    await landed(page);
    assert.deepEqual(await callsOf(page, 'note_open'), [{ id: 2 }]);
    assert.deepEqual(await callsOf(page, 'notes_side'), [{ left: true }]);
    assert.equal((await callsOf(page, 'notes_close')).length, 1);

    await page.evaluate(() => (window.firstWords = document.querySelector('#notes .words')));
    await fire(page, 'notes', null);
    await landed(page);
    assert.equal(
      await page.evaluate(() => document.querySelector('#notes .words') === window.firstWords),
      true,
      'same note kept',
    );
    await page.evaluate(() => (fakeBridge.answers.notes_view.ok.open = 2));
    await fire(page, 'notes', null);
    await landed(page);
    assert.equal(await page.textContent('#notes .words'), 'b');
  }));

test('switching the notes side while open slides out, then in on the other side 180 ms later', () =>
  withContext(run.browser, async (context) => {
    const view = overlayView({ notes: true });
    const page = await opened(context, view, {}, { clock: true });
    const classes = () =>
      page.evaluate(() => ['notes', 'notes-left'].filter((c) => document.body.classList.contains(c)));
    await page.clock.runFor(50);
    assert.deepEqual(await classes(), ['notes']);
    await fire(page, 'overlay', { ...view, notes_left: true });
    await page.clock.runFor(20);
    assert.deepEqual(await classes(), [], 'out first');
    await page.clock.runFor(140);
    assert.deepEqual(await classes(), []);
    await page.clock.runFor(40);
    assert.deepEqual(await classes(), ['notes', 'notes-left'], 'in on the left');

    // Closed meanwhile: the newer view wins over the pending turn.
    await fire(page, 'overlay', { ...view, notes_left: false });
    await page.clock.runFor(20);
    await fire(page, 'overlay', { ...view, notes: false, notes_left: false });
    await page.clock.runFor(400);
    assert.deepEqual(await classes(), []);
    assert.equal(await page.evaluate(() => document.getElementById('notes').inert), true);
  }));

test('the recap: figures always, a table of the first six zones that are not towns', () =>
  withContext(run.browser, async (context) => {
    const earned = { level: 12, share: 0.5, from_level: 11, from_share: 0.9, earned: 25000, an_hour: 90000, next: 600 };
    const towns = [
      zone('town2', 'Ardura Caravan', { town: true, now: true }),
      zone('town1', 'Clearfell Encampment', { town: true }),
    ];
    const fields = [1, 2, 3, 4, 5, 6, 7].map((n) =>
      zone('field' + n, n === 3 ? null : 'Field ' + n, { seconds: 60 * n, now: n === 1, exp: n === 2 ? 0 : 1000 * n }),
    );
    const cases = [
      // name, answer, rows, header, current zone
      ['towns only', logView(towns, { earned }), null, null, null],
      [
        'zones with experience',
        logView([towns[0], ...fields], { earned }),
        ['Field 1', 'Field 2', 'field3', 'Field 4', 'Field 5', 'Field 6'],
        ['Zone', 'Level', 'Time', 'Exp'],
        'Field 1',
      ],
      [
        'zones without experience',
        logView(fields.slice(0, 2)),
        ['Field 1', 'Field 2'],
        ['Zone', 'Level', 'Time'],
        'Field 1',
      ],
    ];
    for (const [name, answer, rows, header, now] of cases) {
      const page = await opened(context, overlayView({ recap: true }), { log_view: { ok: answer } });
      await page.waitForFunction(() => document.body.classList.contains('recap'));
      const got = await page.evaluate(() => {
        const box = document.getElementById('recap');
        const table = box.querySelector('table');
        return {
          figures: !box.querySelector('.run').hidden,
          level: box.querySelector('.run .figure b')?.textContent,
          rows: table && [...table.querySelectorAll('tbody tr')].map((r) => r.cells[0].textContent),
          header: table && [...table.querySelectorAll('th')].map((c) => c.textContent),
          now: table && [...table.querySelectorAll('tr.now')].map((r) => r.cells[0].textContent).join(),
          exp:
            table && [...table.querySelectorAll('tbody tr')].map((r) => (r.cells[3] ? r.cells[3].textContent : null)),
          heading: box.querySelector('h2').textContent,
          inert: box.inert,
        };
      });
      assert.equal(got.figures, Boolean(answer.earned), name);
      assert.deepEqual(got.rows, rows, name);
      assert.deepEqual(got.header, header, name);
      assert.equal(got.heading, 'Your run so far');
      assert.equal(got.inert, false);
      if (rows) assert.equal(got.now, now, name);
      if (name === 'zones with experience') assert.deepEqual(got.exp, ['1k', '', '3k', '4k', '5k', '6k']);
      const [asked] = await callsOf(page, 'log_view');
      assert.equal(asked.start, null);
      assert.ok(Number.isInteger(asked.now));

      await fire(page, 'overlay', overlayView({ recap: false }));
      await page.waitForFunction(() => !document.body.classList.contains('recap'));
      assert.equal(await page.evaluate(() => document.getElementById('recap').inert), true);
      await page.close();
    }
  }));

// A page whose window is not drawn, as the page engine has it: hidden, and
// no transition moves on (each is held at its start).
function undrawn() {
  Object.defineProperty(document, 'hidden', { get: () => true });
  addEventListener('transitionrun', () => {
    for (const a of document.getAnimations()) a.pause();
  });
}

test('with the block off, a panel opened while the window is not drawn still asks for its area', () =>
  withContext(run.browser, async (context) => {
    const cases = [
      // name, what opens, the areas it brings
      ['notes', { notes: true }, 1],
      ['stash', { stash: true }, 1],
      ['notes and stash', { notes: true, stash: true }, 2],
    ];
    for (const [name, open, count] of cases) {
      const view = overlayView({ shown: false });
      const page = await opened(context, view, {}, { scripts: [[undrawn]] });
      assert.equal((await lastFit(page)).areas.length, 0, name);
      await fire(page, 'overlay', { ...view, ...open });
      await page.waitForTimeout(250);
      await landed(page);
      assert.equal((await lastFit(page)).areas.length, count, name);
      assert.deepEqual(page.problems, [], name);
      await page.close();
    }
  }));

// log_view answers are held in window.heldLogs until the test answers them.
function holdLogs() {
  const invoke = window.__BRINDLET__.core.invoke;
  window.heldLogs = [];
  window.__BRINDLET__.core.invoke = (name, args) => {
    if (name !== 'log_view') return invoke(name, args);
    window.fakeBridge.calls.push({ name, args: [args], argCount: 2 });
    return new Promise((ok, no) => window.heldLogs.push({ ok, no }));
  };
}

test('a recap that cannot be drawn stays away; a late answer of an older drawing is dropped', () =>
  withContext(run.browser, async (context) => {
    const view = overlayView({ recap: true });
    const page = await opened(context, view, {}, { scripts: [[holdLogs]] });
    const answer = (at, zones) =>
      page.evaluate(
        ([i, z]) => (z ? window.heldLogs[i].ok(z) : window.heldLogs[i].no('The log is busy.')),
        [at, zones],
      );
    const state = () =>
      page.evaluate(() => [
        document.body.classList.contains('recap'),
        [...document.querySelectorAll('#recap tbody tr')].map((r) => r.cells[0].textContent),
      ]);
    await answer(0, null);
    await landed(page);
    assert.deepEqual(await state(), [false, []]);
    assert.deepEqual(page.problems, []);

    await fire(page, 'overlay', { ...view, recap: false });
    await fire(page, 'overlay', view);
    await fire(page, 'overlay', { ...view, recap: false });
    await fire(page, 'overlay', view);
    await page.waitForFunction(() => window.heldLogs.length === 3);
    await answer(2, logView([zone('b', 'Newer')]));
    await landed(page);
    await answer(1, logView([zone('a', 'Older')]));
    await landed(page);
    assert.deepEqual(await state(), [true, ['Newer']]);
  }));

test('a status equal to the last draws nothing and sets no timer', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, overlayView({ editing: true, notes: true }));
    const same = overlayStatus({}, [
      { id: 'life-flask', value: 0.4, hit: true },
      { id: 'mana-flask', value: 0.8, hit: false },
    ]);
    await fire(page, 'status', same);
    await page.waitForTimeout(400);
    const got = await page.evaluate(async (s) => {
      const changes = [];
      const watch = new MutationObserver((records) =>
        changes.push(...records.map((r) => r.type + ' ' + (r.attributeName || '') + ' ' + r.target.nodeName)),
      );
      watch.observe(document, { subtree: true, attributes: true, childList: true, characterData: true });
      let timers = 0;
      const real = [window.setTimeout, window.requestAnimationFrame];
      window.setTimeout = (...a) => (timers++, real[0].apply(window, a));
      window.requestAnimationFrame = (...a) => (timers++, real[1].apply(window, a));
      for (let i = 0; i < 3; i++) fakeBridge.fire('status', s);
      await new Promise((ok) => real[0].call(window, ok, 50));
      watch.disconnect();
      [window.setTimeout, window.requestAnimationFrame] = real;
      return { changes, timers, calls: fakeBridge.calls.length };
    }, same);
    assert.deepEqual([got.changes, got.timers], [[], 0]);
    assert.equal(await page.textContent('#shares .share:first-child b'), '40%');
    assert.equal(await page.evaluate(() => document.body.classList.contains('low')), true);
  }));

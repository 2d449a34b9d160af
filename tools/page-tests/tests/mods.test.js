// The wanted-mod rows and the mod picker, mounted on a small page against a
// stand-in backend whose market_mods answers real entries of the trade
// site's English stat list.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { suite, openPage, withContext } = require('../support');

const run = suite();
const MODS = JSON.parse(fs.readFileSync(path.join(__dirname, '..', 'fixtures', 'market', 'mods.json'), 'utf8'));
const entry = (kind, text) => {
  const found = MODS.find((m) => m.kind === kind && m.text === text);
  if (!found) throw new Error('no fixture entry ' + kind + ' ' + text);
  return found;
};
const stat = (kind, text, fields = {}) => {
  const { id, also, text: t } = entry(kind, text);
  return { id, also, text: t, kind, min: null, max: null, enabled: true, ...fields };
};

// The page with one list over `stats`; window.changes counts the calls of
// `changed`.
async function mounted(context, stats, options = {}) {
  const page = await openPage(context, run.server, '/mods.html', {
    bridge: { market_mods: { ok: options.answer === undefined ? MODS : options.answer } },
    clock: options.clock,
  });
  await page.setViewportSize({ width: 1000, height: 800 });
  // Rows and buttons take their height from the fonts.
  await page.evaluate(() => document.fonts.ready);
  await page.evaluate((rows) => {
    window.stats = rows;
    window.changes = 0;
    window.list = Mods.list(
      () => window.stats,
      () => window.changes++,
    );
    $('stage').append(list.mods, list.adder);
    document.body.append(list.pop);
    list.show();
  }, stats);
  return page;
}

const rows = (page) =>
  page.$$eval('.mods .filter', (nodes) =>
    nodes.map((r) => ({
      text: r.querySelector('.text').textContent,
      tag: r.querySelector('.tag') ? r.querySelector('.tag').textContent : null,
      on: !r.classList.contains('off'),
      boxes: r.querySelectorAll('.limits input').length,
      remove: Boolean(r.querySelector('button.remove')),
    })),
  );
const stats = (page) =>
  page.evaluate(() => window.stats.map(({ id, text, min, max, enabled }) => ({ id, text, min, max, enabled })));
const changes = (page) => page.evaluate(() => window.changes);
const asked = (page) => page.evaluate(() => fakeBridge.calls.filter((c) => c.name === 'market_mods').length);
const isOpen = (page) => page.evaluate(() => list.pop.matches(':popover-open'));

// Opens the picker and waits for its list.
async function picker(page) {
  await page.click('.adder .add');
  await page.waitForSelector('.mod-pick .hit');
}

// What the picker shows: the headings and hits in order, and the count of
// each kind button.
const pickerShows = (page) =>
  page.evaluate(() => ({
    lines: [...document.querySelectorAll('.mod-pick .hits > *')].map(
      (n) => (n.tagName === 'H4' ? '# ' : '') + n.textContent,
    ),
    counts: Object.fromEntries(
      [...document.querySelectorAll('.mod-pick .kinds button')].map((b) => [
        b.firstChild.textContent,
        b.classList.contains('none') ? 'none' : b.querySelector('.count').textContent,
      ]),
    ),
  }));

test('short: a number first and then words keeps the words; anything else stays whole', () =>
  withContext(run.browser, async (context) => {
    const page = await openPage(context, run.server, '/mods.html');
    const cases = [
      ['+#% to Fire Resistance', 'Fire Resistance'],
      ['#% to Fire Resistance', 'Fire Resistance'],
      ['-#% to Cold Resistance', 'Cold Resistance'],
      ['+# to maximum Life', 'maximum Life'],
      ['#% increased Rarity of Items found', 'increased Rarity of Items found'],
      // Only a "to " right after the number goes.
      ['+#% total to Fire Resistance', 'total to Fire Resistance'],
      ['Adds # to # Fire Damage', 'Adds # to # Fire Damage'],
      ['# to # added Attack Fire Damage', '# to # added Attack Fire Damage'],
      ['Bonded: #% to Fire Resistance', 'Bonded: #% to Fire Resistance'],
      ['Monsters are Armoured', 'Monsters are Armoured'],
      ['#%to Fire Resistance', '#%to Fire Resistance'],
      ['+#%', '+#%'],
    ];
    const got = await page.evaluate(
      (texts) => texts.map((t) => Mods.short(t)),
      cases.map(([t]) => t),
    );
    assert.deepEqual(
      got,
      cases.map(([, want]) => want),
    );
    assert.deepEqual(page.problems, []);
  }));

test('adding a mod: a present one is switched on, an id with another text is replaced in place, a new one is appended', () =>
  withContext(run.browser, async (context) => {
    const fire = stat('explicit', '#% to Fire Resistance', { min: 10, enabled: false });
    // A search kept from an older stat list, whose text for this id changed since.
    const life = stat('explicit', '# to maximum Life', { text: '+# to maximum Life', min: 50, max: 90 });
    const cold = stat('pseudo', '+#% total to Cold Resistance');
    const page = await mounted(context, [fire, life, cold]);
    const cases = [
      // [what is typed, how the hit is chosen (a click, or Arrow Down so many times and Enter), the hit,
      //  the stats afterwards as [text, min, max, enabled], calls of changed, the focused row and part]
      [
        'fire res',
        'click',
        '#% to Fire Resistance',
        [
          ['#% to Fire Resistance', 10, null, true],
          ['+# to maximum Life', 50, 90, true],
          ['+#% total to Cold Resistance', null, null, true],
        ],
        1,
        [0, 'input'],
      ],
      [
        'fire res',
        1,
        '#% to Fire Resistance',
        [
          ['#% to Fire Resistance', 10, null, true],
          ['+# to maximum Life', 50, 90, true],
          ['+#% total to Cold Resistance', null, null, true],
        ],
        1,
        [0, 'input'],
      ],
      [
        'maximum life',
        'click',
        '# to maximum Life',
        [
          ['#% to Fire Resistance', 10, null, true],
          ['# to maximum Life', null, null, true],
          ['+#% total to Cold Resistance', null, null, true],
        ],
        2,
        [1, 'input'],
      ],
      [
        'adds fire',
        0,
        'Adds # to # Fire Damage',
        [
          ['#% to Fire Resistance', 10, null, true],
          ['# to maximum Life', null, null, true],
          ['+#% total to Cold Resistance', null, null, true],
          ['Adds # to # Fire Damage', null, null, true],
        ],
        3,
        [3, 'input'],
      ],
      [
        'armoured',
        'click',
        'Monsters are Armoured',
        [
          ['#% to Fire Resistance', 10, null, true],
          ['# to maximum Life', null, null, true],
          ['+#% total to Cold Resistance', null, null, true],
          ['Adds # to # Fire Damage', null, null, true],
          ['Monsters are Armoured', null, null, true],
        ],
        4,
        [4, 'button'],
      ],
    ];
    for (const [typed, how, hit, want, calls, [row, part]] of cases) {
      await picker(page);
      await page.fill('.mod-pick .find', typed);
      if (how === 'click') {
        await page.click('.mod-pick .hit >> text="' + hit + '"');
      } else {
        for (let i = 0; i < how; i++) await page.press('.mod-pick .find', 'ArrowDown');
        assert.equal(await page.textContent('.mod-pick .hit[aria-selected="true"]'), hit);
        await page.press('.mod-pick .find', 'Enter');
      }
      assert.equal(await isOpen(page), false, typed + ': the picker closed');
      assert.deepEqual(
        (await stats(page)).map((s) => [s.text, s.min, s.max, s.enabled]),
        want,
        typed,
      );
      assert.equal(await changes(page), calls, typed + ': calls of changed');
      await page.waitForFunction((n) => document.querySelectorAll('.mods .filter').length === n, want.length);
      const focus = await page.evaluate(() => {
        const at = document.activeElement.closest('.filter');
        return [
          [...document.querySelectorAll('.mods .filter')].indexOf(at),
          document.activeElement.tagName.toLowerCase(),
        ];
      });
      assert.deepEqual(focus, [row, part], typed + ': focus');
    }
    // The replaced row is new, in the old one's place, with empty boxes; the
    // new stat carries the entry's further ids.
    const shown = await rows(page);
    assert.deepEqual(
      shown.map((r) => r.text),
      [
        'Fire Resistance',
        'maximum Life',
        'total to Cold Resistance',
        'Adds # to # Fire Damage',
        'Monsters are Armoured',
      ],
    );
    assert.deepEqual(
      shown.map((r) => r.boxes),
      [2, 2, 2, 2, 0],
    );
    assert.deepEqual(await page.$$eval('.mods .filter:nth-child(2) input', (b) => b.map((x) => x.value)), ['', '']);
    assert.deepEqual(page.problems, []);
  }));

test('adding a mod: the entry becomes a switched-on stat without limits, with its kind tag and further ids', () =>
  withContext(run.browser, async (context) => {
    const page = await mounted(context, []);
    const cases = [
      // [kind, text, row text, tag]
      ['explicit', '# to Spirit', 'Spirit', null],
      ['rune', 'Bonded: #% to Fire Resistance', 'Bonded: #% to Fire Resistance', 'Augment'],
      ['pseudo', '+# total maximum Life', 'total maximum Life', null],
      ['desecrated', '#% to Fire and Chaos Resistances', 'Fire and Chaos Resistances', 'Desecrated'],
    ];
    for (const [kind, text] of cases) {
      await picker(page);
      await page.fill('.mod-pick .find', text.toLowerCase());
      await page.click(
        '.mod-pick .kinds button:has-text("' +
          { explicit: 'Explicit', rune: 'Augment', pseudo: 'Pseudo', desecrated: 'Desecrated' }[kind] +
          '")',
      );
      await page.click('.mod-pick .hit >> text="' + text + '"');
    }
    const added = await page.evaluate(() => window.stats);
    assert.deepEqual(
      added,
      cases.map(([kind, text]) => ({ ...entry(kind, text), min: null, max: null, enabled: true })),
    );
    assert.deepEqual(
      (await rows(page)).map((r) => [r.text, r.tag]),
      cases.map(([, , shown, tag]) => [shown, tag]),
    );
    assert.deepEqual(page.problems, []);
  }));

test('limit boxes: a comma is a point, letters change nothing, an empty box clears, a number switches the row on', () =>
  withContext(run.browser, async (context) => {
    const page = await mounted(context, [stat('explicit', '#% to Fire Resistance', { enabled: false })]);
    const box = (end) => '.mods .filter .limits input:nth-child(' + (end === 'min' ? 1 : 2) + ')';
    assert.deepEqual(
      await page.$$eval('.mods .filter .limits input', (b) =>
        b.map((x) => [x.placeholder, x.getAttribute('aria-label')]),
      ),
      [
        ['min', 'Fire Resistance, lowest'],
        ['max', 'Fire Resistance, highest'],
      ],
    );
    const cases = [
      // [box, typed, the stat's min, max and enabled afterwards, the box's text after leaving it]
      ['min', 'abc', [null, null, false], ''],
      ['min', '-', [null, null, false], ''],
      ['min', '1,5', [1.5, null, true], '1.5'],
      ['min', '2e', [1.5, null, true], '1.5'],
      ['max', ' 40 ', [1.5, 40, true], '40'],
      ['max', '12,345', [1.5, 12.345, true], '12.35'],
      ['min', '', [null, 12.345, true], ''],
    ];
    for (const [end, typed, [min, max, enabled], shown] of cases) {
      await page.fill(box(end), typed);
      await page.focus('.adder .add');
      const [s] = await stats(page);
      assert.deepEqual([s.min, s.max, s.enabled], [min, max, enabled], end + ' ' + JSON.stringify(typed));
      await page.waitForFunction(([sel, text]) => document.querySelector(sel).value === text, [box(end), shown]);
    }
    assert.deepEqual((await rows(page))[0].on, true);
    // Switched off by its button, a typed number switches it on again.
    await page.click('.mods .filter .use');
    assert.deepEqual((await rows(page))[0].on, false);
    await page.fill(box('max'), '30');
    const [after] = await stats(page);
    assert.deepEqual([after.min, after.max, after.enabled], [null, 30, true]);
    assert.equal(await page.getAttribute('.mods .filter .use', 'aria-pressed'), 'true');
    // Every edit told the caller: the five that set a value and the click.
    assert.equal(await changes(page), 6);
    assert.deepEqual(page.problems, []);
  }));

test('the picker: typed words all have to be in a hit, hits are grouped by kind with shorter texts first, counts per kind', () =>
  withContext(run.browser, async (context) => {
    // The answer's order does not decide the kinds' order.
    const page = await mounted(context, [], { answer: [...MODS].reverse() });
    await picker(page);
    const cases = [
      // [typed, picked kind, what shows]
      [
        'fire res',
        'All',
        {
          lines: [
            '# Pseudo',
            '+#% total to Fire Resistance',
            '# Explicit',
            '#% to Fire Resistance',
            '#% to Maximum Fire Resistance',
            '#% to Fire and Cold Resistances',
            'Damage Penetrates #% Fire Resistance',
            '# Implicit',
            '#% to Fire Resistance',
            '#% to Fire and Lightning Resistances',
            '# Fractured',
            '#% to Fire Resistance',
            '# Crafted',
            '#% to Maximum Fire Resistance',
            '# Enchant',
            '#% to Fire Resistance',
            '# Augment',
            '#% to Fire Resistance',
            'Bonded: #% to Fire Resistance',
            '# Desecrated',
            '#% to Fire and Chaos Resistances',
          ],
          counts: {
            All: '13',
            Pseudo: '1',
            Explicit: '4',
            Implicit: '2',
            Fractured: '1',
            Crafted: '1',
            Enchant: '1',
            Augment: '2',
            Desecrated: '1',
            Sanctum: 'none',
            Skill: 'none',
          },
        },
      ],
      [
        'RES  fire',
        'Explicit',
        {
          lines: [
            '#% to Fire Resistance',
            '#% to Maximum Fire Resistance',
            '#% to Fire and Cold Resistances',
            'Damage Penetrates #% Fire Resistance',
          ],
          counts: {
            All: '13',
            Pseudo: '1',
            Explicit: '4',
            Implicit: '2',
            Fractured: '1',
            Crafted: '1',
            Enchant: '1',
            Augment: '2',
            Desecrated: '1',
            Sanctum: 'none',
            Skill: 'none',
          },
        },
      ],
      [
        'adds fire',
        'Explicit',
        {
          lines: ['Adds # to # Fire Damage'],
          counts: {
            All: '1',
            Pseudo: 'none',
            Explicit: '1',
            Implicit: 'none',
            Fractured: 'none',
            Crafted: 'none',
            Enchant: 'none',
            Augment: 'none',
            Desecrated: 'none',
            Sanctum: 'none',
            Skill: 'none',
          },
        },
      ],
      [
        'adds fire',
        'Pseudo',
        {
          lines: ['No mod like that'],
          counts: {
            All: '1',
            Pseudo: 'none',
            Explicit: '1',
            Implicit: 'none',
            Fractured: 'none',
            Crafted: 'none',
            Enchant: 'none',
            Augment: 'none',
            Desecrated: 'none',
            Sanctum: 'none',
            Skill: 'none',
          },
        },
      ],
    ];
    for (const [typed, kind, want] of cases) {
      await page.fill('.mod-pick .find', typed);
      await page.click('.mod-pick .kinds button:has-text("' + kind + '")');
      assert.deepEqual(await pickerShows(page), want, typed + ' under ' + kind);
      assert.equal(await page.textContent('.mod-pick .kinds button[aria-pressed="true"] span'), kind);
      // Picking a kind gives the search box the focus back.
      assert.equal(await page.evaluate(() => document.activeElement.classList.contains('find')), true);
    }
    // Without words the whole list shows in the answer's order within a kind.
    await page.click('.mod-pick .kinds button:has-text("All")');
    await page.fill('.mod-pick .find', '');
    const all = await pickerShows(page);
    assert.equal(all.counts.All, String(MODS.length));
    const pseudo = MODS.filter((m) => m.kind === 'pseudo')
      .map((m) => m.text)
      .reverse();
    assert.deepEqual(all.lines.slice(0, pseudo.length + 1), ['# Pseudo', ...pseudo]);
    assert.deepEqual(page.problems, []);
  }));

test('the picker opens under the add button, inside the window, and a resize closes it', () =>
  withContext(run.browser, async (context) => {
    const page = await mounted(context, []);
    const cases = [
      // [window width and height, the add button's left and bottom, the picker's left, top, width and height]
      [
        [1000, 800],
        [20, 60],
        [20, 64, 640, 540],
      ],
      // Less than 340 px below the button: moved up to stay inside the window.
      [
        [1000, 800],
        [500, 540],
        [344, 252, 640, 540],
      ],
      // ... and no higher than the window allows.
      [
        [1000, 500],
        [20, 300],
        [20, 8, 640, 484],
      ],
      // Between 340 and 540 px below: that room.
      [
        [1000, 800],
        [20, 340],
        [20, 344, 640, 448],
      ],
      // A narrow window: the picker is 32 px narrower than the window.
      [
        [500, 800],
        [300, 60],
        [16, 64, 468, 540],
      ],
    ];
    // The window's resize event comes with a later frame.
    const resized = () =>
      page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));
    for (const [[width, height], [left, bottom], want] of cases) {
      await page.setViewportSize({ width, height });
      await resized();
      await page.evaluate(
        ([x, y]) => {
          const stage = $('stage');
          Object.assign(stage.style, { position: 'absolute', margin: '0', left: '0px', top: '0px' });
          const b = document.querySelector('.adder .add').getBoundingClientRect();
          Object.assign(stage.style, { left: x - b.left + 'px', top: y - b.bottom + 'px' });
        },
        [left, bottom],
      );
      await page.evaluate(() => document.querySelector('.adder .add').click());
      await page.waitForSelector('.mod-pick .hit');
      // Measured once it has slid in.
      await page.waitForFunction(() => list.pop.getAnimations().length === 0);
      const box = await page.evaluate(() => {
        const r = list.pop.getBoundingClientRect();
        return [r.left, r.top, r.width, r.height];
      });
      // Within a pixel: the button's edges fall between pixels.
      assert.ok(
        box.every((v, i) => Math.abs(v - want[i]) <= 1),
        'window ' + width + 'x' + height + ', button at ' + left + ', ' + bottom + ': ' + box + ' for ' + want,
      );
      assert.equal(await page.getAttribute('.adder .add', 'aria-expanded'), 'true');
      await page.setViewportSize({ width: width + 10, height });
      await page.waitForFunction(() => !list.pop.matches(':popover-open'));
      assert.equal(await page.getAttribute('.adder .add', 'aria-expanded'), 'false');
    }
    assert.deepEqual(page.problems, []);
  }));

test('the picker over a long list: 60 rows at a time, more drawn by the keys and by scrolling, the mark followed', () =>
  withContext(run.browser, async (context) => {
    // 150 real texts, made distinct by their ids.
    const many = Array.from({ length: 150 }, (_, i) => ({
      ...MODS[3 + (i % 10)],
      id: 'explicit.test_' + i,
      kind: 'explicit',
    }));
    const page = await mounted(context, [], { answer: many });
    await picker(page);
    const state = () =>
      page.evaluate(() => ({
        drawn: document.querySelectorAll('.mod-pick .hit').length,
        marked: document.querySelector('.mod-pick .find').getAttribute('aria-activedescendant'),
      }));
    assert.deepEqual(await state(), { drawn: 60, marked: 'mods-1-hit-0' });
    const cases = [
      // [key, times, marked hit]: the rows up to the marked one are drawn,
      // in batches of 60.
      ['ArrowUp', 1, 0],
      ['PageDown', 7, 56],
      ['PageDown', 1, 64],
      ['ArrowDown', 2, 66],
      ['PageUp', 1, 58],
    ];
    for (const [key, times, marked] of cases) {
      for (let i = 0; i < times; i++) await page.press('.mod-pick .find', key);
      const now = await state();
      assert.equal(now.marked, 'mods-1-hit-' + marked, key + ' x' + times);
      assert.ok(now.drawn > marked && now.drawn % 60 === 0, key + ' x' + times + ': ' + now.drawn + ' drawn');
    }
    // The marked row is in view.
    const seen = await page.evaluate(() => {
      const list = document.querySelector('.mod-pick .hits').getBoundingClientRect();
      const row = document.getElementById('mods-1-hit-58').getBoundingClientRect();
      return row.top >= list.top - 1 && row.bottom <= list.bottom + 1;
    });
    assert.equal(seen, true);
    // Scrolling near the end draws the rest.
    await page.evaluate(() => {
      const hits = document.querySelector('.mod-pick .hits');
      hits.scrollTop = hits.scrollHeight;
    });
    await page.waitForFunction(() => document.querySelectorAll('.mod-pick .hit').length === 150);
    // The pointer marks a row without taking the focus from the box.
    await page.hover('#mods-1-hit-149');
    assert.deepEqual(await state(), { drawn: 150, marked: 'mods-1-hit-149' });
    await page.mouse.down();
    assert.equal(await page.evaluate(() => document.activeElement.classList.contains('find')), true);
    await page.mouse.up();
    assert.equal((await stats(page)).at(-1).id, 'explicit.test_149');
    assert.deepEqual(page.problems, []);
  }));

test('the picker while the list is not loaded: asked again every 1500 ms only while open, a late answer dropped', () =>
  withContext(run.browser, async (context) => {
    const page = await mounted(context, [], { answer: null, clock: true });
    const open = () => page.evaluate(() => document.querySelector('.adder .add').click());
    const close = () => page.evaluate(() => list.pop.hidePopover());
    const answer = (value) => page.evaluate((v) => (fakeBridge.answers.market_mods = { ok: v }), value);
    const shows = () => page.evaluate(() => document.querySelector('.mod-pick .hits').textContent);
    const loading = 'Loading the mods. This needs the internet.';
    const cases = [
      // [step, calls of market_mods afterwards, what the list shows (null: not checked), open afterwards]
      [open, 1, loading, true],
      [() => page.clock.runFor(1400), 1, loading, true],
      [() => page.clock.runFor(200), 2, loading, true],
      [() => page.clock.runFor(1500), 3, loading, true],
      [close, 3, null, false],
      [() => page.clock.runFor(5000), 3, null, false],
      // An answer that arrives after the picker closed is not kept.
      [() => answer(MODS), 3, null, false],
      [
        async () => {
          await open();
          await close();
        },
        4,
        null,
        false,
      ],
      [() => page.clock.runFor(100), 4, null, false],
      [() => answer(null), 4, null, false],
      [open, 5, loading, true],
      [() => page.clock.runFor(100), 5, loading, true],
      // The retry finds the list.
      [() => answer(MODS), 5, loading, true],
      [() => page.clock.runFor(1500), 6, null, true],
      // A list once loaded stays when a later answer is null, and nothing retries.
      [close, 6, null, false],
      [() => answer(null), 6, null, false],
      [open, 7, null, true],
      [() => page.clock.runFor(5000), 7, null, true],
    ];
    for (const [i, [step, calls, shown, opened]] of cases.entries()) {
      await step();
      await page.clock.runFor(1);
      assert.equal(await asked(page), calls, 'step ' + i + ': calls');
      assert.equal(await isOpen(page), opened, 'step ' + i + ': open');
      if (shown !== null) assert.equal(await shows(page), shown, 'step ' + i);
    }
    assert.equal(await page.locator('.mod-pick .hit').count(), MODS.length);
    assert.equal(await page.textContent('.mod-pick .kinds button .count'), String(MODS.length));
    assert.deepEqual(page.problems, []);
  }));

test('removing: a fixed row has no remove button but switches off; another row goes and the focus moves to "Add a mod"', () =>
  withContext(run.browser, async (context) => {
    const page = await mounted(context, [
      stat('explicit', '#% to Fire Resistance', { fixed: true }),
      stat('explicit', '# to maximum Life'),
      stat('pseudo', '+#% total to Cold Resistance'),
    ]);
    assert.deepEqual(
      (await rows(page)).map((r) => r.remove),
      [false, true, true],
    );
    assert.equal(
      await page.getAttribute('.mods .filter:nth-child(2) button.remove', 'aria-label'),
      'Remove # to maximum Life',
    );
    await page.click('.mods .filter:nth-child(1) .use');
    assert.deepEqual(
      (await stats(page)).map((s) => s.enabled),
      [false, true, true],
    );
    await page.hover('.mods .filter:nth-child(2)');
    await page.click('.mods .filter:nth-child(2) button.remove');
    assert.deepEqual(
      (await stats(page)).map((s) => s.text),
      ['#% to Fire Resistance', '+#% total to Cold Resistance'],
    );
    assert.equal(await page.evaluate(() => document.activeElement.classList.contains('add')), true);
    await page.waitForFunction(() => document.querySelectorAll('.mods .filter').length === 2);
    assert.equal(await changes(page), 2);
    // Emptied by the caller, show folds every row out.
    await page.evaluate(() => {
      window.stats.length = 0;
      list.show();
    });
    await page.waitForFunction(() => document.querySelectorAll('.mods .filter').length === 0);
    assert.deepEqual(page.problems, []);
  }));

// The price window against a stand-in backend and recorded views: the card
// of a check, its summary and sellers, the rail, the countdown, the actions,
// the areas the page reports and a page that rests while nothing changes.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { suite, withContext } = require('../support');
const { recorded, withState, stateData, viewWith, openPrice, settled } = require('../price-page');
const { readTable } = require('../../lang-lint');

const run = suite();
const FOUND = recorded('found');
const STACK = recorded('stack');
const RARE = FOUND.checks[0];
const CURRENCY = STACK.checks[0];
const LISTINGS = RARE.listings;
// The price window's own scripts, in the order they load.
const PRICE_SCRIPTS = [
  'js/price_state.js',
  'js/price_typing.js',
  'js/price_rail.js',
  'js/price_card.js',
  'js/price_rolls.js',
  'js/price_filters.js',
  'js/price_finder.js',
  'js/price_sellers.js',
  'js/price_mods.js',
  'js/price_build.js',
  'js/price_past.js',
  'js/price_page.js',
];

async function opened(context, view, answers, options) {
  const page = await openPrice(context, run.server, view, answers, options);
  await page.waitForFunction(() => document.getElementById('card').classList.contains('open'));
  await settled(page);
  return page;
}

async function fire(page, view) {
  await page.evaluate((v) => fakeBridge.fire('price', v), view);
  await settled(page);
}

const calls = (page, name) =>
  page.evaluate((n) => fakeBridge.calls.filter((c) => c.name === n).map((c) => c.args[0]), name);
const lastFit = async (page) => (await calls(page, 'price_fit')).at(-1).areas;
const text = (page, selector) => page.evaluate((s) => document.querySelector(s).textContent, selector);

// The sellers table: its heads, then one row of cell texts per seller (the
// price cell as price and seller name joined by " | ").
function table(page) {
  return page.evaluate(() => {
    const grid = document.querySelector('#sellers .table');
    if (!grid) return null;
    const width = grid.style.gridTemplateColumns.split(' ').length;
    const cells = [...grid.children].map((c) =>
      c.classList.contains('ask') ? [...c.children].map((p) => p.textContent).join(' | ') : c.textContent,
    );
    const rows = [];
    for (let i = 0; i < cells.length; i += width) rows.push(cells.slice(i + 1, i + width - 1));
    return rows;
  });
}

test('the sellers table heads show the shipped Russian labels whole', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, FOUND, {}, { languages: ['ru'] });
    const { words } = readTable(path.resolve(__dirname, '../../../ui/lang/ru.js'));
    // A total, a fact and a stat's label; "Здоровье" was shown as "Здоровь".
    assert.deepEqual((await table(page))[0].slice(1, 4), [words.Res, words.ES, words.Life]);
  }));

// A second titled check, so that the rail shows its tiles.
const other = (id, fields = {}) => ({
  ...withState({ ...RARE, id, title: { name: 'Doom Veil', base: 'Silk Robe', rarity: 'magic' } }, 'empty'),
  ...fields,
});

test('a found check shows its names, price, summary and the cheapest sellers, site texts as text', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, FOUND);
    assert.deepEqual(await page.$$eval('#names > div', (n) => n.map((d) => d.textContent)), [
      'Apocalypse Hide',
      'Expert Waxed Jacket',
    ]);
    assert.equal(await page.getAttribute('#title', 'class'), 'rare');
    assert.equal(await text(page, '#summary .price'), '2 Exalted');
    assert.equal(await text(page, '#summary .line'), '42 listed, middle of the 5 cheapest');
    const rows = await table(page);
    // Res sums the two resistances it covers, which are left out; the
    // switched-off movement speed and the facts without a short label too.
    assert.deepEqual(rows[0], ['Price', 'Res', 'ES', 'Life', 'Listed']);
    assert.deepEqual(
      rows.slice(1).map((r) => r.slice(0, 4)),
      [
        ['1 Exalted | Ptatot#6545', '50', '195', '80'],
        ['1 Exalted | <img src=x onerror=alert(1)>', '30', '230', '95'],
        ['2 Exalted | touhuya#3952', '59', '205', '88'],
        ['3 Regal | Toast#9806', '51', '-', '78'],
        ['5.5 Exalted | isoofix#4861', '52', '199', '-'],
      ],
      'five rows while seller names are shown',
    );
    // The seller's name is text: no element came of it, and nothing ran.
    assert.equal(await page.$$eval('#sellers img:not(.coin), #sellers [onerror]', (n) => n.length), 0);
    // Worse than the item's own value is muted: 50 < 55 Res, 195 < 212 ES.
    assert.deepEqual(
      await page.$$eval('#sellers .value', (n) => n.slice(0, 3).map((v) => v.classList.contains('worse'))),
      [true, true, true],
    );
    // Coins only from the game's image host: the regal's picture lies elsewhere.
    const coins = await page.$$eval('#sellers .coin', (n) => n.map((c) => c.getAttribute('src')));
    assert.deepEqual(coins, [
      'https://web.poecdn.com/gen/image/exalted.png',
      'https://web.poecdn.com/gen/image/exalted.png',
      'https://web.poecdn.com/gen/image/exalted.png',
      null,
      'https://web.poecdn.com/gen/image/exalted.png',
    ]);
    // One check, not pinned: no tiles, only the card's area.
    assert.equal(await page.$$eval('#rail .tile', (n) => n.length), 0);
    const height = await page.evaluate(() => document.getElementById('card').offsetHeight);
    assert.deepEqual(await lastFit(page), [[173, 0, 474, height]]);

    await fire(page, viewWith(FOUND, { sellers: false }));
    const plain = await table(page);
    assert.equal(plain.length, 1 + 6, 'six rows without seller names');
    assert.equal(plain[2][0], '1 Exalted');
    assert.deepEqual(page.problems, []);
  }));

// The card is measured as it opens; words measured in the fallback font
// before the page's own font came would leave the card short, its filters
// scrolling, once the chips wrap in the real one.
test('a card that opens while its font still loads takes the height of its words in that font', () =>
  withContext(run.browser, async (context) => {
    let late = 0;
    await context.route('**/fonts/*.ttf', async (route) => {
      late++;
      await new Promise((ok) => setTimeout(ok, 400));
      await route.continue();
    });
    const page = await opened(context, FOUND);
    await page.evaluate(() => document.fonts.ready);
    await settled(page);
    assert.ok(late > 0, 'the font was asked for');
    const [height, natural] = await page.evaluate(() => {
      const card = document.getElementById('card');
      const shown = card.offsetHeight;
      card.style.height = '';
      const own = Math.min(card.offsetHeight, 900);
      card.style.height = shown + 'px';
      return [shown, own];
    });
    assert.equal(height, natural);
    assert.deepEqual(await lastFit(page), [[173, 0, 474, natural]]);
    assert.deepEqual(page.problems, []);
  }));

// A search that hangs keeps its bar, which stops moving after a while.
test('the searching bar comes to rest while the search goes on', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, viewWith(FOUND, { checks: [withState(RARE, 'searching')] }));
    await page.waitForSelector('#summary .bar');
    await page.waitForFunction(() => document.getAnimations().length === 0);
    assert.equal(await page.evaluate(() => Boolean(document.querySelector('#summary .bar'))), true);
  }));

test('the summary of each state: its title and text, warned where the check failed', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, FOUND);
    const found = stateData(RARE);
    const cases = [
      // [state, data, title, text (null: the searching bar), warned]
      ['searching', {}, 'Searching the trade site', null, false],
      ['empty', {}, 'No one is selling this', 'Switch a filter off, or drag a diamond left.', false],
      ['no_item', {}, 'No item under your cursor', 'Point at an item, then press Ctrl+D.', false],
      ['learning', {}, "Getting item names in your game's language", null, false],
      [
        'unlearned',
        { lacking: false },
        "Can't get item names in your game's language",
        'Check your internet, then press Ctrl+D again.',
        true,
      ],
      [
        'unlearned',
        { lacking: true },
        "No item names in your game's language yet",
        "The names data has none for this language, so its items can't be looked up.",
        true,
      ],
      ['unknown_item', {}, "This item isn't on the trade site", "Its price can't be looked up.", false],
      ['offline', {}, "Can't reach the trade site", 'Check your internet, then press Ctrl+D again.', true],
      [
        'refused',
        { message: 'Unknown item base type' },
        'The trade site turned this down',
        'Unknown item base type',
        true,
      ],
    ];
    for (const [state, data, title, line, warned] of cases) {
      // From a card without a result, so that no old result is kept.
      await fire(page, viewWith(FOUND, { checks: [withState(RARE, 'offline')] }));
      await fire(page, viewWith(FOUND, { checks: [withState(RARE, state, data)] }));
      const shown = await page.evaluate(() => {
        const s = document.getElementById('summary');
        const line = s.querySelector('.line');
        return {
          title: s.querySelector('h2').textContent,
          warned: s.querySelector('h2').classList.contains('warn'),
          line: line ? line.textContent : null,
          bar: Boolean(s.querySelector('.bar')),
          actions: !document.getElementById('actions').hidden,
          bare: document.getElementById('card').classList.contains('bare'),
        };
      });
      const itemless = ['no_item', 'learning', 'unlearned'].includes(state);
      assert.deepEqual(shown, { title, warned, line, bar: line === null, actions: !itemless, bare: itemless }, state);
    }

    // The found summary's line, by total and sample.
    const lines = [
      [{ total: 10000 }, 'Over 10,000 listed, middle of the 5 cheapest'],
      [{ total: 12345 }, 'Over 10,000 listed, middle of the 5 cheapest'],
      [{ total: 5 }, '5 listed, middle price'],
      [{ total: 3, estimate: { ...found.estimate, sample: 1 } }, '3 listed'],
      [{ total: 1500 }, '1,500 listed, middle of the 5 cheapest'],
      [{ estimate: null }, '42 listed'],
    ];
    for (const [change, line] of lines) {
      await fire(page, viewWith(FOUND, { checks: [withState(RARE, 'found', { ...found, ...change })] }));
      assert.equal(await text(page, '#summary .line'), line, JSON.stringify(change));
    }
    assert.equal(await text(page, '#summary .price'), 'No prices shown');
    assert.deepEqual(page.problems, []);
  }));

test('a check searched again keeps its old result dimmed, with its sellers but no way to write to them', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, FOUND);
    await fire(page, viewWith(FOUND, { checks: [withState(RARE, 'searching')] }));
    const shown = await page.evaluate(() => ({
      price: document.querySelector('#summary .price').textContent,
      line: document.querySelector('#summary .line').textContent,
      dimmed: ['summary', 'sellers'].map((id) => document.getElementById(id).classList.contains('old')),
      visits: [...document.querySelectorAll('#sellers .visit')].map((b) => b.disabled),
      again: document.getElementById('again').disabled,
    }));
    assert.deepEqual(shown, {
      price: '2 Exalted',
      line: 'Searching again',
      dimmed: [true, true],
      visits: [true, true, true, true, true],
      again: true,
    });
    // Clicking "Search again" while the check searches sends nothing.
    await page.click('#again', { force: true });
    assert.deepEqual(await calls(page, 'price_search'), []);

    // Its new result replaces the old one; an empty answer drops it.
    const cheaper = {
      ...stateData(RARE),
      estimate: { ...stateData(RARE).estimate, price: { amount: 1.5, currency: 'exalted' } },
    };
    await fire(page, viewWith(FOUND, { checks: [withState(RARE, 'found', cheaper)] }));
    assert.equal(await text(page, '#summary .price'), '1.5 Exalted');
    assert.equal(await page.evaluate(() => document.getElementById('summary').classList.contains('old')), false);
    await fire(page, viewWith(FOUND, { checks: [withState(RARE, 'searching')] }));
    await fire(page, viewWith(FOUND, { checks: [withState(RARE, 'empty')] }));
    assert.equal(await text(page, '#summary h2'), 'No one is selling this');
    assert.equal(await table(page), null);
  }));

test('the rail: tiles for two checks or a pinned one, their cost lines, pins and the areas they take', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, FOUND);
    const tiles = () =>
      page.$$eval('#rail .tile', (n) =>
        n.map((t) => ({
          name: t.querySelector('.name').textContent,
          cost: t.querySelector('.cost').textContent,
          now: t.classList.contains('now'),
          pin: t.querySelector('.pin').hidden ? null : t.querySelector('.pin').getAttribute('aria-label'),
        })),
      );
    const cases = [
      // [name, view fields, tiles]
      ['one check on the card', {}, []],
      [
        'a second check',
        { checks: [RARE, other(8)] },
        [
          { name: 'Apocalypse Hide', cost: '2 Exalted', now: true, pin: 'Pin' },
          { name: 'Doom Veil', cost: 'None listed', now: false, pin: 'Pin' },
        ],
      ],
      [
        'one pinned check',
        { checks: [{ ...RARE, pinned: true }] },
        [{ name: 'Apocalypse Hide', cost: '2 Exalted', now: true, pin: 'Unpin' }],
      ],
      ['the rail alone', { shown: 'rail' }, [{ name: 'Apocalypse Hide', cost: '2 Exalted', now: false, pin: 'Pin' }]],
      [
        'no pin left',
        {
          can_pin: false,
          checks: [
            RARE,
            other(8, { pinned: true }),
            withState({ ...other(9), title: { name: '', base: 'Jade Amulet', rarity: 'normal' } }, 'offline'),
          ],
        },
        [
          { name: 'Apocalypse Hide', cost: '2 Exalted', now: true, pin: null },
          { name: 'Doom Veil', cost: 'None listed', now: false, pin: 'Unpin' },
          { name: 'Jade Amulet', cost: 'No connection', now: false, pin: null },
        ],
      ],
      [
        'no estimate, searching, refused',
        {
          checks: [
            withState(RARE, 'found', { ...stateData(RARE), estimate: null }),
            withState(other(8), 'searching'),
            withState(other(9), 'refused', { message: 'x' }),
          ],
        },
        [
          { name: 'Apocalypse Hide', cost: 'No price', now: true, pin: 'Pin' },
          { name: 'Doom Veil', cost: 'Searching', now: false, pin: 'Pin' },
          { name: 'Doom Veil', cost: 'No answer', now: false, pin: 'Pin' },
        ],
      ],
      [
        'a check without item',
        { checks: [RARE, withState({ ...other(8), title: null, search: null }, 'no_item')] },
        [],
      ],
    ];
    for (const [name, fields, want] of cases) {
      await fire(page, viewWith(FOUND, fields));
      assert.deepEqual(await tiles(page), want, name);
      // One area per tile, then the card's while it is open.
      const areas = await page.evaluate(() => {
        const rail = document.getElementById('rail');
        const card = document.getElementById('card');
        const out = [...rail.children].map((t) => [rail.offsetLeft, t.offsetTop, t.offsetWidth, t.offsetHeight]);
        if (card.classList.contains('open')) out.push([card.offsetLeft, 0, 474, card.offsetHeight]);
        return out;
      });
      assert.deepEqual(await lastFit(page), areas, name);
      assert.equal(areas.length, want.length + (fields.shown === 'rail' ? 0 : 1), name);
    }

    // A tile opens its check; its pin asks for the other state.
    await fire(page, viewWith(FOUND, { checks: [RARE, other(8, { pinned: true })] }));
    await page.click('#rail .tile:nth-child(2) .open');
    await page.click('#rail .tile:nth-child(2) .pin');
    assert.deepEqual(await calls(page, 'price_open'), [{ id: 8 }]);
    assert.deepEqual(await calls(page, 'price_pin'), [{ id: 8, pinned: false }]);
    // The tile of the pinned check on the card folds it.
    await fire(page, viewWith(FOUND, { active: 8, checks: [RARE, other(8, { pinned: true })] }));
    assert.equal(await page.getAttribute('#rail .tile.now .open', 'data-tip'), 'Fold this card');
    assert.deepEqual(page.problems, []);
  }));

test('the title bar pin: keeps the check open, unpins it, and waits for a free pin', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, FOUND);
    const cases = [
      // [pinned, can_pin, tooltip, disabled, sent]
      [false, true, 'Keep this open', 'false', { id: 7, pinned: true }],
      [true, false, 'Unpin', 'false', { id: 7, pinned: false }],
      [false, false, 'Unpin another one first', 'true', null],
    ];
    for (const [pinned, canPin, tip, disabled, sent] of cases) {
      await fire(page, viewWith(FOUND, { can_pin: canPin, checks: [{ ...RARE, pinned }] }));
      assert.deepEqual(
        await page.evaluate(() =>
          ['data-tip', 'aria-disabled', 'aria-pressed'].map((a) => document.getElementById('pin').getAttribute(a)),
        ),
        [tip, disabled, String(pinned)],
      );
      const before = (await calls(page, 'price_pin')).length;
      // Marked disabled, not removed: a click reaches it and does nothing.
      await page.click('#pin', { force: true });
      assert.deepEqual((await calls(page, 'price_pin')).slice(before), sent ? [sent] : [], tip);
    }
    // No title, no pin: "Price check" stands for the item.
    await fire(page, viewWith(FOUND, { checks: [withState({ ...RARE, title: null, search: null }, 'no_item')] }));
    assert.equal(await page.isHidden('#pin'), true);
    assert.equal(await text(page, '#names'), 'Price check');
  }));

test('the countdown while the trade site limits searches, never below one second', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, FOUND, {}, { clock: true });
    const now = await page.evaluate(() => Date.now());
    const limited = (until) =>
      viewWith(FOUND, {
        checks: [withState(RARE, 'limited', { until }), withState(other(8), 'limited', { until: until + 4000 })],
      });
    await page.evaluate((v) => fakeBridge.fire('price', v), limited(now + 2500));
    const read = () =>
      page.evaluate(() => [
        document.querySelector('#summary .line').textContent,
        document.querySelector('#summary .line').classList.contains('warn'),
        ...[...document.querySelectorAll('#rail .cost')].map((c) => c.textContent),
      ]);
    assert.deepEqual(await read(), ['Searches again in 3 s.', true, 'Waits 3 s', 'Waits 7 s']);
    await page.clock.runFor(1000);
    assert.deepEqual(await read(), ['Searches again in 2 s.', true, 'Waits 2 s', 'Waits 6 s']);
    await page.clock.runFor(2000);
    assert.deepEqual(await read(), ['Searches again in 1 s.', true, 'Waits 1 s', 'Waits 4 s']);
    await page.clock.runFor(5000);
    assert.deepEqual(await read(), ['Searches again in 1 s.', true, 'Waits 1 s', 'Waits 1 s']);

    // Searched: the clock stops.
    await page.evaluate((v) => fakeBridge.fire('price', v), FOUND);
    const timers = await page.evaluate(() => {
      let asked = 0;
      const real = window.setInterval;
      window.setInterval = (...a) => (asked++, real(...a));
      fakeBridge.fire('price', { ...structuredClone(fakeBridge.answers.price_view.ok), sellers: false });
      window.setInterval = real;
      return asked;
    });
    assert.equal(timers, 0);
  }));

test('a long wait of the trade site reads in minutes, hours or days', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, FOUND, {}, { clock: true });
    const now = await page.evaluate(() => Date.now());
    const cases = [
      [119 * 1000, 'Searches again in 119 s.', 'Waits 119 s'],
      [120 * 1000, 'Searches again in 2 min.', 'Waits 2 min'],
      [90 * 60 * 1000 + 1, 'Searches again in 91 min.', 'Waits 91 min'],
      [3 * 3600 * 1000, 'Searches again in 3 h.', 'Waits 3 h'],
      // The longest the backend lets the site block the searches.
      [604800 * 1000, 'Searches again in 7 d.', 'Waits 7 d'],
    ];
    for (const [wait, line, tile] of cases) {
      const until = now + wait;
      const view = viewWith(FOUND, {
        checks: [withState(RARE, 'limited', { until }), withState(other(8), 'limited', { until })],
      });
      await page.evaluate((v) => fakeBridge.fire('price', v), view);
      const shown = await page.evaluate(() => [
        document.querySelector('#summary .line').textContent,
        ...[...document.querySelectorAll('#rail .cost')].map((c) => c.textContent),
      ]);
      assert.deepEqual(shown, [line, tile, tile], String(wait));
    }
  }));

test('sorting the sellers by a column, flipping it, and back to the site order', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, FOUND);
    const order = async () => (await table(page)).slice(1).map((r) => r[0].split(' | ')[1]);
    const KEYS = { Price: 'price', Listed: 'listed', Life: 'explicit.stat_3299347043', ES: 'es' };
    const head = (name) => page.locator('#sellers button.head[data-key="' + KEYS[name] + '"]');
    const label = (name) => head(name).getAttribute('aria-label');
    assert.equal(await label('Price'), 'Sort by Price, now lowest first');
    assert.equal(await label('Life'), 'Sort by Life');
    assert.equal(await head('Life').getAttribute('data-tip'), '+# to maximum Life. Click to sort these 7 sellers');

    const steps = [
      // [head clicked, its label then, sellers from the top]
      [
        'Price',
        'Sort by Price, now highest first',
        ['vlfdywhrjs#3888', 'isoofix#4861', 'Toast#9806', 'touhuya#3952', '<img src=x onerror=alert(1)>'],
      ],
      [
        'Price',
        'Sort by Price, now lowest first',
        ['Ptatot#6545', '<img src=x onerror=alert(1)>', 'touhuya#3952', 'Toast#9806', 'isoofix#4861'],
      ],
      [
        'Listed',
        'Sort by Listed, now lowest first',
        ['<img src=x onerror=alert(1)>', 'Ptatot#6545', 'touhuya#3952', 'vlfdywhrjs#3888', 'Toast#9806'],
      ],
      [
        'Life',
        'Sort by Life, now highest first',
        ['<img src=x onerror=alert(1)>', 'regladus#0004', 'touhuya#3952', 'vlfdywhrjs#3888', 'Ptatot#6545'],
      ],
      [
        'Life',
        'Sort by Life, now lowest first',
        ['Toast#9806', 'Ptatot#6545', 'vlfdywhrjs#3888', 'touhuya#3952', 'regladus#0004'],
      ],
      [
        'ES',
        'Sort by ES, now highest first',
        ['<img src=x onerror=alert(1)>', 'vlfdywhrjs#3888', 'touhuya#3952', 'isoofix#4861', 'Ptatot#6545'],
      ],
    ];
    for (const [name, after, sellers] of steps) {
      await head(name).click();
      await settled(page);
      assert.equal(await label(name), after, name);
      assert.deepEqual(await order(), sellers, after);
      assert.equal(
        await page.evaluate(() => document.activeElement.dataset.key),
        KEYS[name],
        'the head keeps the focus',
      );
    }
    // The sort stays with a new result of the same check.
    await fire(page, viewWith(FOUND, { league: 'Dawn' }));
    assert.equal(await label('ES'), 'Sort by ES, now highest first');
    // Its column gone, the sort is forgotten.
    const search = structuredClone(RARE.search);
    search.facts[1].enabled = false;
    await fire(page, viewWith(FOUND, { checks: [{ ...RARE, search }] }));
    assert.deepEqual((await table(page))[0], ['Price', 'Res', 'Life', 'Listed']);
    assert.equal(await label('Price'), 'Sort by Price, now lowest first');

    // One seller: the heads are plain text.
    await fire(
      page,
      viewWith(FOUND, { checks: [withState(RARE, 'found', { ...stateData(RARE), listings: LISTINGS.slice(0, 1) })] }),
    );
    assert.equal(await page.$$eval('#sellers button.head', (n) => n.length), 0);
    assert.equal(await page.getAttribute('#sellers .head:nth-child(3)', 'data-tip'), 'Total resistance, with chaos');
  }));

test('value columns: at most three, and a lower filter shown by its size, the larger first', () =>
  withContext(run.browser, async (context) => {
    const search = structuredClone(RARE.search);
    search.stats[3].enabled = true;
    const speeds = [-3, -6, null, -5, -4, -8, -2];
    const listings = LISTINGS.map((l, i) => ({ ...l, stat_rolls: [...l.stat_rolls.slice(0, 3), speeds[i]] }));
    const withSpeed = (fields) =>
      viewWith(FOUND, { checks: [withState({ ...RARE, search: fields }, 'found', { ...stateData(RARE), listings })] });
    const page = await opened(context, withSpeed(search));
    assert.deepEqual((await table(page))[0], ['Price', 'Res', 'ES', 'Life', 'Listed'], 'the fourth column is left out');

    search.facts[1].enabled = false;
    await fire(page, withSpeed(search));
    assert.deepEqual((await table(page))[0], ['Price', 'Res', 'Life', 'Speed', 'Listed']);
    const speed = page.locator('#sellers button.head[data-key="explicit.stat_2250533757"]');
    assert.equal(await speed.getAttribute('data-tip'), '#% increased Movement Speed. Click to sort these 7 sellers');
    await speed.click();
    await settled(page);
    assert.equal(await speed.getAttribute('aria-label'), 'Sort by Speed, now highest first');
    const rows = (await table(page)).slice(1);
    assert.deepEqual(
      rows.map((r) => r[3]),
      ['8', '6', '5', '4', '3'],
    );
    // Smaller reductions than the item's own 5 are worse.
    assert.deepEqual(
      await page.$$eval('#sellers .table > :nth-child(7n+5)', (n) =>
        n.slice(1).map((v) => v.classList.contains('worse')),
      ),
      [false, false, false, true, true],
    );
  }));

test('a stack: its whole price, the offers per currency paid with, and the choice on the card and its tile', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, STACK);
    assert.equal(await text(page, '#summary .price'), '1520 Exalted');
    assert.equal(await text(page, '#summary .line'), 'Stack of 10, 152 Exalted each, middle of the 5 cheapest');
    assert.deepEqual(
      await page.$$eval('#sellers .paid button', (n) => n.map((b) => [b.textContent, b.getAttribute('aria-pressed')])),
      [
        ['Exalted', 'true'],
        ['Regal', 'false'],
      ],
    );
    const rows = await table(page);
    assert.deepEqual(rows[0], ['Price', 'Each', 'Stock', 'Listed']);
    assert.deepEqual(
      rows.slice(1).map((r) => r.slice(0, 3)),
      [
        ['150 Exalted | Ptatot#6545', '150', '4'],
        ['302 Exalted for 2 | touhuya#3952', '151', '40'],
        ['155 Exalted | Toast#9806', '155', '12'],
      ],
    );
    assert.deepEqual(await page.$$eval('#sellers .value', (n) => n.map((v) => v.classList.contains('worse'))), [
      false,
      true,
      false,
      false,
      false,
      false,
    ]);
    await page.locator('#sellers button.head', { hasText: 'Stock' }).click();
    assert.deepEqual(
      (await table(page)).slice(1).map((r) => r[2]),
      ['40', '12', '4'],
    );

    await page.click('#sellers .paid button:nth-child(2)');
    await settled(page);
    assert.equal(await text(page, '#summary .price'), '9000 Regal');
    assert.equal(await text(page, '#summary .line'), 'Stack of 10, 900 Regal each, 2 listed');
    assert.equal(await text(page, '#rail .tile.now .cost'), '9000 Regal');
    assert.deepEqual(
      (await table(page)).slice(1).map((r) => r[0]),
      ['900 Regal | isoofix#4861'],
    );
    assert.equal(await page.evaluate(() => document.activeElement.dataset.key), 'paid:regal');
    // Single items, one currency: "For one" and no choice to make.
    const one = withState(CURRENCY, 'stack', {
      ...stateData(CURRENCY),
      count: 1,
      prices: stateData(CURRENCY).prices.slice(0, 1),
    });
    await fire(page, viewWith(STACK, { checks: [one, RARE] }));
    assert.equal(await text(page, '#summary .line'), 'For one, middle of the 5 cheapest');
    assert.equal(await page.$$eval('#sellers .paid', (n) => n.length), 0);
    assert.deepEqual(page.problems, []);
  }));

test('the visit button writes to the seller or opens the site, and shows why it could not', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, FOUND, { price_visit: { error: 'This listing is gone. Search again.' } });
    const visits = page.locator('#sellers .visit');
    assert.equal(
      await visits.nth(0).getAttribute('aria-label'),
      'Write to this seller. The message is filled in, you press Enter',
    );
    assert.equal(
      await visits.nth(2).getAttribute('aria-label'),
      'Open this item on the trade site, then click Travel to Hideout there',
    );
    await visits.nth(1).click();
    await page.waitForFunction(
      () => document.querySelector('#summary .line').textContent === 'This listing is gone. Search again.',
    );
    assert.deepEqual(await calls(page, 'price_visit'), [{ id: 7, listing: LISTINGS[1].id }]);
    assert.equal(await page.evaluate(() => document.querySelector('#summary .line').className), 'line warn');
    assert.equal(await visits.nth(1).isEnabled(), true);
  }));

test('the footer: search again with the working copy, the trade site and its failure, close', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, FOUND, {
      price_site: { error: "Your browser couldn't be opened. Pick a default browser in Windows, then try again." },
    });
    await page.click('#again');
    assert.deepEqual(await calls(page, 'price_search'), [{ id: 7, search: RARE.search }]);
    await page.click('#site');
    await page.waitForFunction(() => document.querySelector('#summary .line').classList.contains('warn'));
    assert.equal(
      await text(page, '#summary .line'),
      "Your browser couldn't be opened. Pick a default browser in Windows, then try again.",
    );
    assert.deepEqual(await calls(page, 'price_site'), [{ id: 7 }]);
    await page.click('#close');
    assert.deepEqual(await calls(page, 'price_close'), [{ id: 7 }]);

    // A search the backend ran with other filters becomes the working copy.
    const search = structuredClone(RARE.search);
    search.stats[0].min = 60;
    await fire(page, viewWith(FOUND, { checks: [{ ...withState(RARE, 'searching'), search }] }));
    await fire(page, viewWith(FOUND, { checks: [{ ...RARE, search }] }));
    await page.click('#again');
    assert.deepEqual((await calls(page, 'price_search')).at(-1), { id: 7, search });
    // No search, no "Search again".
    await fire(page, STACK);
    assert.equal(await page.isHidden('#again'), true);
  }));

test('folding to the rail, hiding, and the card back from the left side', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, viewWith(FOUND, { checks: [{ ...RARE, pinned: true }] }));
    await fire(page, viewWith(FOUND, { shown: 'rail', checks: [{ ...RARE, pinned: true }] }));
    assert.equal(await page.evaluate(() => document.getElementById('card').classList.contains('open')), false);
    const tile = await page.evaluate(() => {
      const t = document.querySelector('#rail .tile');
      return [t.parentNode.offsetLeft, t.offsetTop, t.offsetWidth, t.offsetHeight];
    });
    assert.deepEqual(await lastFit(page), [tile]);

    await fire(page, viewWith(FOUND, { shown: 'hidden', checks: [{ ...RARE, pinned: true }] }));
    assert.deepEqual(
      await page.evaluate(() => [
        document.getElementById('rail').childElementCount,
        document.getElementById('card').classList.contains('open'),
      ]),
      [0, false],
    );

    await fire(page, viewWith(FOUND, { from_left: true }));
    await page.waitForFunction(() => document.getElementById('card').classList.contains('open'));
    await settled(page);
    const height = await page.evaluate(() => document.getElementById('card').offsetHeight);
    assert.deepEqual(await lastFit(page), [[0, 0, 474, height]]);
    assert.equal(await page.evaluate(() => document.body.classList.contains('from-left')), true);
    // A short window caps the card.
    await fire(page, viewWith(FOUND, { from_left: true, max_height: 300 }));
    await page.waitForFunction(() => document.getElementById('card').offsetHeight === 300);
    // The page reports the new area once the card has settled at its height.
    await page.waitForFunction(() => {
      const fits = fakeBridge.calls.filter((c) => c.name === 'price_fit');
      return JSON.stringify(fits.at(-1).args[0].areas) === '[[0,0,474,300]]';
    });
    assert.deepEqual(await lastFit(page), [[0, 0, 474, 300]]);
    assert.deepEqual(page.problems, []);
  }));

test('typing mode follows a text box of the card, and the card folding ends it', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, FOUND);
    await page.evaluate(() =>
      document
        .getElementById('sellers')
        .append(Object.assign(document.createElement('input'), { type: 'text', id: 'box' })),
    );
    await page.click('#box');
    await page.focus('#box');
    await page.click('#again');
    await page.waitForTimeout(50);
    await page.click('#box');
    await fire(page, viewWith(FOUND, { shown: 'rail' }));
    await page.waitForTimeout(50);
    assert.deepEqual(await calls(page, 'price_typing'), [{ on: true }, { on: false }, { on: true }, { on: false }]);
  }));

test('an equal view draws nothing; a hidden window draws nothing until it shows again', () =>
  withContext(run.browser, async (context) => {
    const views = [FOUND, STACK, viewWith(FOUND, { checks: [withState(RARE, 'searching'), other(8)] })];
    for (const view of views) {
      const page = await opened(context, view);
      const watch = (send) =>
        page.evaluate(async (list) => {
          const changes = [];
          const observer = new MutationObserver((records) => changes.push(...records.map((r) => r.type)));
          observer.observe(document, { subtree: true, attributes: true, childList: true, characterData: true });
          const calls = fakeBridge.calls.length;
          const animations = new Set(document.getAnimations());
          let timers = 0;
          const real = [window.setTimeout.bind(window), window.setInterval.bind(window)];
          window.setTimeout = (...a) => (timers++, real[0](...a));
          window.setInterval = (...a) => (timers++, real[1](...a));
          for (const v of list) fakeBridge.fire('price', v);
          window.setTimeout = real[0];
          window.setInterval = real[1];
          await new Promise((ok) => requestAnimationFrame(() => real[0](ok, 100)));
          observer.disconnect();
          return {
            changes,
            calls: fakeBridge.calls.slice(calls).map((c) => c.name),
            animations: document.getAnimations().filter((a) => !animations.has(a)).length,
            timers,
          };
        }, send);
      const rested = { changes: [], calls: [], animations: 0, timers: 0 };
      assert.deepEqual(await watch([structuredClone(view), structuredClone(view)]), rested);
      // The league is shown nowhere on the card.
      assert.deepEqual(await watch([viewWith(view, { league: 'Dawn' })]), rested);
      assert.deepEqual(await watch([viewWith(view, { league: 'Dawn', shown: 'rail' })]).then((r) => r.calls), [
        'price_fit',
      ]);
      await settled(page);
      assert.deepEqual(await watch([viewWith(view, { league: 'Standard', shown: 'rail' })]), rested);

      await page.evaluate(() => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
        document.dispatchEvent(new Event('visibilitychange'));
      });
      const changed = viewWith(view, {
        league: 'Dawn',
        active: 7,
        checks: [withState(RARE, 'limited', { until: Date.now() + 5000 })],
      });
      assert.deepEqual(await watch([changed]), rested);
      await page.evaluate(() => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => false });
        document.dispatchEvent(new Event('visibilitychange'));
      });
      await page.waitForFunction(() =>
        document.querySelector('#summary .line').textContent.startsWith('Searches again in'),
      );
      assert.deepEqual(page.problems, []);
      await page.close();
    }
  }));

// The window is taken away while its card leaves, or before the page hears
// that it hides: either way the card is closed before the window shows again,
// so that the next check does not begin with the last one's card.
test('a window gone while its card leaves closes the card at once', () =>
  withContext(run.browser, async (context) => {
    const setHidden = (page, on) =>
      page.evaluate((h) => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
        document.dispatchEvent(new Event('visibilitychange'));
      }, on);
    const state = (page) =>
      page.evaluate(() => ({
        open: document.getElementById('card').classList.contains('open'),
        tiles: document.getElementById('rail').childElementCount,
        moving: document.getAnimations().length,
      }));
    const pinned = viewWith(FOUND, { checks: [{ ...RARE, pinned: true }, other(8)] });
    const gone = viewWith(FOUND, { shown: 'hidden', active: null, checks: [] });
    for (const [what, first] of [
      [
        'hidden while leaving',
        async (page) => {
          await page.evaluate((v) => fakeBridge.fire('price', v), gone);
          await setHidden(page, true);
        },
      ],
      [
        'hidden before the view',
        async (page) => {
          await setHidden(page, true);
          await page.evaluate((v) => fakeBridge.fire('price', v), gone);
        },
      ],
    ]) {
      const page = await opened(context, pinned);
      assert.ok((await state(page)).tiles > 0, what);
      await first(page);
      assert.deepEqual(await state(page), { open: false, tiles: 0, moving: 0 }, what);
      // Shown again with a check: the card slides in afresh.
      await setHidden(page, false);
      await fire(page, FOUND);
      assert.equal((await state(page)).open, true, what);
      assert.equal(await text(page, '#names'), [RARE.title.name, RARE.title.base].join(''), what);
      assert.deepEqual(page.problems, [], what);
      await page.close();
    }
  }));

test('at start the page draws the answer of price_view unless a view came first, and a failing one leaves it as it is', () =>
  withContext(run.browser, async (context) => {
    const page = await openPrice(context, run.server, FOUND, { price_view: { error: 'Command price_view not found' } });
    await page.waitForTimeout(200);
    assert.equal(await page.evaluate(() => document.getElementById('card').classList.contains('open')), false);
    assert.deepEqual(page.problems, []);
    await fire(page, STACK);
    await page.waitForFunction(() => document.getElementById('card').classList.contains('open'));
    assert.equal(await text(page, '#names'), 'Divine Orb');
    assert.equal(
      await page.evaluate(() =>
        document.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true })),
      ),
      false,
    );
  }));

test('the page loads its style sheets and scripts in order, under the policy', () =>
  withContext(run.browser, async (context) => {
    const from = run.server.requests.length;
    const page = await opened(context, FOUND);
    const loaded = await page.evaluate(() => ({
      sheets: [...document.styleSheets].map((s) => s.href.replace(location.origin, '')),
      scripts: [...document.scripts].map((s) => s.getAttribute('src')),
    }));
    assert.deepEqual(loaded, {
      sheets: ['/base.css', '/trade.css', '/price.css'],
      scripts: ['js/lang.js', 'js/kit.js', 'js/trade.js', 'js/searches.js', ...PRICE_SCRIPTS],
    });
    // Fetched in parallel, so in no fixed order.
    const asked = run.server.requests.slice(from).filter((r) => /\.(css|js)$/.test(r));
    assert.deepEqual(
      asked.sort(),
      [
        '/base.css',
        '/js/kit.js',
        '/js/lang.js',
        ...PRICE_SCRIPTS.map((s) => '/' + s),
        '/js/searches.js',
        '/js/trade.js',
        '/price.css',
        '/trade.css',
      ].sort(),
    );
    assert.deepEqual(page.problems, []);
  }));

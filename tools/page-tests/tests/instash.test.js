// The overlay's stash panel against a stand-in backend: the chips that add
// and remove common mods, typing into the game on every whole change, the
// length limit, kept searches, saving, the keyboard hand-over and opening.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { suite, withContext } = require('../support');
const { overlayView, openOverlay, callsOf, landed } = require('../overlay-page');

const run = suite();

const COLD = '+#% to Cold Resistance';

function kept(id, name, rows) {
  return {
    id,
    name,
    any: false,
    rows: rows.map((text) => ({ text, not: false, min: null, max: null })),
    written: '"x"',
  };
}

async function opened(context, answers = {}) {
  const page = await openOverlay(context, run.server, overlayView({ stash: true }), {
    stash_text: { ok: '"life"' },
    ...answers,
  });
  await page.waitForFunction(() => document.body.classList.contains('stash'));
  await landed(page);
  return page;
}

const rowsOf = (search) => search.rows.map((r) => r.text);
const typed = async (page) => (await callsOf(page, 'stash_find')).map((c) => rowsOf(c.search));
const chip = (page, name) => page.locator('#stash .chips:not(.kept) .chip', { hasText: new RegExp('^' + name + '$') });
const said = (page) =>
  page.evaluate(() => [
    document.querySelector('#stash .said').textContent,
    document.querySelector('#stash .said').classList.contains('warn'),
  ]);

test('the "Life" chip adds and removes its row, typing the search each time', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context);
    const buttons = () => page.$$eval('#stash .bar-row button', (b) => b.map((x) => x.disabled));
    assert.deepEqual(await buttons(), [false, true, true, true], 'nothing to search, save or clear');
    await chip(page, 'Life').click();
    await landed(page);
    assert.deepEqual(await typed(page), [['+# to maximum Life']]);
    assert.equal(await chip(page, 'Life').getAttribute('aria-pressed'), 'true');
    assert.deepEqual(await buttons(), [false, false, false, false]);
    assert.deepEqual(await said(page), ['Open your stash first. Every change is typed into its search box.', false]);

    await chip(page, 'Life').click();
    await landed(page);
    assert.deepEqual(await typed(page), [['+# to maximum Life'], []], 'an empty search clears the game box');
    assert.equal(await chip(page, 'Life').getAttribute('aria-pressed'), 'false');
    assert.equal((await callsOf(page, 'stash_text')).length, 1, 'no text asked for an empty draft');
  }));

test('a numeric mod from the finder waits for Enter in its box', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, {
      price_stats: { ok: [{ id: 'explicit.x', text: '+# to maximum Life', kind: 'explicit' }] },
    });
    await page.click('#stash .bar-row button:has-text("Add a mod")');
    assert.equal(await page.getAttribute('#stash .bar-row button:has-text("Add a mod")', 'aria-expanded'), 'true');
    await page.keyboard.type('maximum life');
    await page.waitForSelector('#stash .hits [role="option"]');
    await page.keyboard.press('Enter');
    await landed(page);
    assert.deepEqual(await typed(page), [], 'waits for its number');
    await page.keyboard.type('70');
    await landed(page);
    assert.deepEqual(await typed(page), []);
    await page.keyboard.press('Enter');
    await landed(page);
    const finds = await callsOf(page, 'stash_find');
    assert.deepEqual(
      finds.map((c) => c.search.rows),
      [[{ text: '+# to maximum Life', not: false, min: 70, max: null }]],
    );
    assert.equal(await page.evaluate(() => document.activeElement.tagName), 'BODY', 'the box let go before typing');
  }));

test('Enter in the finder takes the hits of what is typed, not those still shown for a shorter text', () =>
  withContext(run.browser, async (context) => {
    const LIFE = { id: 'explicit.x', text: '+# to maximum Life', kind: 'explicit' };
    const page = await opened(context, { price_stats: { ok: [LIFE] } });
    await page.click('#stash .bar-row button:has-text("Add a mod")');
    const hits = () => page.$$eval('#stash .hits [role="option"] .cut', (o) => o.map((x) => x.textContent));
    await page.keyboard.type('m');
    await page.waitForFunction(() => document.querySelectorAll('#stash .hits [role="option"]').length === 3);
    assert.deepEqual(await hits(), ['Item Level: #', '+# to maximum Life', 'm'], 'a word of "Item" matches too');
    // The answer for the whole text is on its way while the old hits stand.
    await page.evaluate(() => (fakeBridge.answers.price_stats.held = true));
    await page.keyboard.type('aximum life');
    await page.keyboard.press('Enter');
    await landed(page);
    assert.equal(await page.$$eval('#stash .stash-row', (r) => r.length), 0, 'nothing added before the answer');
    await page.evaluate(() => fakeBridge.release('price_stats'));
    await page.waitForSelector('#stash .stash-row');
    assert.deepEqual(await page.$$eval('#stash .stash-row .cut', (r) => r.map((x) => x.textContent)), [
      'To maximum Life',
    ]);

    // Enter, then the box is left before the answer: nothing is added.
    await page.click('#stash .finder input[role="combobox"]');
    await page.keyboard.type('spirit');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.activeElement.tagName), 'BODY');
    await page.evaluate(() => fakeBridge.release('price_stats'));
    await landed(page);
    assert.equal(await page.$$eval('#stash .stash-row', (r) => r.length), 1);
  }));

test('a text over 250 characters is not typed', () =>
  withContext(run.browser, async (context) => {
    const cases = [
      // length, typed, message
      [251, false, ['251 characters. The game takes 250 at most, so use fewer mods.', true]],
      [250, true, ['Open your stash first. Every change is typed into its search box.', false]],
    ];
    for (const [length, types, message] of cases) {
      const page = await opened(context, { stash_text: { ok: 'x'.repeat(length) } });
      await chip(page, 'Unique').click();
      await landed(page);
      assert.equal((await typed(page)).length, types ? 1 : 0, String(length));
      assert.deepEqual(await said(page), message);
      await page.close();
    }
  }));

test('kept searches: using one types it, "Clear" un-presses it and types an empty search', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, {
      stash_view: { ok: { unread: false, all: [kept(4, 'Rings', [COLD, 'Corrupted']), kept(5, 'Boots', ['Spirit'])] } },
    });
    const keptChips = () =>
      page.$$eval('#stash .chips.kept .chip', (c) => c.map((x) => [x.textContent, x.getAttribute('aria-pressed')]));
    assert.deepEqual(await keptChips(), [
      ['Rings', 'false'],
      ['Boots', 'false'],
    ]);
    await page.click('#stash .chips.kept .chip:has-text("Rings")');
    await landed(page);
    assert.deepEqual(await typed(page), [[COLD, 'Corrupted']]);
    assert.deepEqual(await keptChips(), [
      ['Rings', 'true'],
      ['Boots', 'false'],
    ]);
    assert.equal(await chip(page, 'Corrupted').getAttribute('aria-pressed'), 'true');

    await page.click('#stash .bar-row button:has-text("Clear")');
    await landed(page);
    assert.deepEqual((await typed(page)).at(-1), []);
    assert.deepEqual(await keptChips(), [
      ['Rings', 'false'],
      ['Boots', 'false'],
    ]);
    assert.equal(await chip(page, 'Corrupted').getAttribute('aria-pressed'), 'false');
    assert.equal(await page.$$eval('#stash .stash-row', (r) => r.length), 0);

    // The kept list in memory is not changed by editing the copy.
    await page.click('#stash .chips.kept .chip:has-text("Rings")');
    await chip(page, 'Corrupted').click();
    await page.click('#stash .chips.kept .chip:has-text("Rings")');
    await page.click('#stash .chips.kept .chip:has-text("Rings")');
    await landed(page);
    assert.deepEqual((await typed(page)).at(-1), [COLD, 'Corrupted']);
  }));

test('"Save" keeps the search, named after its first row when it has no name', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, { stash_keep: { ok: 9 } });
    await chip(page, 'Cold resistance').click();
    await chip(page, 'Life').click();
    await page.evaluate(
      () =>
        (fakeBridge.answers.stash_view = {
          ok: { unread: false, all: [{ id: 9, name: 'To Cold Resistance', any: false, rows: [], written: '' }] },
        }),
    );
    await page.click('#stash .bar-row button:has-text("Save")');
    await landed(page);
    const [keep] = await callsOf(page, 'stash_keep');
    assert.equal(keep.id, null);
    assert.equal(keep.search.name, 'To Cold Resistance');
    assert.deepEqual(rowsOf(keep.search), [COLD, '+# to maximum Life']);
    assert.deepEqual(await said(page), ['Saved', false]);
    assert.equal(await page.getAttribute('#stash .chips.kept .chip', 'aria-pressed'), 'true');

    await page.evaluate(
      () => (fakeBridge.answers.stash_keep = { error: "Your saved searches can't be read. Restart the app." }),
    );
    await page.click('#stash .bar-row button:has-text("Save")');
    await landed(page);
    assert.equal((await callsOf(page, 'stash_keep')).at(-1).id, 9, 'the kept one again');
    assert.deepEqual(await said(page), ["Your saved searches can't be read. Restart the app.", true]);
  }));

test('a failed typing shows why, unless a newer change came meanwhile', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context, { stash_find: { error: 'Open the game first.' } });
    await chip(page, 'Spirit').click();
    await landed(page);
    assert.deepEqual(await said(page), ['Open the game first.', true]);
    await chip(page, 'Quality').click();
    await chip(page, 'Unique').click();
    await landed(page);
    assert.deepEqual(await said(page), ['Open the game first.', true]);
    assert.equal((await typed(page)).length, 3, 'each change tries again');
  }));

test('the keyboard is asked for while a box of the panel has the focus, and given back', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context);
    const asks = async () => (await callsOf(page, 'stash_typing')).map((c) => c.on);
    await page.click('#stash .bar-row button:has-text("Add a mod")');
    await landed(page);
    assert.deepEqual(await asks(), [true]);
    await page.keyboard.press('Escape');
    await landed(page);
    assert.deepEqual(await asks(), [true, false]);
    assert.equal(await page.evaluate(() => document.activeElement.tagName), 'BODY');

    await chip(page, 'Item level').click();
    await page.click('#stash .stash-row .least >> nth=0');
    await page.keyboard.press('Tab');
    await landed(page);
    assert.deepEqual(await asks(), [true, false, true], 'from min to max is no change');
    await page.evaluate(() => dispatchEvent(new Event('blur')));
    await landed(page);
    assert.deepEqual(await asks(), [true, false, true, false]);
  }));

test('opening the panel loads the kept searches once; closing leaves its box', () =>
  withContext(run.browser, async (context) => {
    const page = await opened(context);
    const view = overlayView({ stash: true });
    for (const v of [view, { ...view, editing: true }]) await page.evaluate((x) => fakeBridge.fire('overlay', x), v);
    await landed(page);
    assert.equal((await callsOf(page, 'stash_view')).length, 1);

    await page.click('#stash .bar-row button:has-text("Add a mod")');
    await page.evaluate((x) => fakeBridge.fire('overlay', x), { ...view, stash: false });
    await landed(page);
    assert.deepEqual(
      await page.evaluate(() => [
        document.body.classList.contains('stash'),
        document.getElementById('stash').inert,
        document.activeElement.tagName,
      ]),
      [false, true, 'BODY'],
    );
    await page.evaluate((x) => fakeBridge.fire('overlay', x), view);
    await landed(page);
    assert.equal((await callsOf(page, 'stash_view')).length, 2, 'opened again');
    await page.click('#stash [aria-label="Close"]');
    await landed(page);
    assert.equal((await callsOf(page, 'stash_close')).length, 1);
  }));

// Tooltips: who asks for one, the wait, placement and hiding.
'use strict';

const { test, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startServer, launch, openPage } = require('../support');

let server;
let browser;
let context;
let page;
before(async () => {
  server = await startServer();
  browser = await launch();
  context = await browser.newContext({ locale: 'en-GB', viewport: { width: 1000, height: 600 } });
  page = await openPage(context, server, '/static.html', { clock: true });
});
after(async () => {
  await context?.close();
  await browser?.close();
  await server?.close();
});
beforeEach(async () => {
  // Start each case from a hidden tooltip, the pointer over nothing.
  await page.mouse.move(5, 590);
  await page.keyboard.press('Escape');
  await page.clock.runFor(1000);
});

const tipState = () =>
  page.evaluate(() => {
    const tip = $('tip');
    const r = tip.getBoundingClientRect();
    return {
      on: tip.classList.contains('on'),
      text: tip.textContent,
      described: [...document.querySelectorAll('[aria-describedby]')].map(
        (e) => e.id + '>' + e.getAttribute('aria-describedby'),
      ),
      left: r.left,
      right: r.right,
      top: r.top,
      bottom: r.bottom,
      width: r.width,
      height: r.height,
    };
  });
const box = (id) => page.evaluate((i) => $(i).getBoundingClientRect().toJSON(), id);

test('one tooltip element with its role', async () => {
  const r = await page.evaluate(() =>
    [...document.querySelectorAll('#tip')].map((t) => [t.getAttribute('role'), t.parentNode === document.body]),
  );
  assert.deepEqual(r, [['tooltip', true]]);
});

test('hovering a child of a "data-tip" element shows its text after 350 ms, below it', async () => {
  await page.hover('#tipped-inner');
  assert.equal((await tipState()).on, false);
  await page.clock.runFor(349);
  assert.equal((await tipState()).on, false);
  await page.clock.runFor(1);
  const s = await tipState();
  assert.equal(s.on, true);
  assert.equal(s.text, 'A longer help text');
  assert.deepEqual(s.described, ['tipped>tip']);
  const owner = await box('tipped');
  assert.ok(Math.abs(s.top - (owner.bottom + 8)) < 0.5, `top ${s.top}`);
  assert.ok(Math.abs(s.left + s.width / 2 - (owner.left + owner.width / 2)) < 0.5, 'centred on the owner');
});

test('asking again for the owner does not restart the wait', async () => {
  await page.hover('#tipped-inner');
  await page.clock.runFor(200);
  // The owner's own padding, outside its child.
  await page.hover('#tipped', { position: { x: 2, y: 2 } });
  await page.clock.runFor(150);
  assert.equal((await tipState()).on, true);
});

test('a pointer over anything else hides it and cancels a pending show', async () => {
  await page.hover('#tipped-inner');
  await page.clock.runFor(400);
  assert.equal((await tipState()).on, true);
  await page.hover('#plain');
  let s = await tipState();
  assert.equal(s.on, false);
  assert.deepEqual(s.described, []);

  await page.hover('#tipped-inner');
  await page.clock.runFor(200);
  await page.hover('#plain');
  await page.clock.runFor(1000);
  s = await tipState();
  assert.equal(s.on, false);
  assert.deepEqual(s.described, []);
});

test('a cut text that fits gets no tooltip, one that is cut shows its own text', async () => {
  await page.hover('#fits');
  await page.clock.runFor(1000);
  let s = await tipState();
  assert.equal(s.on, false);
  assert.deepEqual(s.described, []);

  await page.hover('#long');
  await page.clock.runFor(350);
  s = await tipState();
  assert.equal(s.on, true);
  assert.equal(s.text, 'a text far too long to fit into its narrow box');
  assert.deepEqual(s.described, ['long>tip']);
});

test('near the bottom of the window it opens above its owner', async () => {
  await page.hover('#low');
  await page.clock.runFor(350);
  const s = await tipState();
  const owner = await box('low');
  assert.equal(s.on, true);
  assert.ok(Math.abs(s.bottom - (owner.top - 8)) < 0.5, `bottom ${s.bottom}, owner top ${owner.top}`);
});

test('above a tall owner it stays 4 px below the window top', async () => {
  await page.hover('#tall');
  await page.clock.runFor(350);
  const s = await tipState();
  assert.equal(s.on, true);
  assert.ok(Math.abs(s.top - 4) < 0.5, `top ${s.top}`);
});

test('it stays 8 px inside the page and inside the card', async () => {
  await page.hover('#edge');
  await page.clock.runFor(350);
  let s = await tipState();
  assert.equal(s.on, true);
  assert.ok(Math.abs(s.left - 8) < 0.5, `left ${s.left}`);

  await page.hover('#in-card');
  await page.clock.runFor(350);
  s = await tipState();
  const card = await box('card');
  assert.equal(s.text, 'Help in the card');
  assert.ok(Math.abs(s.right - (card.right - 8)) < 0.5, `right ${s.right}, card right ${card.right}`);
  assert.ok(s.left >= card.left + 8);
});

test('a press, Escape and the pointer leaving the page hide it', async () => {
  const show = async () => {
    await page.mouse.move(5, 590);
    await page.hover('#tipped-inner');
    await page.clock.runFor(350);
    assert.equal((await tipState()).on, true);
  };
  await show();
  await page.mouse.down();
  await page.mouse.up();
  let s = await tipState();
  assert.equal(s.on, false);
  assert.deepEqual(s.described, []);

  await show();
  await page.keyboard.press('Escape');
  assert.equal((await tipState()).on, false);

  await show();
  await page.mouse.move(-20, -20);
  s = await tipState();
  assert.equal(s.on, false);
  assert.deepEqual(s.described, []);

  // A press during the wait cancels the show.
  await page.mouse.move(5, 590);
  await page.hover('#tipped-inner');
  await page.clock.runFor(100);
  await page.mouse.down();
  await page.mouse.up();
  await page.clock.runFor(1000);
  assert.equal((await tipState()).on, false);
});

test('keyboard focus asks for it, focus by the pointer does not', async () => {
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'labelled');
  await page.clock.runFor(350);
  let s = await tipState();
  assert.equal(s.on, true);
  assert.equal(s.text, 'Close');
  assert.deepEqual(s.described, ['labelled>tip']);

  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('Escape');
  await page.click('#labelled');
  await page.clock.runFor(1000);
  s = await tipState();
  assert.equal(await page.evaluate(() => document.activeElement.id), 'labelled');
  assert.equal(s.on, false);
  assert.deepEqual(page.problems, []);
});

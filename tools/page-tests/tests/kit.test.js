// Element building, numbers, motion and level-bar input of kit.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startServer, launch, openPage } = require('../support');

let server;
let browser;
let context;
let page;
let still;
before(async () => {
  server = await startServer();
  browser = await launch();
  context = await browser.newContext({ locale: 'en-GB' });
  page = await openPage(context, server, '/static.html', { reducedMotion: 'no-preference' });
  still = await openPage(context, server, '/static.html', { reducedMotion: 'reduce' });
});
after(async () => {
  await context?.close();
  await browser?.close();
  await server?.close();
});

test('$ finds an element by id', async () => {
  assert.deepEqual(await page.evaluate(() => [$('mixed').textContent, $('nothing-here')]), ['Close now', null]);
});

test('el sets attributes, listeners and children', async () => {
  const r = await page.evaluate(() => {
    const clicks = [];
    const inner = el('i', null, 'inner');
    const node = el(
      'button',
      {
        class: 'a b',
        onclick: (e) => clicks.push(e.type),
        onpointerenter: () => clicks.push('enter'),
        disabled: true,
        hidden: false,
        title: null,
        'data-x': undefined,
        'aria-label': 'Label',
        'data-n': 0,
        'data-empty': '',
      },
      'one',
      ['two', null, inner, false, 3],
      undefined,
      false,
      null,
      0,
    );
    node.disabled = false;
    document.body.append(node);
    node.click();
    node.remove();
    return {
      tag: node.tagName,
      className: node.className,
      attrs: [...node.attributes].map((a) => [a.name, a.value]).filter(([n]) => n !== 'class'),
      kids: [...node.childNodes].map((n) => (n.nodeType === 3 ? 'text:' + n.nodeValue : n.tagName)),
      innerKept: node.contains(inner),
      clicks,
    };
  });
  assert.equal(r.tag, 'BUTTON');
  assert.equal(r.className, 'a b');
  assert.deepEqual(r.attrs.sort(), [
    ['aria-label', 'Label'],
    ['data-empty', ''],
    ['data-n', '0'],
  ]);
  assert.deepEqual(r.kids, ['text:one', 'text:two', 'I', 'text:3', 'text:0']);
  assert.ok(r.innerKept);
  assert.deepEqual(r.clicks, ['click']);
});

test('el without attributes or children', async () => {
  const r = await page.evaluate(() => {
    const a = el('div');
    const b = el('span', {}, 'x');
    return [a.outerHTML, b.outerHTML];
  });
  assert.deepEqual(r, ['<div></div>', '<span>x</span>']);
});

test('el with true sets the empty value', async () => {
  assert.equal(
    await page.evaluate(() => el('input', { disabled: true, readonly: true }).outerHTML),
    '<input disabled="" readonly="">',
  );
});

test('clamp and pct', async () => {
  const r = await page.evaluate(() => ({
    clamp: [
      [5, 0, 10],
      [-1, 0, 10],
      [11, 0, 10],
      [0.5, 0.05, 0.95],
      [0.99, 0.05, 0.95],
    ].map(([v, lo, hi]) => clamp(v, lo, hi)),
    pct: [null, undefined, 0, 0.5, 0.123, 0.125, 1, 1.5, -0.2].map(pct),
  }));
  assert.deepEqual(r.clamp, [5, 0, 10, 0.5, 0.95]);
  assert.deepEqual(r.pct, ['-', '-', '0%', '50%', '12%', '13%', '100%', '150%', '-20%']);
});

const animation = () => {
  const node = $('mixed');
  const done = animate(node, { transform: 'translateX(0px)', opacity: 0 }, { transform: 'translateX(40px)' }, 400);
  const [a] = node.getAnimations();
  const frames = a.effect.getKeyframes().map(({ offset, easing, composite, computedOffset, ...f }) => f);
  const timing = a.effect.getTiming();
  a.cancel();
  return done.then((v) => ({
    frames,
    duration: timing.duration,
    easing: timing.easing,
    fill: timing.fill,
    settled: v === undefined,
    left: node.getAnimations().length,
  }));
};

test('animate plays both frames with the easing and is not kept', async () => {
  const r = await page.evaluate(animation);
  assert.deepEqual(r.frames, [{ transform: 'translateX(0px)', opacity: '0' }, { transform: 'translateX(40px)' }]);
  assert.equal(r.duration, 400);
  assert.equal(r.easing, 'cubic-bezier(0.2, 0.7, 0.2, 1)');
  assert.ok(r.fill === 'none' || r.fill === 'auto');
  assert.ok(r.settled, 'a cancelled animation settles without rejecting');
  assert.equal(r.left, 0);
});

test('animate under reduced motion only fades', async () => {
  const r = await still.evaluate(animation);
  assert.deepEqual(r.frames, [{ opacity: '0' }, { opacity: '1' }]);
  assert.equal(r.duration, 400);
  assert.ok(r.settled);
});

test('animate settles when the animation ends', async () => {
  const r = await page.evaluate(async () => {
    const node = $('mixed');
    const t = performance.now();
    const v = await animate(node, { opacity: 0.2 }, { opacity: 0.8 }, 60);
    return {
      v,
      waited: performance.now() - t >= 50,
      left: node.getAnimations().length,
      opacity: getComputedStyle(node).opacity,
    };
  });
  assert.deepEqual(r, { v: undefined, waited: true, left: 0, opacity: '1' });
});

const swap = () => {
  const node = el('span', { style: 'display: inline-block' }, 'Start');
  const hidden = el('span', { style: 'display: none' }, 'Start');
  document.body.append(node, hidden);
  const before = node.getBoundingClientRect().width;
  swapText(node, 'Stop  F5 and more');
  const [a] = node.getAnimations();
  const frames = a ? a.effect.getKeyframes().map((f) => ({ width: f.width, opacity: f.opacity })) : null;
  const duration = a ? a.effect.getTiming().duration : null;
  node.getAnimations().forEach((x) => x.finish());
  const after = node.getBoundingClientRect().width;
  swapText(node, 'Stop  F5 and more');
  const again = node.getAnimations().length;
  swapText(hidden, 'Stop');
  const result = {
    text: node.textContent,
    before,
    after,
    frames,
    duration,
    again,
    hidden: [hidden.textContent, hidden.getAnimations().length],
  };
  node.remove();
  hidden.remove();
  return result;
};

test('swapText animates the width and fades in', async () => {
  const r = await page.evaluate(swap);
  assert.equal(r.text, 'Stop  F5 and more');
  assert.ok(r.after > r.before);
  const px = (w) => Number(/^([\d.]+)px$/.exec(w)[1]);
  assert.ok(Math.abs(px(r.frames[0].width) - r.before) < 0.01, r.frames[0].width);
  assert.ok(Math.abs(px(r.frames[1].width) - r.after) < 0.01, r.frames[1].width);
  assert.deepEqual(
    r.frames.map((f) => f.opacity),
    ['0.4', '1'],
  );
  assert.equal(r.duration, 180);
  assert.equal(r.again, 0, 'an unchanged text does nothing');
  assert.deepEqual(r.hidden, ['Stop', 0], 'a node without width only gets the text');
});

test('swapText under reduced motion only fades', async () => {
  const r = await still.evaluate(swap);
  assert.equal(r.text, 'Stop  F5 and more');
  assert.deepEqual(r.frames, [
    { width: undefined, opacity: '0.4' },
    { width: undefined, opacity: '1' },
  ]);
});

test('dragLevel follows the captured pointer and ends once', async () => {
  await page.bringToFront();
  await page.evaluate(() => {
    const bar = el('div', {
      id: 'bar',
      style: 'position: absolute; left: 100px; top: 500px; width: 200px; height: 20px',
    });
    document.body.append(bar);
    window.seen = { moves: [], done: 0, prevented: [] };
    // Presses on the first 20 px are not on the bar.
    const at = (e) => {
      const r = bar.getBoundingClientRect();
      const x = e.clientX - r.left;
      return x < 20 && e.type === 'pointerdown' ? null : x < 0 ? null : x / r.width;
    };
    dragLevel(
      bar,
      at,
      (v) => seen.moves.push(v),
      () => seen.done++,
    );
    document.addEventListener('pointerdown', (e) => seen.prevented.push(e.defaultPrevented));
  });
  const seen = () => page.evaluate(() => JSON.parse(JSON.stringify(seen)));

  // Not on the bar: ignored.
  await page.mouse.move(110, 510);
  await page.mouse.down();
  await page.mouse.move(150, 510);
  await page.mouse.up();
  assert.deepEqual(await seen(), { moves: [], done: 0, prevented: [false] });

  // Secondary button: ignored.
  await page.mouse.move(200, 510);
  await page.mouse.down({ button: 'right' });
  await page.mouse.up({ button: 'right' });
  assert.deepEqual((await seen()).moves, []);

  await page.mouse.move(200, 510);
  await page.mouse.down();
  assert.deepEqual((await seen()).moves, [0.5]);
  await page.mouse.move(250, 510);
  // Captured: moves outside the bar still count, null values do not.
  await page.mouse.move(350, 700);
  await page.mouse.move(50, 510);
  await page.mouse.up();
  let s = await seen();
  assert.deepEqual(s.moves, [0.5, 0.75, 1.25]);
  assert.equal(s.done, 1);
  assert.equal(s.prevented.at(-1), true);

  // After the capture ended the listeners are gone.
  await page.mouse.move(220, 510);
  await page.mouse.move(240, 510);
  s = await seen();
  assert.deepEqual(s.moves, [0.5, 0.75, 1.25]);
  assert.equal(s.done, 1);
  await page.evaluate(() => $('bar').remove());
});

test('dragLevel without an on-done function', async () => {
  await page.evaluate(() => {
    const bar = el('div', {
      id: 'bar2',
      style: 'position: absolute; left: 100px; top: 540px; width: 100px; height: 20px',
    });
    document.body.append(bar);
    window.moves2 = [];
    dragLevel(
      bar,
      (e) => e.clientX - bar.getBoundingClientRect().left,
      (v) => moves2.push(v),
    );
  });
  await page.mouse.move(150, 550);
  await page.mouse.down();
  await page.mouse.up();
  assert.deepEqual(await page.evaluate(() => moves2), [50]);
  assert.deepEqual(page.problems, []);
  await page.evaluate(() => $('bar2').remove());
});

test('keyLevel steps, jumps, bounds and clamps', async () => {
  await page.evaluate(() => {
    const handle = el('div', { id: 'handle', tabindex: '0' }, 'handle');
    document.body.append(handle);
    window.level = { value: 0.5, sets: [] };
    keyLevel(
      handle,
      () => level.value,
      (v) => {
        level.value = v;
        level.sets.push(v);
      },
      0.05,
      0.95,
      0.01,
    );
    const big = el('div', { id: 'big-handle', tabindex: '0' }, 'big');
    document.body.append(big);
    window.bigLevel = { value: 50 };
    keyLevel(
      big,
      () => bigLevel.value,
      (v) => (bigLevel.value = v),
      0,
      100,
      1,
      25,
    );
    window.prevented = [];
    document.addEventListener('keydown', (e) => prevented.push(e.defaultPrevented));
  });
  await page.focus('#handle');
  const cases = [
    // [start, key, expected]
    [0.5, 'ArrowUp', 0.51],
    [0.5, 'ArrowRight', 0.51],
    [0.5, 'ArrowDown', 0.49],
    [0.5, 'ArrowLeft', 0.49],
    [0.5, 'PageUp', 0.6],
    [0.5, 'PageDown', 0.4],
    [0.5, 'Home', 0.05],
    [0.5, 'End', 0.95],
    [0.9, 'PageUp', 0.95],
    [0.06, 'ArrowDown', 0.05],
    [0.1, 'PageDown', 0.05],
  ];
  for (const [start, key, expected] of cases) {
    await page.evaluate((v) => (level.value = v), start);
    await page.keyboard.press(key);
    const v = await page.evaluate(() => level.value);
    assert.ok(Math.abs(v - expected) < 1e-9, `${start} ${key}: ${v}`);
    assert.equal(await page.evaluate(() => prevented.at(-1)), true, key);
  }
  const setsBefore = await page.evaluate(() => level.sets.length);
  for (const key of ['a', 'Enter', 'Tab']) {
    await page.focus('#handle');
    await page.keyboard.press(key);
    assert.equal(await page.evaluate(() => prevented.at(-1)), false, key);
  }
  assert.equal(await page.evaluate(() => level.sets.length), setsBefore, 'other keys leave the level alone');

  await page.focus('#big-handle');
  await page.keyboard.press('PageUp');
  assert.equal(await page.evaluate(() => bigLevel.value), 75);
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.evaluate(() => bigLevel.value), 74);
  await page.keyboard.press('PageUp');
  assert.equal(await page.evaluate(() => bigLevel.value), 99);
  await page.keyboard.press('PageUp');
  assert.equal(await page.evaluate(() => bigLevel.value), 100);
  await page.evaluate(() => ['handle', 'big-handle'].forEach((id) => $(id).remove()));
});

// The welcome guide: three first steps; picking one goes to its tab and
// points at the control to use.
'use strict';

const Guide = (() => {
  // The open hint, the control it points at and the observer that keeps it
  // beside that control; all null while no hint is open.
  let hint = null;
  let control = null;
  let watcher = null;

  const CHOICES = [
    {
      picture: 'img/ring.svg',
      title: 'Check prices',
      text: 'See what an item is worth while you play.',
      tag: () => (App.cfg ? App.cfg.price.shortcut : ''),
      view: 'live',
      control: () => document.querySelector('#live .price-row'),
      hintTitle: 'Try it in the game',
      hintText: () =>
        tr('Point at an item and press {0}. Its price shows up next to it.', App.cfg ? App.cfg.price.shortcut : ''),
    },
    {
      picture: 'img/orb.svg',
      title: 'Watch my life',
      text: 'Hear a sound before life or mana runs out.',
      tag: () => tr('Pick a sound'),
      view: 'live',
      control: () => document.querySelector('#levels .panel'),
      hintTitle: 'What should happen?',
      hintText: () =>
        tr('Pick a sound, a key press or both. In the game, drag the line on the picture to choose when.'),
    },
    {
      picture: 'img/scales.svg',
      title: 'Search the market',
      text: 'Find your next upgrade by its mods.',
      tag: () => tr('Open Market'),
      view: 'market',
      control: () => document.querySelector('#market .wanted'),
      hintTitle: 'Find your next upgrade',
      hintText: () => tr('Type an item or add the mods you want here, then press Search.'),
    },
  ];
  const HINT_GAP = 22;

  const arch = (cls) =>
    `<path class="${cls}" d="M4 448V138C4 64 64 4 138 4S272 64 272 138V448Z" vector-effect="non-scaling-stroke"/>`;
  const frame = () => {
    const box = el('span', { class: 'arch', 'aria-hidden': 'true' });
    box.innerHTML = `<svg viewBox="0 0 276 452" preserveAspectRatio="none">${arch('outer')}<path class="inner" d="M16 436V140C16 73 71 16 138 16S260 73 260 140V436Z" vector-effect="non-scaling-stroke"/></svg>`;
    return box;
  };
  const tags = [];
  const cards = CHOICES.map((c, i) => {
    const tag = el('span', { class: 'way' });
    tags.push(tag);
    return el(
      'button',
      { class: 'first', type: 'button', onclick: () => start(i) },
      frame(),
      el('img', { src: c.picture, alt: '' }),
      el('span', { class: 'title' }, tr(c.title)),
      el('span', { class: 'text' }, tr(c.text)),
      tag,
    );
  });
  const skip = el('button', { class: 'skip', type: 'button' }, tr('Skip, I know my way around'));
  const dialog = el(
    'dialog',
    { id: 'hello', 'aria-labelledby': 'hello-title' },
    el('h2', { id: 'hello-title' }, tr('What do you want first?')),
    el('p', { class: 'line' }, tr('You can use all three. Pick one and the app shows you how.')),
    el('div', { id: 'firsts' }, cards),
    skip,
  );
  skip.addEventListener('click', () => dialog.close());
  dialog.addEventListener('close', () => {
    if (App.cfg && !App.cfg.welcomed) {
      App.cfg.welcomed = true;
      invoke('welcomed').catch((e) => console.warn('welcomed', e));
    }
  });
  document.body.append(dialog);

  function open() {
    CHOICES.forEach((c, i) => (tags[i].textContent = c.tag()));
    if (!dialog.open) dialog.showModal();
  }

  async function start(i) {
    const c = CHOICES[i];
    dialog.close();
    await Main.go(c.view);
    if (Main.wanted() === c.view && App.view === c.view) pointAt(c.control(), tr(c.hintTitle), c.hintText());
  }

  function visible(node) {
    return node.isConnected && node.getClientRects().length > 0 && !node.closest('[hidden]');
  }

  function place() {
    if (!hint || !control) return;
    if (!visible(control)) {
      done();
      return;
    }
    const r = control.getBoundingClientRect();
    const box = hint.getBoundingClientRect();
    const sx = scrollX;
    const sy = scrollY;
    const pageWidth = document.documentElement.clientWidth;
    let left;
    let top;
    hint.classList.remove('above', 'beside');
    if (r.height > innerHeight / 2) {
      left = r.right + HINT_GAP + sx;
      top = r.top + HINT_GAP + sy;
      hint.classList.add('beside');
    } else {
      const area = document.querySelector('main');
      const bottom = area ? area.getBoundingClientRect().bottom : innerHeight;
      const above = r.bottom + HINT_GAP + box.height > bottom && r.top + sy > 64;
      left = clamp(r.left + sx, 16, Math.max(16, pageWidth - box.width - 16));
      top = above ? r.top + sy - HINT_GAP - box.height : r.bottom + sy + HINT_GAP;
      if (above) hint.classList.add('above');
    }
    hint.style.left = left + 'px';
    hint.style.top = top + 'px';
  }

  function pointAt(target, title, text) {
    done();
    if (!target) return;
    control = target;
    const id = 'hint-title';
    const gotIt = el('button', { class: 'btn small gold', type: 'button' }, tr('Got it'));
    hint = el(
      'div',
      { class: 'hint', role: 'dialog', 'aria-labelledby': id },
      el('h3', { id }, title),
      el('p', {}, text),
      gotIt,
    );
    gotIt.addEventListener('click', leave);
    document.body.append(hint);
    control.classList.add('pointed');
    place();
    watcher = new ResizeObserver(place);
    watcher.observe(document.body);
    watcher.observe(control);
    hint.scrollIntoView({ block: 'nearest' });
    control.scrollIntoView({ block: 'nearest' });
    animate(hint, { opacity: 0, transform: 'translateY(10px)' }, { opacity: 1, transform: 'none' }, 220);
    gotIt.focus({ preventScroll: true });
  }

  function leave() {
    if (!hint) return;
    const inside = hint.contains(document.activeElement);
    const target = control;
    done();
    if (inside && target) {
      const next = target.querySelector('button, input, select') || target;
      next.focus({ preventScroll: true });
    }
  }

  function done() {
    if (watcher) watcher.disconnect();
    watcher = null;
    if (control) control.classList.remove('pointed');
    control = null;
    if (!hint) return;
    const old = hint;
    hint = null;
    old.inert = true;
    animate(old, { opacity: 1, transform: 'none' }, { opacity: 0, transform: 'translateY(6px)' }, 140).then(() =>
      old.remove(),
    );
  }

  addEventListener('keydown', (e) => {
    if (e.key === 'Escape' && hint) leave();
  });

  return { open, done, pointAt };
})();

// Page toolkit: the bridge to the program, element building, motion,
// level-bar input and tooltips. Loaded second on every page, after lang.
'use strict';

const Kit = (() => {
  translatePage();

  // The program injects its bridge object into every page before the page's
  // scripts; it is looked up once, here.
  const [invoke, listen] = (() => {
    const bridge = typeof window.__BRINDLET__ === 'object' ? window.__BRINDLET__ : null;
    if (!bridge) {
      // A page opened outside the program.
      return [
        async () => {
          throw new Error(tr('Brindlet is not running.'));
        },
        async () => {},
      ];
    }
    return [
      async (name, args) => (args === undefined ? bridge.core.invoke(name) : bridge.core.invoke(name, args)),
      async (name, handler) => bridge.event.listen(name, handler),
    ];
  })();

  const EASE = 'cubic-bezier(.2,.7,.2,1)';
  const stillness = matchMedia('(prefers-reduced-motion: reduce)');

  function $(id) {
    return document.getElementById(id);
  }

  function el(tag, attrs, ...children) {
    const node = document.createElement(tag);
    for (const [name, value] of Object.entries(attrs || {})) {
      if (name.startsWith('on')) node.addEventListener(name.slice(2), value);
      else if (name === 'class') node.className = value;
      else if (value !== undefined && value !== null && value !== false) {
        node.setAttribute(name, value === true ? '' : value);
      }
    }
    for (const child of children.flat()) {
      if (child === undefined || child === null || child === false) continue;
      node.append(child);
    }
    return node;
  }

  function clamp(v, lo, hi) {
    return Math.min(hi, Math.max(lo, v));
  }

  function pct(v) {
    return v === undefined || v === null ? '-' : Math.round(v * 100) + '%';
  }

  function animate(node, from, to, ms) {
    let frames = [from, to];
    if (stillness.matches) {
      frames = frames.map((f) => ({ opacity: f.opacity === undefined ? 1 : f.opacity }));
    }
    const run = node.animate(frames, { duration: ms, easing: EASE });
    return run.finished.then(
      () => {},
      () => {},
    );
  }

  function swapText(node, text) {
    text = String(text);
    if (node.textContent === text) return;
    const before = node.getBoundingClientRect().width;
    node.textContent = text;
    const after = node.getBoundingClientRect().width;
    if (before > 0 && after > 0) {
      animate(node, { width: before + 'px', opacity: 0.4 }, { width: after + 'px', opacity: 1 }, 180);
    }
  }

  // Writes that leave an equal value alone: WebKit restyles, lays out and
  // repaints after a write of the same value too, and an SVG element lays out
  // its whole picture again.
  function setText(node, text) {
    text = String(text);
    if (node.textContent !== text) node.textContent = text;
  }

  function setAttr(node, name, value) {
    value = String(value);
    if (node.getAttribute(name) !== value) node.setAttribute(name, value);
  }

  function setShown(node, shown) {
    if (node.hidden === shown) node.hidden = !shown;
  }

  function setInert(node, inert) {
    if (node.inert !== inert) node.inert = inert;
  }

  // Pointer input of a level bar: at turns a pointer event into a value, or
  // null when the press is not on the bar.
  function dragLevel(node, at, move, done) {
    node.addEventListener('pointerdown', (e) => {
      if (e.button !== 0) return;
      const v = at(e);
      if (v === null || v === undefined) return;
      e.preventDefault();
      node.setPointerCapture(e.pointerId);
      const moved = (m) => {
        const w = at(m);
        if (w !== null && w !== undefined) move(w);
      };
      const ended = () => {
        node.removeEventListener('pointermove', moved);
        node.removeEventListener('lostpointercapture', ended);
        if (done) done();
      };
      node.addEventListener('pointermove', moved);
      node.addEventListener('lostpointercapture', ended);
      move(v);
    });
  }

  // Key input of a level bar.
  function keyLevel(node, get, set, min, max, step, big) {
    const jump = big === undefined || big === null ? step * 10 : big;
    node.addEventListener('keydown', (e) => {
      let v = get();
      switch (e.key) {
        case 'ArrowUp':
        case 'ArrowRight':
          v += step;
          break;
        case 'ArrowDown':
        case 'ArrowLeft':
          v -= step;
          break;
        case 'PageUp':
          v += jump;
          break;
        case 'PageDown':
          v -= jump;
          break;
        case 'Home':
          v = min;
          break;
        case 'End':
          v = max;
          break;
        default:
          return;
      }
      e.preventDefault();
      set(clamp(v, min, max));
    });
  }

  // Tooltips: one element for the whole page, shown for elements with a
  // "data-tip" or with text cut by an ellipsis (class "cut").
  (() => {
    const tip = el('div', { id: 'tip', role: 'tooltip' });
    let tipOwner = null;
    let tipTimer = 0;

    function hideTip() {
      clearTimeout(tipTimer);
      tipTimer = 0;
      tip.classList.remove('on');
      if (tipOwner) tipOwner.removeAttribute('aria-describedby');
      tipOwner = null;
    }

    function placeTip(owner) {
      const card = $('card');
      const r = owner.getBoundingClientRect();
      const box = (card && card.contains(owner) ? card : document.documentElement).getBoundingClientRect();
      const w = tip.offsetWidth;
      const h = tip.offsetHeight;
      let y = r.bottom + 8;
      if (y + h > Math.max(box.bottom, innerHeight)) y = r.top - 8 - h;
      y = Math.max(y, 4);
      let x = r.left + r.width / 2 - w / 2;
      x = Math.max(box.left + 8, Math.min(x, box.right - 8 - w));
      tip.style.left = x + 'px';
      tip.style.top = y + 'px';
    }

    function askTip(owner) {
      if (owner === tipOwner) return;
      hideTip();
      // A cut text that fits shows whole already.
      if (owner.classList.contains('cut') && owner.scrollWidth <= owner.clientWidth) return;
      tipOwner = owner;
      tipTimer = setTimeout(() => {
        tipTimer = 0;
        tip.textContent = owner.hasAttribute('data-tip') ? owner.getAttribute('data-tip') : owner.textContent;
        owner.setAttribute('aria-describedby', 'tip');
        placeTip(owner);
        tip.classList.add('on');
      }, 350);
    }

    function tipOwnerOf(node) {
      return node instanceof Element ? node.closest('[data-tip], .cut') : null;
    }

    document.addEventListener('pointerover', (e) => {
      const owner = tipOwnerOf(e.target);
      if (owner) askTip(owner);
      else hideTip();
    });
    document.addEventListener('focusin', (e) => {
      const owner = tipOwnerOf(e.target);
      if (owner && e.target.matches(':focus-visible')) askTip(owner);
      else hideTip();
    });
    document.addEventListener('pointerdown', hideTip, true);
    document.addEventListener('pointerout', (e) => {
      if (!e.relatedTarget) hideTip();
    });
    document.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') hideTip();
    });

    if (document.body) document.body.append(tip);
    else addEventListener('DOMContentLoaded', () => document.body.append(tip));
  })();

  return {
    invoke,
    listen,
    EASE,
    stillness,
    $,
    el,
    clamp,
    pct,
    animate,
    swapText,
    setText,
    setAttr,
    setShown,
    setInert,
    dragLevel,
    keyLevel,
  };
})();

const {
  invoke,
  listen,
  EASE,
  stillness,
  $,
  el,
  clamp,
  pct,
  animate,
  swapText,
  setText,
  setAttr,
  setShown,
  setInert,
  dragLevel,
  keyLevel,
} = Kit;

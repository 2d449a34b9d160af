// The wanted mods of a market search, shared by the Market tab and the
// Builds tab's market finder: limit boxes, the editable rows of stats, and
// the picker of every mod the trade site knows.
'use strict';

const Mods = (() => {
  const ORDER = Object.keys(KINDS);
  const TAGS = Object.fromEntries(Object.entries(KINDS).filter(([kind]) => kind !== 'pseudo' && kind !== 'explicit'));
  const CHEVRON = 'M6 8l4 4 4-4';
  // Rows put into the picker's list at a time, and how near its end a
  // scroll draws the next ones.
  const BATCH = 60;
  const NEAR_END = 400;
  const PAGE = 8;
  const RETRY_MS = 1500;
  // The shapes "+#% to Fire Resistance" and "# increased Life": a number
  // first, then words.
  const SHORTENS = /^[+-]?#%? (?:to )?([^#]+)$/;

  // The picker's list, loaded once for the page: entries of market_mods
  // with `low` and `order` added, or null before the first answer.
  let known = null;
  let knownIds = '';
  let lists = 0;

  const isSet = (v) => v !== null && v !== undefined;

  function short(text) {
    const t = String(text);
    const m = SHORTENS.exec(t);
    return m ? m[1] : t;
  }

  function limits(name, get, set) {
    return ['min', 'max'].map((end) => {
      const box = el('input', {
        type: 'text',
        inputmode: 'decimal',
        maxlength: 7,
        placeholder: end === 'min' ? tr('min') : tr('max'),
        'aria-label': end === 'min' ? tr('{0}, lowest', name) : tr('{0}, highest', name),
      });
      box.show = () => {
        if (document.activeElement === box) return;
        const v = get()[end];
        const text = isSet(v) ? number(v) : '';
        if (box.value !== text) box.value = text;
      };
      box.addEventListener('input', () => {
        const typed = box.value.trim().replace(',', '.');
        if (typed === '') {
          set({ [end]: null });
          return;
        }
        const v = Number(typed);
        if (Number.isFinite(v)) set({ [end]: v });
      });
      box.addEventListener('focus', () => box.select());
      // What was typed shows in its normal form once the box is left.
      box.addEventListener('blur', () => setTimeout(box.show, 0));
      box.show();
      return box;
    });
  }

  function shift(strip, change) {
    const moving = () => [...strip.querySelectorAll('.filter, .chip, .add')];
    const places = new Map(moving().map((node) => [node, node.getBoundingClientRect()]));
    const height = strip.getBoundingClientRect().height;
    for (const node of [strip, ...places.keys()]) {
      for (const run of node.getAnimations()) if (run.id === 'shift') run.cancel();
    }
    change();
    if (stillness.matches) return;
    for (const [node, was] of places) {
      if (!node.isConnected) continue;
      const now = node.getBoundingClientRect();
      const dx = was.left - now.left;
      const dy = was.top - now.top;
      if (Math.abs(dx) < 0.5 && Math.abs(dy) < 0.5) continue;
      node.animate([{ transform: `translate(${dx}px, ${dy}px)` }, { transform: 'none' }], {
        duration: 200,
        easing: EASE,
        id: 'shift',
      });
    }
    const after = strip.getBoundingClientRect().height;
    if (Math.abs(after - height) >= 0.5) {
      strip.animate([{ height: height + 'px' }, { height: after + 'px' }], {
        duration: 200,
        easing: EASE,
        id: 'shift',
      });
    }
  }

  // The picker's form of an answer: known kinds only, in kind order (the
  // answer's order within a kind).
  function learn(answer) {
    const kept = [];
    for (const entry of answer) {
      if (!entry || typeof entry !== 'object' || typeof entry.id !== 'string') continue;
      const order = ORDER.indexOf(entry.kind);
      if (order < 0) continue;
      const text = String(entry.text);
      kept.push({
        id: entry.id,
        also: Array.isArray(entry.also) ? entry.also : [],
        text,
        kind: entry.kind,
        low: text.toLowerCase(),
        order,
      });
    }
    return kept.sort((a, b) => a.order - b.order);
  }

  function list(stats, changed) {
    const prefix = 'mods-' + ++lists;
    const mods = el('div', { class: 'mods' });
    const add = el(
      'button',
      { type: 'button', class: 'add', 'aria-haspopup': 'dialog', 'aria-expanded': 'false' },
      el('span', {}, tr('Add a mod')),
      icon(CHEVRON),
    );
    const adder = el('div', { class: 'adder' }, add);
    let rows = [];

    const strip = () => {
      const parent = mods.parentElement;
      return parent !== null && /flex/.test(getComputedStyle(parent).display);
    };
    const around = () => mods.parentElement || mods;

    function makeRow(stat) {
      const mark = el('span', { class: 'mark', 'aria-hidden': 'true' });
      const tag = TAGS[stat.kind] ? el('span', { class: 'tag' }, tr(TAGS[stat.kind])) : null;
      const use = el(
        'button',
        { type: 'button', class: 'use' },
        mark,
        el('span', { class: 'text' }, short(stat.text)),
        tag,
      );
      const row = { stat, leaving: false };
      const boxes = String(stat.text).includes('#')
        ? limits(
            capital(short(stat.text)),
            () => stat,
            (part) => {
              Object.assign(stat, part);
              stat.enabled = true;
              draw();
              changed();
            },
          )
        : [];
      let remove;
      if (stat.fixed) {
        remove = el('span', { class: 'remove' });
      } else {
        remove = el(
          'button',
          { type: 'button', class: 'icon remove', 'data-tip': tr('Remove'), 'aria-label': tr('Remove {0}', stat.text) },
          icon(CROSS),
        );
        remove.addEventListener('click', () => {
          const all = stats();
          const at = all.indexOf(stat);
          if (at >= 0) all.splice(at, 1);
          foldOut(row);
          changed();
          add.focus();
        });
      }
      const node = el(
        'div',
        { class: 'filter' },
        use,
        boxes.length ? el('div', { class: 'limits' }, boxes) : null,
        remove,
      );
      function draw() {
        const on = Boolean(stat.enabled);
        node.classList.toggle('off', !on);
        mark.classList.toggle('on', on);
        setAttr(use, 'aria-pressed', on);
        for (const box of boxes) box.show();
      }
      use.addEventListener('click', () => {
        stat.enabled = !stat.enabled;
        draw();
        changed();
      });
      draw();
      row.node = node;
      row.draw = draw;
      row.focus = () => (boxes.length ? boxes[0] : use).focus();
      return row;
    }

    function foldIn(node) {
      if (strip()) {
        animate(node, { opacity: 0 }, { opacity: 1 }, 200);
        return;
      }
      const full = node.offsetHeight;
      node.style.overflow = 'hidden';
      animate(node, { height: '0px', opacity: 0 }, { height: full + 'px', opacity: 1 }, 200).then(() => {
        node.style.overflow = '';
      });
    }

    function foldOut(row) {
      if (row.leaving) return;
      row.leaving = true;
      const node = row.node;
      node.inert = true;
      const gone = () => {
        rows = rows.filter((r) => r !== row);
        node.remove();
      };
      if (strip()) {
        animate(node, { opacity: 1 }, { opacity: 0 }, 120).then(() => {
          node.style.opacity = '0';
          if (node.parentElement) shift(around(), gone);
          else gone();
        });
        return;
      }
      node.style.overflow = 'hidden';
      animate(node, { height: node.offsetHeight + 'px', opacity: 1 }, { height: '0px', opacity: 0 }, 200).then(gone);
    }

    function show() {
      const all = stats();
      if (all.length === 0) {
        rows.forEach(foldOut);
        return;
      }
      for (const row of rows) row.node.remove();
      rows = all.map(makeRow);
      mods.replaceChildren(...rows.map((r) => r.node));
      for (const row of rows) animate(row.node, { opacity: 0 }, { opacity: 1 }, 200);
    }

    function addMod(entry) {
      const all = stats();
      const fresh = () => ({
        id: entry.id,
        also: [...entry.also],
        text: entry.text,
        kind: entry.kind,
        min: null,
        max: null,
        enabled: true,
      });
      const found = rows.find((r) => !r.leaving && r.stat.id === entry.id);
      if (found && found.stat.text !== entry.text) {
        const stat = fresh();
        const at = all.indexOf(found.stat);
        if (at >= 0) all[at] = stat;
        else all.push(stat);
        const row = makeRow(stat);
        shift(around(), () => {
          found.node.replaceWith(row.node);
          rows[rows.indexOf(found)] = row;
        });
        animate(row.node, { opacity: 0 }, { opacity: 1 }, 200);
        row.focus();
        changed();
        return;
      }
      if (found) {
        if (!found.stat.enabled) {
          found.stat.enabled = true;
          found.draw();
          changed();
        }
        found.focus();
        return;
      }
      const stat = fresh();
      all.push(stat);
      const row = makeRow(stat);
      rows.push(row);
      if (strip()) shift(around(), () => mods.append(row.node));
      else mods.append(row.node);
      foldIn(row.node);
      row.focus();
      changed();
    }

    // --- The picker ---

    const box = el('input', {
      type: 'text',
      class: 'find',
      maxlength: 60,
      placeholder: tr('Find a mod, like total life'),
      'aria-label': tr('Find a mod'),
      role: 'combobox',
      'aria-autocomplete': 'list',
      'aria-expanded': 'true',
      'aria-controls': prefix + '-hits',
    });
    const kinds = ['all', ...ORDER];
    const counts = new Map();
    const kindButtons = kinds.map((kind, i) => {
      const count = el('span', { class: 'count' });
      counts.set(kind, count);
      const button = el(
        'button',
        { type: 'button', 'aria-pressed': 'false' },
        el('span', {}, kind === 'all' ? tr('All') : tr(KINDS[kind])),
        count,
      );
      button.addEventListener('click', () => pickKind(i));
      return button;
    });
    const side = el(
      'div',
      { class: 'kinds', role: 'group', 'aria-label': tr('Kind of mod') },
      el('span', { class: 'marker', 'aria-hidden': 'true' }),
      kindButtons,
    );
    const hitList = el('div', { class: 'hits', id: prefix + '-hits', role: 'listbox', 'aria-label': tr('Mods') });
    const pop = el(
      'div',
      { class: 'mod-pick', popover: 'auto', role: 'dialog', 'aria-label': tr('Add a mod') },
      box,
      side,
      hitList,
    );
    add.popoverTargetElement = pop;

    let picked = 0;
    let hits = [];
    let drawn = 0;
    let marked = -1;
    let loads = 0;
    const counting = new Intl.NumberFormat(LOCALE);
    const isOpen = () => pop.matches(':popover-open');

    function fill() {
      const words = box.value.toLowerCase().split(/\s+/).filter(Boolean);
      const entries = known || [];
      const found = words.length ? entries.filter((e) => words.every((w) => e.low.includes(w))) : entries;
      const per = new Array(ORDER.length).fill(0);
      for (const e of found) per[e.order]++;
      kinds.forEach((kind, i) => {
        const n = i === 0 ? found.length : per[i - 1];
        setText(counts.get(kind), known ? counting.format(n) : '');
        kindButtons[i].classList.toggle('none', Boolean(known) && n === 0);
        setAttr(kindButtons[i], 'aria-pressed', i === picked);
      });
      side.style.setProperty('--i', picked);
      hits = picked === 0 ? found : found.filter((e) => e.order === picked - 1);
      if (words.length) hits = hits.slice().sort((a, b) => a.order - b.order || a.text.length - b.text.length);
      hitList.scrollTop = 0;
      drawn = 0;
      marked = -1;
      if (hits.length === 0) {
        hitList.replaceChildren(
          el(
            'p',
            { class: 'none muted' },
            known ? tr('No mod like that') : tr('Loading the mods. This needs the internet.'),
          ),
        );
        box.removeAttribute('aria-activedescendant');
        return;
      }
      hitList.replaceChildren();
      drawMore();
      markHit(0);
    }

    function drawMore() {
      const upTo = Math.min(hits.length, drawn + BATCH);
      const nodes = [];
      for (let i = drawn; i < upTo; i++) {
        const entry = hits[i];
        if (picked === 0 && (i === 0 || hits[i - 1].kind !== entry.kind))
          nodes.push(el('h4', { role: 'presentation' }, tr(KINDS[entry.kind])));
        const row = el(
          'div',
          { class: 'hit', role: 'option', id: prefix + '-hit-' + i, 'aria-selected': 'false' },
          entry.text,
        );
        row.addEventListener('pointerdown', (e) => e.preventDefault());
        row.addEventListener('pointermove', () => marked !== i && markHit(i, false));
        row.addEventListener('click', () => choose(entry));
        nodes.push(row);
      }
      drawn = upTo;
      hitList.append(...nodes);
    }

    const hitNode = (i) => document.getElementById(prefix + '-hit-' + i);

    function markHit(i, scroll = true) {
      if (hits.length === 0) return;
      i = clamp(i, 0, hits.length - 1);
      while (i >= drawn) drawMore();
      const old = marked >= 0 ? hitNode(marked) : null;
      if (old) setAttr(old, 'aria-selected', false);
      marked = i;
      const node = hitNode(i);
      setAttr(node, 'aria-selected', true);
      setAttr(box, 'aria-activedescendant', node.id);
      if (!scroll) return;
      if (i === 0) hitList.scrollTop = 0;
      else node.scrollIntoView({ block: 'nearest' });
    }

    function choose(entry) {
      pop.hidePopover();
      addMod(entry);
    }

    function pickKind(i) {
      const down = i > picked;
      picked = i;
      fill();
      box.focus();
      animate(
        hitList,
        { transform: `translateY(${down ? 10 : -10}px)`, opacity: 0 },
        { transform: 'none', opacity: 1 },
        180,
      );
    }

    async function load() {
      const turn = ++loads;
      let answer = null;
      try {
        answer = await invoke('market_mods');
      } catch (_) {
        answer = null;
      }
      if (turn !== loads || !isOpen()) return;
      if (!Array.isArray(answer)) {
        // The backend has asked the trade site for its list; ask again
        // while the player waits for it.
        if (known) return;
        setTimeout(() => {
          if (turn === loads && isOpen()) load();
        }, RETRY_MS);
        return;
      }
      const ids = answer.map((e) => (e && e.id) || '').join(',');
      if (known && ids === knownIds) return;
      known = learn(answer);
      knownIds = ids;
      fill();
    }

    function place() {
      const b = add.getBoundingClientRect();
      const width = Math.min(640, innerWidth - 32);
      const below = innerHeight - b.bottom - 12;
      const height = Math.min(540, below >= 340 ? below : innerHeight - 16);
      pop.style.width = width + 'px';
      pop.style.height = height + 'px';
      pop.style.left = clamp(b.left, 16, innerWidth - width - 16) + 'px';
      pop.style.top = clamp(b.bottom + 4, 8, innerHeight - height - 8) + 'px';
    }

    pop.addEventListener('beforetoggle', (e) => {
      if (e.newState !== 'open') return;
      place();
      box.value = '';
      picked = 0;
      fill();
    });
    pop.addEventListener('toggle', (e) => {
      const open = e.newState === 'open';
      setAttr(add, 'aria-expanded', open);
      if (!open) return;
      box.focus();
      load();
    });
    box.addEventListener('input', fill);
    box.addEventListener('keydown', (e) => {
      const step = { ArrowDown: 1, ArrowUp: -1, PageDown: PAGE, PageUp: -PAGE }[e.key];
      if (step !== undefined) {
        e.preventDefault();
        markHit(marked + step);
      } else if (e.key === 'Enter') {
        e.preventDefault();
        if (hits[marked]) choose(hits[marked]);
      }
    });
    hitList.addEventListener('scroll', () => {
      if (drawn < hits.length && hitList.scrollTop + hitList.clientHeight >= hitList.scrollHeight - NEAR_END)
        drawMore();
    });
    return { mods, adder, pop, show };
  }

  // A picker placed for the old window size would stand in the wrong place.
  addEventListener('resize', () => {
    for (const pop of document.querySelectorAll('.mod-pick:popover-open')) pop.hidePopover();
  });

  return { limits, list, shift, short, TAGS };
})();

// "Add a filter": the finder that looks up a mod by the words typed, among
// the item's mod pool and then the trade site's stats, and adds its rows.
'use strict';

const PriceFinder = (() => {
  // The card's element.
  const card = $('card');
  // Redraws the hits of the open finder, or null.
  let listAgain = null;
  // Held while a finder gives way to the rows it added.
  let swapping = false;
  // Counts the finder's searches: an answer to an older one is dropped.
  let finderTurn = 0;

  // The plus on the "Add a filter" button.
  const PLUS = 'M10 4v12M4 10h12';

  // The hits of the finder for the typed text: the pool's mods that fit,
  // then the trade site's stats that they do not cover.
  function finderHits(check, text, answered) {
    const search = PriceState.edits.get(check.id);
    const words = text.toLowerCase().split(/\s+/).filter(Boolean);
    const pool = PriceFilters.pools.get(check.id);
    const mods = pool && pool.state === 'ready' && Array.isArray(pool.mods) ? pool.mods : [];
    const on = (stat) => search.stats.some((f) => f.enabled && f.ids.some((id) => stat.ids.includes(id)));
    const fits = mods.filter((mod) => {
      const within = (mod.name + ' ' + mod.stats.map((s) => s.text).join(' ')).toLowerCase();
      return words.every((w) => within.includes(w)) && !mod.stats.every(on);
    });
    const taken = new Set(fits.flatMap((m) => m.stats.flatMap((s) => s.ids)));
    const hit = (mod) => ({ name: mod.name, best: mod.best, kind: 'explicit', stats: mod.stats });
    const others = (answered || [])
      .filter((s) => s && typeof s.id === 'string' && !taken.has(s.id))
      .map((s) => ({
        name: s.text,
        kind: s.kind,
        stats: [{ ids: [s.id, ...(Array.isArray(s.also) ? s.also : [])], text: s.text, lower: false }],
      }));
    return {
      words,
      titled: Array.isArray(pool && pool.mods),
      groups: [
        ['Prefixes', fits.filter((m) => m.affix === 'prefix').map(hit)],
        ['Suffixes', fits.filter((m) => m.affix === 'suffix').map(hit)],
        ['Other filters', others],
      ].filter(([, hits]) => hits.length),
    };
  }

  // "Add a filter": the button, and the finder that takes its place.
  function adder(check, stats) {
    const holder = el('div', { class: 'adder' });
    const button = el('button', { type: 'button', class: 'more' }, icon(PLUS), tr('Add a filter'));
    holder.append(button);
    button.addEventListener('click', () => openFinder(check, stats, holder, button));
    return holder;
  }

  function openFinder(check, stats, holder, button) {
    const box = el('input', {
      type: 'text',
      class: 'find',
      maxlength: 60,
      placeholder: tr('Type a mod, like attack speed'),
      'aria-label': tr('Add a filter'),
      role: 'combobox',
      'aria-expanded': 'true',
    });
    const note = el('p', { class: 'note' });
    const list = el('div', { class: 'hits', role: 'listbox' });
    const finder = el('div', { class: 'finder' }, box, note, list);
    let answer = null;
    let hits = [];
    let chosen = 0;
    let open = true;

    const select = (i) => {
      chosen = i;
      list.querySelectorAll('.hit').forEach((h, k) => setAttr(h, 'aria-selected', k === i));
      // Only the list scrolls: the card around it stays where it is.
      const node = list.querySelectorAll('.hit')[i];
      if (!node) return;
      const top = node.offsetTop;
      if (top < list.scrollTop) list.scrollTop = top;
      else if (top + node.offsetHeight > list.scrollTop + list.clientHeight)
        list.scrollTop = top + node.offsetHeight - list.clientHeight;
    };
    const drawNote = () => {
      const pool = PriceFilters.pools.get(check.id);
      const state = pool ? pool.state : null;
      note.className = 'note';
      if (state === 'failed') {
        const again = el('button', { type: 'button', class: 'btn' }, tr('Try again'));
        again.addEventListener('pointerdown', (e) => e.preventDefault());
        again.addEventListener('click', () => {
          PriceFilters.pools.set(check.id, { state: 'loading' });
          invoke('price_mods_again').catch(() => {});
          drawNote();
        });
        note.classList.add('warn');
        note.replaceChildren(el('span', {}, tr("Can't load this item's mods, so all mods are shown.")), again);
      } else if (state === 'loading') {
        note.classList.add('muted');
        note.replaceChildren(tr("Loading this item's mods"));
      } else {
        note.replaceChildren();
      }
      setShown(note, state === 'failed' || state === 'loading');
    };
    const drawHits = () => {
      drawNote();
      const made = finderHits(check, box.value, answer);
      hits = made.groups.flatMap(([, h]) => h);
      const nodes = [];
      let at = 0;
      for (const [name, group] of made.groups) {
        if (made.titled) {
          nodes.push(el('h4', {}, el('span', {}, tr(name)), group[0].best ? el('span', {}, tr('Best roll')) : null));
        }
        for (const h of group) {
          const i = at++;
          let aside = null;
          if (h.best !== undefined) aside = el('span', { class: 'best' }, String(h.best));
          else if (KINDS[h.kind]) aside = el('span', { class: 'kind' }, tr(KINDS[h.kind]));
          const node = el(
            'div',
            { class: 'hit', role: 'option', 'aria-selected': 'false' },
            el('span', { class: 'name' }, String(h.name)),
            aside,
          );
          node.addEventListener('pointerdown', (e) => e.preventDefault());
          node.addEventListener('pointermove', () => chosen !== i && select(i));
          node.addEventListener('click', () => choose(h));
          nodes.push(node);
        }
      }
      if (made.words.length && hits.length === 0)
        nodes.push(el('p', { class: 'none muted' }, tr('No filter like that')));
      list.replaceChildren(...nodes);
      setShown(list, nodes.length > 0);
      select(0);
    };
    const again = () => {
      const before = card.offsetHeight;
      drawHits();
      PriceCard.resize(before);
    };

    const close = () => {
      if (!open) return;
      open = false;
      if (listAgain === again) listAgain = null;
      PriceCard.reveal([button], () => finder.replaceWith(button));
    };

    const choose = (h) => {
      const search = PriceState.edits.get(check.id);
      let switched = false;
      const added = [];
      for (const stat of h.stats) {
        const existing = search.stats.find((f) => f.ids.some((id) => stat.ids.includes(id)));
        if (existing) {
          existing.enabled = true;
          switched = true;
          continue;
        }
        search.stats.push({
          ids: [...stat.ids],
          text: stat.text,
          kind: h.kind,
          tier: null,
          value: null,
          range: null,
          min: null,
          max: null,
          enabled: true,
          minor: false,
          lower: Boolean(stat.lower),
        });
        added.push(search.stats.length - 1);
      }
      swapping = true;
      open = false;
      if (listAgain === again) listAgain = null;
      if (switched) {
        const before = card.offsetHeight;
        PriceFilters.build(check);
        PriceCard.resize(before);
      } else {
        const first = PriceFilters.rows.length;
        const grown = added.map((i) => PriceFilters.addRow(check, { filter: search.stats[i], index: i }, i));
        PriceCard.reveal([...grown, button], () => {
          stats.append(...grown);
          finder.replaceWith(button);
        }).then(() => {
          if (PriceFilters.rows[first] && PriceFilters.rows[first].node.isConnected)
            PriceFilters.bringIntoView(PriceFilters.rows[first].node);
        });
        if (PriceFilters.rows[first]) PriceFilters.rows[first].focus();
      }
      setTimeout(() => {
        swapping = false;
        PriceTyping.settle();
      }, 0);
    };

    box.addEventListener('input', async () => {
      const turn = ++finderTurn;
      let answered = null;
      if (box.value.trim() !== '') {
        try {
          answered = await invoke('price_stats', { text: box.value });
        } catch (_) {
          answered = null;
        }
      }
      if (turn !== finderTurn || !open) return;
      answer = Array.isArray(answered) ? answered : null;
      const before = card.offsetHeight;
      drawHits();
      PriceCard.resize(before);
      PriceFilters.bringIntoView(finder);
    });
    box.addEventListener('keydown', (e) => {
      if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
        e.preventDefault();
        if (hits.length) select((chosen + (e.key === 'ArrowDown' ? 1 : hits.length - 1)) % hits.length);
      } else if (e.key === 'Enter') {
        e.preventDefault();
        if (hits[chosen]) choose(hits[chosen]);
      } else if (e.key === 'Escape') {
        box.blur();
      }
    });
    box.addEventListener('blur', () =>
      setTimeout(() => {
        if (open && document.activeElement !== box && finder.isConnected) close();
      }, 0),
    );

    listAgain = again;
    drawHits();
    PriceCard.reveal([finder], () => button.replaceWith(finder)).then(() => {
      if (open) PriceFilters.bringIntoView(finder);
    });
    box.focus();
  }

  // The open finder goes with the rows, and its pending search with it.
  function drop() {
    listAgain = null;
    finderTurn++;
  }

  // The open finder's hits are drawn again, as the pool they come from changed.
  function redraw() {
    if (listAgain) listAgain();
  }

  return {
    get swapping() {
      return swapping;
    },
    adder,
    drop,
    redraw,
  };
})();

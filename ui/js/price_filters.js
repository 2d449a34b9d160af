// The filters of the card: the choice of base or category, the rows of the
// facts, the corrupted flag and the stats with their limits, the chips and
// folded mods that add rows, and the mod pool of each check.
'use strict';

const PriceFilters = (() => {
  // The card's element.
  const card = $('card');
  // The groups of rows the player opened, by check id.
  const opened = new Map();
  // The mod pool of each check, by check id; the finder may mark one loading.
  const pools = new Map();
  // Counts price_mods calls per check: only the newest answer is kept.
  const poolTurns = new Map();
  // The filter rows of the card, and the check they were built for.
  let rows = [];
  let rowsFor = null;

  // Fact values shown with a percent sign.
  const PERCENT = new Set(['crit', 'quality', 'block']);

  const neg = (v) => (PriceRolls.isNumber(v) ? -v : null);

  function groupsOf(id) {
    if (!opened.has(id)) opened.set(id, new Set());
    return opened.get(id);
  }

  // The rows go, and with them the finder and its pending search.
  function dropRows() {
    rows = [];
    rowsFor = null;
    PriceFinder.drop();
  }

  // Puts `node` in sight inside the filters area: its top at the area's top
  // when it is taller than the area.
  function bringIntoView(node) {
    const area = $('filters');
    const box = area.getBoundingClientRect();
    const at = node.getBoundingClientRect();
    const behavior = stillness.matches ? 'auto' : 'smooth';
    if (at.height > box.height || at.top < box.top) {
      area.scrollTo({ top: area.scrollTop + at.top - box.top, behavior });
    } else if (at.bottom > box.bottom) {
      area.scrollTo({ top: area.scrollTop + at.bottom - box.bottom, behavior });
    }
  }

  function buildFilters(check) {
    const area = $('filters');
    dropRows();
    rowsFor = check.id;
    PriceState.touched = true;
    const search = PriceState.edits.get(check.id);
    if (!search) {
      area.replaceChildren();
      return;
    }
    const groups = groupsOf(check.id);
    const parts = [];
    if (search.category) parts.push(either(search));

    const facts = el('div', { class: 'facts' });
    const chips = el('div', { class: 'chips' });
    const entries = (search.facts || []).map((fact) => ({ id: fact.id, filter: fact }));
    if (search.corrupted) entries.push({ id: 'corrupted', filter: search.corrupted });
    entries.forEach((entry, place) => {
      if (entry.filter.enabled || groups.has(entry.id)) {
        facts.append(addRow(check, entry, place));
        return;
      }
      const chip = el(
        'button',
        { type: 'button', class: 'chip' },
        el('span', { class: 'mark', 'aria-hidden': 'true' }),
        el(
          'span',
          {},
          entry.id === 'corrupted' ? tr(entry.filter.value ? 'Corrupted' : 'Not corrupted') : factText(entry.filter),
        ),
      );
      chip.addEventListener('click', () => {
        groups.add(entry.id);
        entry.filter.enabled = true;
        const row = addRow(check, entry, place);
        const after = [...facts.children].find((r) => Number(r.dataset.place) > place) || null;
        PriceCard.reveal([row], () => {
          facts.insertBefore(row, after);
          chip.remove();
        });
      });
      chips.append(chip);
    });
    parts.push(facts, chips);

    const stats = el('div', { class: 'stats' });
    const under = [];
    const folded = [];
    const waystone = Array.isArray(check.waystone);
    (search.stats || []).forEach((stat, i) => {
      const aside = stat.minor || waystone;
      if (aside && !stat.enabled && !groups.has('minor')) folded.push(i);
      else if (aside) under.push(i);
      else stats.append(addRow(check, { filter: stat, index: i }, i));
    });
    for (const i of under) stats.append(addRow(check, { filter: search.stats[i], index: i }, i));
    parts.push(stats);
    if (folded.length) {
      const text = waystone
        ? tr('Search with its {0} mods', folded.length)
        : folded.length === 1
          ? tr('Show 1 mod already counted above')
          : tr('Show {0} mods already counted above', folded.length);
      const more = el('button', { type: 'button', class: 'more quiet' }, text);
      more.addEventListener('click', () => {
        groups.add('minor');
        const grown = folded.map((i) => addRow(check, { filter: search.stats[i], index: i }, i));
        PriceCard.reveal(grown, () => {
          stats.append(...grown);
          more.remove();
        });
      });
      parts.push(more);
    }
    const unmatched = (search.unmatched || []).filter((line) => typeof line === 'string');
    if (unmatched.length)
      parts.push(el('p', { class: 'unmatched' }, tr('Not on the trade site: {0}', unmatched.join(', '))));
    parts.push(PriceFinder.adder(check, stats));
    area.replaceChildren(...parts);
  }

  // Builds the row of a fact, the corrupted flag or a stat filter and keeps
  // it in `rows`.
  function addRow(check, entry, place) {
    const row = filterRow(check, entry);
    row.node.dataset.place = place;
    rows.push(row);
    return row.node;
  }

  function factText(fact) {
    return tr(String(fact.text)) + ' ' + number(fact.value) + (PERCENT.has(fact.id) ? '%' : '');
  }

  function either(search) {
    const category = search.category;
    const halves = [
      el('button', { type: 'button' }, tr('Any {0}', tr(String(category.name)))),
      el('button', { type: 'button' }, String(search.base || '')),
    ];
    const box = el('div', { class: 'either' }, ...halves);
    const mark = () => {
      box.classList.toggle('second', !category.any);
      halves.forEach((b, i) => setAttr(b, 'aria-pressed', (i === 0) === Boolean(category.any)));
    };
    halves.forEach((b, i) =>
      b.addEventListener('click', () => {
        category.any = i === 0;
        mark();
      }),
    );
    mark();
    return el(
      'div',
      { class: 'choice', role: 'group', 'aria-label': tr('Search for') },
      el('span', { class: 'muted' }, tr('Search for')),
      box,
    );
  }

  function filterRow(check, entry) {
    const filter = entry.filter;
    const stat = entry.index !== undefined;
    const corrupted = entry.id === 'corrupted';
    const text = stat
      ? el('span', { class: 'text mod' }, String(filter.text))
      : el('span', { class: 'text' }, corrupted ? tr('Corrupted') : factText(filter));
    const tag = stat ? statTag(filter) : filter.scaled ? el('span', { class: 'tag' }, tr('at 20% quality')) : null;
    const mark = el('span', { class: 'mark', 'aria-hidden': 'true' });
    const toggle = el('button', { type: 'button', class: 'toggle' }, mark, text, tag);
    const node = el('div', { class: 'filter' }, toggle);
    const parts = [];
    let control = null;
    if (corrupted) {
      control = el('button', { type: 'button', class: 'btn flag', 'aria-label': tr('Corrupted or not') });
      control.addEventListener('click', () => {
        filter.value = !filter.value;
        filter.enabled = true;
        refresh();
      });
      node.append(el('div', { class: 'limits' }, control));
    } else if (PriceRolls.isNumber(filter.value) || String(filter.text).includes('#')) {
      const boxes = [limitBox(filter, 'min', () => refresh()), limitBox(filter, 'max', () => refresh())];
      parts.push(...boxes);
      node.append(el('div', { class: 'limits' }, ...boxes.map((b) => b.node)));
    }
    const track = stat && parts.length ? PriceRolls.line(check, entry, () => refresh()) : null;
    if (track) node.append(track.node);
    toggle.addEventListener('click', () => {
      filter.enabled = !filter.enabled;
      refresh();
    });
    function refresh() {
      const on = Boolean(filter.enabled);
      node.classList.toggle('off', !on);
      setAttr(toggle, 'aria-pressed', on);
      mark.classList.toggle('on', on);
      if (control) setText(control, filter.value ? tr('Yes') : tr('No'));
      for (const box of parts) box.draw();
      if (track) track.draw();
    }
    refresh();
    const focus = () => (parts.length ? parts[0].node : control || toggle).focus();
    return { node, refresh, focus };
  }

  function statTag(filter) {
    if (PriceRolls.isNumber(filter.tier))
      return el('span', { class: filter.tier === 1 ? 'tag top' : 'tag' }, 'T' + filter.tier);
    if (filter.kind === 'pseudo' || filter.kind === 'explicit' || !KINDS[filter.kind]) return null;
    return el('span', { class: 'tag' }, tr(KINDS[filter.kind]));
  }

  // The box of one limit; `end` is "min" or "max" as the player reads it. A
  // lower filter keeps its limits sign-turned, so its "min" box is its max.
  function limitBox(filter, end, changed) {
    const key = filter.lower ? (end === 'min' ? 'max' : 'min') : end;
    const shown = () => (filter.lower ? neg(filter[key]) : filter[key]);
    const box = el('input', {
      type: 'text',
      inputmode: 'decimal',
      maxlength: 7,
      placeholder: tr(end),
      'aria-label': end === 'min' ? tr('Lowest') : tr('Highest'),
    });
    const draw = () => {
      if (document.activeElement === box) return;
      const v = shown();
      const text = PriceRolls.isNumber(v) ? number(v) : '';
      if (box.value !== text) box.value = text;
    };
    box.addEventListener('input', () => {
      const typed = box.value.trim().replace(',', '.');
      let v = null;
      if (typed !== '') {
        v = Number(typed);
        if (!Number.isFinite(v)) return;
      }
      filter[key] = filter.lower ? neg(v) : v;
      filter.enabled = true;
      changed();
    });
    box.addEventListener('focus', () => box.select());
    box.addEventListener('blur', () => setTimeout(draw, 0));
    box.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') {
        PricePage.searchAgain();
        box.blur();
      } else if (e.key === 'Escape') {
        box.blur();
      }
    });
    return { node: box, draw };
  }

  // Asks for the mod pool of a check, unless a settled one is kept; `again`
  // asks whatever is kept.
  async function loadPool(id, again) {
    const kept = pools.get(id);
    if (!again && kept && kept.state !== 'loading' && kept.state !== 'failed') return;
    const turn = (poolTurns.get(id) || 0) + 1;
    poolTurns.set(id, turn);
    let answer = null;
    try {
      answer = await invoke('price_mods', { id });
    } catch (_) {
      answer = null;
    }
    if (
      poolTurns.get(id) !== turn ||
      !PriceState.byId(id) ||
      !answer ||
      typeof answer !== 'object' ||
      typeof answer.state !== 'string'
    )
      return;
    pools.set(id, answer);
    // A hidden window draws the rows when it shows again.
    if (id !== PriceState.shownId || rowsFor !== id || document.hidden) return;
    const refresh = () => rows.forEach((r) => r.refresh());
    if (card.classList.contains('open')) PriceCard.reveal([], refresh);
    else refresh();
    PriceFinder.redraw();
  }

  // The filters of `check`: built anew for a fresh card or another check,
  // else each row redraws what changed.
  function draw(check, fresh) {
    if (fresh) $('filters').scrollTop = 0;
    if (fresh || rowsFor !== check.id) buildFilters(check);
    else rows.forEach((r) => r.refresh());
  }

  // Drops what is kept of the checks not in `ids`.
  function forget(ids) {
    for (const memory of [opened, pools, poolTurns]) {
      for (const id of [...memory.keys()]) if (!ids.has(id)) memory.delete(id);
    }
  }

  return {
    get rows() {
      return rows;
    },
    pools,
    draw,
    build: buildFilters,
    drop: dropRows,
    addRow,
    bringIntoView,
    loadPool,
    forget,
  };
})();

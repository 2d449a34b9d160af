// The sellers of a result: the table of listings with its value columns and
// sorts, or the offers of a stack with the currencies they are paid with.
'use strict';

const PriceSellers = (() => {
  // The card's element.
  const card = $('card');
  // Per-check memory, by check id: the sort of its table, and the currency
  // its stack is shown in.
  const sorts = new Map();
  const paid = new Map();
  // The sellers table's cells by listing id, for the slide of a sort.
  let lines = new Map();

  // The most rows of sellers a table shows, and the most value columns.
  const ROWS = 6;
  const COLUMNS = 3;

  // Value columns for the totals of a search: head text and tooltip.
  const TOTALS = {
    dps: ['DPS', 'Damage per second'],
    pdps: ['pDPS', 'Physical damage per second'],
    edps: ['eDPS', 'Elemental damage per second'],
    resistance: ['Res', 'Total resistance, with chaos'],
    life: ['Life', 'Total life, with 2 for each Strength'],
    es: ['ES', 'Energy shield'],
    mana: ['Mana', 'Total mana, with 2 for each Intelligence'],
    attributes: ['Attr', 'Total Strength, Dexterity and Intelligence'],
  };

  // pDPS and eDPS read the same in every language.
  const FIXED_HEADS = new Set(['pDPS', 'eDPS']);

  // The currency a stack is shown in: the player's choice, else the first.
  function paidIn(check) {
    const prices = check.prices || [];
    return prices.find((p) => p.currency === paid.get(check.id)) || prices[0] || null;
  }

  const timeOf = (text) => {
    const t = Date.parse(text);
    return Number.isFinite(t) ? t : null;
  };

  // The value columns of a found result, at most COLUMNS of them.
  function valueColumns(result) {
    const search = result.search || { facts: [], stats: [] };
    const listings = result.listings || [];
    const columns = [];
    const covered = new Set();
    (result.totals || []).forEach((total, i) => {
      for (const c of total.covers || []) covered.add(c);
      const [head, tip] = TOTALS[total.id] || [total.id, total.id];
      columns.push({
        key: total.id,
        head: FIXED_HEADS.has(head) ? head : tr(head),
        tip: tr(tip),
        own: typeof total.value === 'number' ? Math.round(total.value) : null,
        lower: false,
        rises: false,
        rolls: listings.map((l) =>
          typeof (l.total_rolls || [])[i] === 'number' ? Math.round(l.total_rolls[i]) : null,
        ),
      });
    });
    const totalIds = new Set((result.totals || []).map((t) => t.id));
    (search.facts || []).forEach((fact, i) => {
      if (!fact.enabled || !FACT_LABELS[fact.id] || totalIds.has(fact.id)) return;
      columns.push({
        key: fact.id,
        head: tr(FACT_LABELS[fact.id]),
        tip: fact.text,
        own: fact.value,
        lower: false,
        rises: false,
        rolls: listings.map((l) => (l.fact_rolls || [])[i]),
      });
    });
    (search.stats || []).forEach((stat, i) => {
      const numeric = stat.value !== null && stat.value !== undefined ? true : String(stat.text).includes('#');
      if (!stat.enabled || covered.has(i) || !numeric) return;
      const flip = stat.lower && !(stat.value > 0);
      columns.push({
        key: stat.ids.join(','),
        head: label(stat.text),
        tip: stat.text,
        own: typeof stat.value === 'number' ? stat.value : null,
        lower: Boolean(stat.lower),
        rises: Boolean(stat.lower) && stat.value > 0,
        rolls: listings.map((l) => {
          const v = (l.stat_rolls || [])[i];
          return flip && typeof v === 'number' ? -Math.abs(v) : v;
        }),
      });
    });
    return columns.slice(0, COLUMNS);
  }

  // Rows in the order of the check's sort; rows without a value go last.
  function sorted(rows, valueOf, back) {
    const valued = [];
    const rest = [];
    rows.forEach((row, i) => {
      const v = valueOf(row, i);
      if (typeof v === 'number' && !Number.isNaN(v)) valued.push([v, i, row]);
      else rest.push(row);
    });
    valued.sort((a, b) => (a[0] === b[0] ? a[1] - b[1] : back ? b[0] - a[0] : a[0] - b[0]));
    return valued.map((v) => v[2]).concat(rest);
  }

  function sortBy(check, key) {
    const now = sorts.get(check.id) || { key: 'price', back: false };
    sorts.set(check.id, now.key === key ? { key, back: !now.back } : { key, back: false });
    const before = card.offsetHeight;
    const turned = now.key === key;
    buildSellers(check, { sorted: key, turned });
    PriceCard.resize(before);
  }

  function headOf(column, sort, count, rises) {
    const head = column.head;
    const tip = column.tip || head;
    if (count < 2) return el('span', { class: 'head', 'data-tip': tip }, head);
    const on = sort.key === column.key;
    const lowest = rises !== sort.back;
    const name = on
      ? lowest
        ? tr('Sort by {0}, now lowest first', head)
        : tr('Sort by {0}, now highest first', head)
      : tr('Sort by {0}', head);
    return el(
      'button',
      {
        type: 'button',
        class: on ? 'head sorted' : 'head',
        'data-key': column.key,
        'data-tip': tip + '. ' + tr('Click to sort these {0} sellers', count),
        'aria-label': name,
      },
      on ? el('span', { class: lowest ? 'turn up' : 'turn down', 'aria-hidden': 'true' }) : null,
      el('span', {}, head),
    );
  }

  function visitButton(check, listing) {
    return Searches.visitButton(listing, {
      go: () => invoke('price_visit', { id: check.id, listing: listing.id }),
      refused: (e) => PriceCard.refused(check.id, e),
      disabled: PriceState.pending(check),
      after: () => {
        const now = PriceState.byId(check.id);
        return !now || PriceState.pending(now);
      },
    });
  }

  function ageCell(indexed) {
    return el('span', { class: 'age muted' }, age(indexed));
  }

  function sellerName(name) {
    return PriceState.view.sellers ? el('span', { class: 'seller cut' }, name) : null;
  }

  // The table of a found result, or of a stack's offers; `motion` says what a
  // click on a head changed.
  function buildSellers(check, motion) {
    const result = PriceState.found.get(check.id);
    const sort = sorts.get(check.id) || { key: 'price', back: false };
    const stack = result && result.state === 'stack' ? paidIn(result) : null;
    const key = JSON.stringify([
      check.id,
      PriceState.pending(check),
      result || null,
      sort,
      stack && stack.currency,
      PriceState.view.sellers,
    ]);
    const area = $('sellers');
    area.classList.toggle('old', Boolean(result) && PriceState.pending(check));
    if (key === PriceState.drawn.sellers) return;
    PriceState.drawn.sellers = key;
    PriceState.touched = true;
    if (!result) {
      area.replaceChildren();
      lines = new Map();
      return;
    }
    const focused = area.contains(document.activeElement) ? document.activeElement.dataset.key : undefined;
    const before = new Map([...lines].map(([id, cells]) => [id, cells[0].getBoundingClientRect().top]));
    const table =
      result.state === 'stack' ? buildStack(check, result, stack, sort) : buildListings(check, result, sort);
    const count = result.state === 'stack' ? (result.prices || []).length : 0;
    let group = area.querySelector('.paid');
    if (group && (group.dataset.check !== String(check.id) || group.childElementCount !== count)) group = null;
    if (group) markPaid(group, result, stack);
    else if (count >= 2) group = paidWith(check, result, stack);
    area.replaceChildren(...[group, table.grid].filter(Boolean));
    if (focused !== undefined) {
      const head = area.querySelector('[data-key="' + CSS.escape(focused) + '"]');
      if (head) head.focus();
    }
    if (!motion) {
      lines = table.lines;
      return;
    }
    const turn = area.querySelector('.head.sorted .turn');
    if (turn) {
      if (motion.turned) animate(turn, { transform: 'rotate(180deg)' }, { transform: 'none' }, 200);
      else animate(turn, { opacity: 0 }, { opacity: 1 }, 200);
    }
    for (const [id, cells] of table.lines) {
      const was = before.get(id);
      const top = cells[0].getBoundingClientRect().top;
      for (const cell of cells) {
        if (was === undefined) animate(cell, { opacity: 0 }, { opacity: 1 }, 200);
        else if (was !== top)
          animate(cell, { transform: 'translateY(' + (was - top) + 'px)' }, { transform: 'none' }, 200);
      }
    }
    lines = table.lines;
  }

  function buildListings(check, result, sort) {
    const listings = result.listings || [];
    const columns = valueColumns(result);
    const fixed = [
      { key: 'price', head: tr('Price'), rises: true },
      { key: 'listed', head: tr('Listed'), rises: true },
    ];
    const keys = new Set([...columns.map((c) => c.key), 'price', 'listed']);
    if (!keys.has(sort.key)) {
      sorts.delete(check.id);
      sort = { key: 'price', back: false };
    }
    const place = new Map(listings.map((l, i) => [l, i]));
    const valueOf = (listing) => {
      const i = place.get(listing);
      if (sort.key === 'price') return listing.price ? i : null;
      if (sort.key === 'listed') {
        const t = timeOf(listing.indexed);
        return t === null ? null : -t;
      }
      const column = columns.find((c) => c.key === sort.key);
      const v = column.rolls[i];
      if (typeof v !== 'number') return null;
      return column.lower ? v : -v;
    };
    const count = listings.length;
    const rows = sorted(listings, valueOf, sort.back).slice(0, PriceState.view.sellers ? ROWS - 1 : ROWS);
    const grid = el('div', {
      class: 'table',
      style: 'grid-template-columns: 22px 1fr' + ' 53px'.repeat(columns.length) + ' 56px 30px',
    });
    grid.append(
      el('span', {}),
      headOf(fixed[0], sort, count, true),
      ...columns.map((c) => headOf(c, sort, count, c.rises)),
      headOf(fixed[1], sort, count, true),
      el('span', {}),
    );
    const cells = new Map();
    for (const listing of rows) {
      const i = place.get(listing);
      const shown = listing.price ? money(listing.price, result.currencies) : null;
      const row = [
        shown ? PriceState.picture(shown.image) : el('span', { class: 'coin' }),
        el(
          'span',
          { class: 'ask' },
          el('span', { class: 'cut' }, shown ? shown.text : tr('No price')),
          sellerName(listing.seller),
        ),
        ...columns.map((c) => {
          const v = c.rolls[i];
          if (typeof v !== 'number') return el('span', { class: 'value' }, '-');
          const worse = typeof c.own === 'number' && (c.lower ? v > c.own : v < c.own);
          return el('span', { class: worse ? 'value worse' : 'value' }, number(c.lower ? Math.abs(v) : v));
        }),
        ageCell(listing.indexed),
        visitButton(check, listing),
      ];
      grid.append(...row);
      cells.set(listing.id, row);
    }
    return { grid, lines: cells };
  }

  // The "Paid with" group: one button per currency sellers ask.
  function paidWith(check, result, chosen) {
    const group = el('div', { class: 'paid', role: 'group', 'aria-label': tr('Paid with'), 'data-check': check.id });
    for (const price of result.prices) {
      const name = money({ amount: 1, currency: price.currency }, result.currencies).text.replace(/^1 /, '');
      group.append(
        el(
          'button',
          { type: 'button', 'data-key': 'paid:' + price.currency, onclick: () => payWith(check.id, price.currency) },
          name,
        ),
      );
    }
    markPaid(group, result, chosen);
    return group;
  }

  function markPaid(group, result, chosen) {
    const at = result.prices.indexOf(chosen);
    group.style.setProperty('--count', result.prices.length);
    group.style.setProperty('--at', at);
    [...group.children].forEach((button, i) => setAttr(button, 'aria-pressed', i === at));
  }

  function payWith(id, currency) {
    const check = PriceState.byId(id);
    const result = PriceState.found.get(id);
    if (!check || !result || PriceState.shownId !== id || paid.get(id) === currency) return;
    const from = result.prices.indexOf(paidIn(result));
    paid.set(id, currency);
    const later = result.prices.findIndex((p) => p.currency === currency) > from;
    const before = card.offsetHeight;
    PriceCard.buildSummary(check);
    buildSellers(check);
    PriceRail.build();
    const dx = later ? 14 : -14;
    for (const part of [$('summary'), $('sellers').querySelector('.table')]) {
      if (part) animate(part, { transform: 'translateX(' + dx + 'px)', opacity: 0 }, PriceCard.home(), 200);
    }
    PriceCard.resize(before);
  }

  function buildStack(check, result, chosen, sort) {
    const offers = chosen ? chosen.offers || [] : [];
    if (!['price', 'each', 'stock', 'listed'].includes(sort.key)) {
      sorts.delete(check.id);
      sort = { key: 'price', back: false };
    }
    const valueOf = (offer) => {
      if (sort.key === 'price' || sort.key === 'each') return offer.each;
      if (sort.key === 'stock') return typeof offer.stock === 'number' ? -offer.stock : null;
      const t = timeOf(offer.indexed);
      return t === null ? null : -t;
    };
    const count = offers.length;
    const rows = sorted(offers, valueOf, sort.back).slice(0, PriceState.view.sellers ? ROWS - 1 : ROWS);
    const grid = el('div', { class: 'table stack', style: 'grid-template-columns: 22px 1fr 58px 58px 56px 30px' });
    grid.append(
      el('span', {}),
      headOf({ key: 'price', head: tr('Price') }, sort, count, true),
      headOf({ key: 'each', head: tr('Each') }, sort, count, true),
      headOf({ key: 'stock', head: tr('Stock') }, sort, count, false),
      headOf({ key: 'listed', head: tr('Listed') }, sort, count, true),
      el('span', {}),
    );
    const cells = new Map();
    for (const offer of rows) {
      const cost = money({ amount: offer.costs, currency: chosen.currency }, result.currencies);
      const text = offer.gives > 1 ? tr('{0} for {1}', cost.text, number(offer.gives)) : cost.text;
      const row = [
        PriceState.picture(cost.image),
        el('span', { class: 'ask' }, el('span', { class: 'cut' }, text), sellerName(offer.seller)),
        el('span', { class: 'value' }, number(offer.each)),
        el('span', { class: offer.stock < result.count ? 'value worse' : 'value' }, number(offer.stock)),
        ageCell(offer.indexed),
        visitButton(check, offer),
      ];
      grid.append(...row);
      cells.set(offer.id, row);
    }
    return { grid, lines: cells };
  }

  // Drops what is kept of the checks not in `ids`.
  function forget(ids) {
    for (const memory of [sorts, paid]) {
      for (const id of [...memory.keys()]) if (!ids.has(id)) memory.delete(id);
    }
  }

  return { ROWS, build: buildSellers, sortBy, paidIn, forget };
})();

// The Market tab's search form: the name and type, the wanted mods with the
// chips of set filters, the deal, the groups of filters that open one by one
// in the wide layout, and the Search and Clear buttons.
'use strict';

const MarketForm = (() => {
  const host = $('market');
  const WIDE = matchMedia('(min-width: 1500px)');
  const CHEVRON = 'M6 8l4 4 4-4';
  // What shows the edited search again in every control, after it changed
  // from outside the control.
  const redraws = [];
  // The groups of filters by id: their head, sheet, summary, count and
  // whether they are open.
  const groups = new Map();
  // Whether the wide layout is on.
  let wide = WIDE.matches;
  // The chip of each set filter shown, by its id and text.
  const chipNodes = new Map();
  // The kind of listings "All" stands for, kept from the setting.
  let allKind = 'available';

  function setFilter(id, part) {
    MarketSearch.putFilter(id, part);
    changed();
  }

  function select(labelText, options, pick) {
    const box = el('select', { 'aria-label': labelText }, options);
    box.addEventListener('change', () => pick(box.value));
    return box;
  }

  function optionsOf(list) {
    return MarketTable.OPTIONS[list].map(([value, text]) => el('option', { value }, tr(text)));
  }

  function setValue(box, value) {
    if (box.value !== value) box.value = value;
  }

  function optionSelect(id, list) {
    const box = select(tr(MarketTable.labelOf(id)), optionsOf(list), (value) =>
      setFilter(id, { option: value || null }),
    );
    redraws.push(() => setValue(box, MarketSearch.filterOf(id).option || ''));
    return box;
  }

  function rangeBoxes(id, labelText) {
    const boxes = Mods.limits(
      labelText,
      () => MarketSearch.filterOf(id),
      (part) => setFilter(id, part),
    );
    redraws.push(() => boxes.forEach((b) => b.show()));
    return el('span', { class: 'limits' }, boxes);
  }

  function row(id, text, control) {
    return el('div', { class: 'row', 'data-filter': id }, el('span', { class: 'label' }, text), control);
  }

  function filterRow([id, text, kind]) {
    const shown = tr(text);
    return row(id, shown, kind === 'range' ? rangeBoxes(id, shown) : optionSelect(id, kind));
  }

  const textBox = el('input', {
    type: 'text',
    class: 'words',
    maxlength: 80,
    placeholder: tr('Item name or type'),
    'aria-label': tr('Item name or type'),
  });
  textBox.addEventListener('input', () => {
    MarketSearch.draft().text = textBox.value;
    changed();
  });
  redraws.push(() => {
    if (textBox.value !== MarketSearch.draft().text) textBox.value = MarketSearch.draft().text;
  });

  const categorySelect = select(
    tr('Item type'),
    [
      el('option', { value: '' }, tr('Any item')),
      ...MarketTable.CATEGORIES.map(([group, rows]) =>
        el(
          'optgroup',
          { label: tr(group) },
          rows.map(([value, text]) => el('option', { value }, tr(text))),
        ),
      ),
    ],
    (value) => setFilter('category', { option: value || null }),
  );
  redraws.push(() => setValue(categorySelect, MarketSearch.filterOf('category').option || ''));

  const basics = el(
    'div',
    { class: 'basics' },
    el('label', { class: 'line' }, el('span', { class: 'label' }, tr('Item name or type')), textBox),
    el('div', { class: 'pair' }, categorySelect, optionSelect('rarity', 'rarity')),
    row('ilvl', tr('Item level'), rangeBoxes('ilvl', tr('Item level'))),
    row('quality', tr('Quality'), rangeBoxes('quality', tr('Quality'))),
  );

  // Wanted mods, with the chips of set filters between them and the adder.
  const modList = Mods.list(
    () => MarketSearch.draft().stats,
    () => changed(),
  );
  const chips = el('div', { class: 'chips' });
  const strip = el('div', { class: 'strip' }, modList.mods, chips, modList.adder);
  const modsBlock = el('div', { class: 'wanted-mods' }, el('h3', {}, tr('Mods')), strip);

  // The deal: price and how the player trades.
  const trade = choice(
    tr('How you trade'),
    [
      ['available', tr('All')],
      ['securable', tr('Direct')],
      ['online', tr('By message')],
    ],
    (value) => {
      App.cfg.price.status = value === 'available' ? allKind : value;
      saveSoon();
      refreshAll();
    },
  );
  [
    tr('Every seller'),
    tr("Buy from the seller's merchant. They can be offline"),
    tr('Write to a seller who is online, then trade in person'),
  ].forEach((tip, i) => trade.querySelectorAll('button')[i].setAttribute('data-tip', tip));
  redraws.push(() => {
    const status = App.cfg.price.status;
    if (status === 'any' || status === 'available') allKind = status;
    trade.set(status === 'any' ? 'available' : status);
  });
  const deal = el(
    'div',
    { class: 'deal' },
    row(
      'price',
      tr('Price'),
      el('span', { class: 'pair' }, rangeBoxes('price', tr('Price')), optionSelect('price', 'currency')),
    ),
    el('div', { class: 'row how' }, el('span', { class: 'label' }, tr('How you trade')), trade),
  );
  // The price's option select is labelled by the currency.
  deal.querySelector('select').setAttribute('aria-label', tr('Currency'));

  // The "Trade" group's own rows: settings, then filters.
  const league = el('select', { class: 'league', 'aria-label': tr('League') });
  const listings = select(
    tr('Listings'),
    Settings.LISTINGS.map(([value, text]) => el('option', { value }, tr(text))),
    (value) => {
      App.cfg.price.status = value;
      saveSoon();
      refreshAll();
    },
  );
  redraws.push(() => setValue(listings, App.cfg.price.status));
  const seller = el('input', { type: 'text', maxlength: 60, placeholder: 'Name#1234', 'aria-label': tr('Seller') });
  seller.addEventListener('input', () => setFilter('account', { option: seller.value }));
  redraws.push(() => {
    const name = MarketSearch.filterOf('account').option || '';
    if (document.activeElement !== seller && seller.value !== name) seller.value = name;
  });
  const collapse = toggle(tr('One for each seller'), (on) => {
    collapse.set(on);
    setFilter('collapse', { option: on ? 'true' : null });
  });
  redraws.push(() => collapse.set(MarketSearch.filterOf('collapse').option === 'true'));

  const highlight = el('span', { class: 'lit', 'aria-hidden': 'true' });
  const groupsBox = el('div', { class: 'groups' }, highlight);
  for (const [id, title, rows] of MarketTable.GROUPS) {
    const summary = el('span', { class: 'summary cut' });
    const count = el('span', { class: 'count' });
    const head = el(
      'button',
      { type: 'button', class: 'group-head', 'aria-expanded': 'false', 'aria-controls': 'market-sheet-' + id },
      el('span', { class: 'title' }, tr(title)),
      summary,
      count,
      icon(CHEVRON),
    );
    const own = rows.map(filterRow);
    if (id === 'trade') {
      own.unshift(row('league', tr('League'), league), row('listings', tr('Listings'), listings));
      own.push(row('account', tr('Seller'), seller), row('collapse', tr('One for each seller'), collapse));
    }
    const sheet = el(
      'div',
      { class: 'slot sheet', id: 'market-sheet-' + id },
      el('div', {}, el('div', { class: 'rows' }, own)),
    );
    openSlot(sheet, false);
    head.addEventListener('click', () => flipGroup(id));
    groups.set(id, { head, sheet, summary, count, open: false });
    groupsBox.append(head, sheet);
  }

  const searchButton = el('button', { type: 'button', class: 'btn gold go' }, tr('Search'));
  searchButton.addEventListener('click', () => Market.go());
  const clearButton = el('button', { type: 'button', class: 'btn' }, tr('Clear'));
  clearButton.addEventListener('click', () => {
    take(MarketSearch.emptySearch());
    textBox.focus();
  });
  const goBar = el('div', { class: 'go-bar' }, searchButton, clearButton);

  const form = el('div', { class: 'wanted' }, basics, modsBlock, deal, groupsBox, goBar);
  form.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' || !(e.target instanceof HTMLInputElement) || e.target.type !== 'text') return;
    e.preventDefault();
    Market.go();
  });

  function openGroup(id, open) {
    const g = groups.get(id);
    g.open = open;
    setAttr(g.head, 'aria-expanded', open);
    openSlot(g.sheet, open);
  }

  function flipGroup(id) {
    const opening = !groups.get(id).open;
    if (wide && opening) for (const other of groups.keys()) if (other !== id) openGroup(other, false);
    openGroup(id, opening);
    changed();
    if (opening) {
      setTimeout(() => {
        if (groups.get(id).open)
          groups.get(id).sheet.scrollIntoView({ block: 'nearest', behavior: stillness.matches ? 'auto' : 'smooth' });
      }, 240);
    }
  }

  // The wide layout puts the deal before the mods and keeps one group open.
  function arrange() {
    wide = WIDE.matches;
    host.classList.toggle('wide', wide);
    if (wide) form.insertBefore(deal, modsBlock);
    else form.insertBefore(deal, groupsBox);
    if (wide) {
      const open = [...groups].filter(([, g]) => g.open).map(([id]) => id);
      for (const id of open.slice(1)) openGroup(id, false);
    }
    if (App.cfg) changed();
  }

  function placeHighlight() {
    const open = [...groups.values()].find((g) => g.open);
    const on = wide && Boolean(open);
    highlight.classList.toggle('on', on);
    if (!on) return;
    const place = 'translateX(' + open.head.offsetLeft + 'px)';
    const width = open.head.offsetWidth + 'px';
    if (highlight.style.transform !== place) highlight.style.transform = place;
    if (highlight.style.width !== width) highlight.style.width = width;
  }
  new ResizeObserver(() => placeHighlight()).observe(groupsBox);

  // The filters set in the canonical form, for summaries and chips.
  function setIn(groupId, filters) {
    return Object.keys(filters).filter((id) => MarketTable.groupOf(id) === groupId);
  }

  function chipText(id, filter) {
    if (id === 'account') return tr('Seller') + ': ' + filter.option;
    if (id === 'collapse') return tr('One for each seller');
    if (MarketTable.kindOf(id) !== 'range') return MarketSearch.said(id, filter);
    return tr(MarketTable.labelOf(id)) + ': ' + wantedBy(filter, '').trim();
  }

  function summaryText(id, filter) {
    if (id === 'account') return filter.option;
    if (id === 'collapse') return tr('One for each');
    return MarketSearch.said(id, filter);
  }

  function makeChip(id, text) {
    const open = el('button', { type: 'button', class: 'open' }, text);
    open.addEventListener('click', () => {
      const groupId = MarketTable.groupOf(id);
      if (!groups.get(groupId).open) flipGroup(groupId);
      setTimeout(() => {
        const target = groups.get(groupId).sheet.querySelector('[data-filter="' + id + '"]');
        const control = target && target.querySelector('input, select, button');
        if (control) control.focus({ preventScroll: true });
      }, 240);
    });
    const remove = el('button', {
      type: 'button',
      class: 'icon',
      'data-tip': tr('Remove'),
      'aria-label': tr('Remove {0}', text),
    });
    remove.append(icon(CROSS));
    remove.addEventListener('click', () => {
      delete MarketSearch.draft().filters[id];
      redrawForm();
      changed();
      const add = modList.adder.querySelector('button');
      if (add) add.focus();
    });
    const node = el('span', { class: 'chip', 'data-filter': id }, open, remove);
    node.text = text;
    return node;
  }

  function drawChips(filters) {
    const wantedChips = [];
    if (wide) {
      for (const [groupId] of MarketTable.GROUPS) {
        if (groups.get(groupId).open) continue;
        for (const id of setIn(groupId, filters)) wantedChips.push([id, chipText(id, filters[id])]);
      }
    }
    const keep = new Set(wantedChips.map(([id, text]) => id + '\n' + text));
    const leaving = [...chipNodes].filter(([key]) => !keep.has(key));
    const coming = wantedChips.filter(([id, text]) => !chipNodes.has(id + '\n' + text));
    if (!leaving.length && !coming.length) return;
    for (const [key, node] of leaving) {
      chipNodes.delete(key);
      node.inert = true;
      animate(node, { opacity: 1 }, { opacity: 0 }, 120).then(() => {
        if (node.isConnected) Mods.shift(strip, () => node.remove());
      });
    }
    if (!coming.length) return;
    Mods.shift(strip, () => {
      for (const [id, text] of coming) chipNodes.set(id + '\n' + text, makeChip(id, text));
      // Every wanted chip in its place, in order, after those on their way out.
      for (const [id, text] of wantedChips) chips.append(chipNodes.get(id + '\n' + text));
    });
    for (const [id, text] of coming) animate(chipNodes.get(id + '\n' + text), { opacity: 0 }, { opacity: 1 }, 200);
  }

  function redrawForm() {
    if (!App.cfg) return;
    for (const redraw of redraws) redraw();
  }

  // After every edit, and after the searches list changed.
  function changed() {
    if (!App.cfg) return;
    const draft = MarketSearch.draft();
    const empty = MarketSearch.isEmpty(draft);
    searchButton.disabled = empty;
    clearButton.disabled = empty && draft.stats.length === 0;
    const filters = MarketSearch.tidy(draft).filters;
    for (const [id, g] of groups) {
      const set = setIn(id, filters);
      setText(g.count, set.length ? String(set.length) : '');
      setText(g.summary, set.map((f) => summaryText(f, filters[f])).join(', '));
    }
    placeHighlight();
    drawChips(filters);
    MarketPast.showRibbon();
    MarketOrder.show();
  }

  // A search to edit in place of the one shown.
  function take(search) {
    MarketSearch.replace(search);
    Mods.shift(strip, () => modList.show());
    redrawForm();
    changed();
  }

  WIDE.addEventListener('change', arrange);

  return {
    form,
    pop: modList.pop,
    changed,
    redraw: redrawForm,
    take,
    arrange,
    isWide: () => wide,
    leagueValue: () => league.value,
  };
})();

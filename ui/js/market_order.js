// The order of the market's results: the orders that fit the edited search
// (its type, its filters and its wanted mods) and the select that picks one.
'use strict';

const MarketOrder = (() => {
  // The options last put in the select, as text, so that they are only
  // remade when they change.
  let shownOptions = '';
  const select = el('select', { class: 'order', 'aria-label': tr('Order') });
  select.addEventListener('change', () => {
    const [key, dir] = select.value.split('|');
    MarketSearch.draft().sort = { key, down: dir === 'down' };
    MarketForm.changed();
    if (MarketResults.view().state && !MarketPast.listing()) Market.go();
  });

  const sortValue = (sort) => sort.key + '|' + (sort.down ? 'down' : 'up');

  function sortList() {
    const draft = MarketSearch.draft();
    const options = [
      ['price|up', tr('Cheapest first')],
      ['price|down', tr('Dearest first')],
      ['indexed|down', tr('Newest first')],
    ];
    const filters = MarketSearch.tidy(draft).filters;
    const type = filters.category ? filters.category.option : '';
    for (const id of MarketTable.SORTS) {
      if (filters[id] || (id === 'dps' && type.startsWith('weapon')))
        options.push([id + '|down', tr('Most {0}', tr(MarketTable.labelOf(id)))]);
    }
    const stats = draft.stats.filter((s) => s.enabled && String(s.text).includes('#'));
    const shorts = stats.map((s) => label(s.text));
    stats.forEach((s, i) => {
      const value = 'stat.' + s.id + '|down';
      if (options.some(([v]) => v === value)) return;
      const alike = shorts.filter((t) => t === shorts[i]).length > 1;
      const name = alike ? Mods.short(s.text) + ', ' + tr(KINDS[s.kind] || s.kind) : shorts[i];
      options.push([value, tr('Most {0}', name)]);
    });
    return options;
  }

  // After every edit: an order that no longer fits goes back to the first.
  function show() {
    const draft = MarketSearch.draft();
    const options = sortList();
    if (draft.sort && !options.some(([v]) => v === sortValue(draft.sort))) draft.sort = null;
    const key = JSON.stringify(options);
    if (key !== shownOptions) {
      shownOptions = key;
      select.replaceChildren(...options.map(([value, text]) => el('option', { value }, text)));
    }
    const value = draft.sort ? sortValue(draft.sort) : options[0][0];
    if (select.value !== value) select.value = value;
  }

  return { select, sortList, show };
})();

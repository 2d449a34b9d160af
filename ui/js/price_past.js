// The player's searches: the list of saved and recent searches that the
// card shows in place of its check, and the ribbon that saves a search.
'use strict';

const PricePast = (() => {
  // The card's element.
  const card = $('card');
  // The last answer of price_past: {saved, recent, unsaved, full}.
  let past = null;
  // The list is shown in place of the check, and the tab it shows; the card
  // turns the list off when the shown check's search is replaced.
  let listing = false;
  let tab = null;

  // The list's rows, kept while the same tab of the same check is shown.
  const pastList = Searches.list($('past'), {
    emptyRecent: () => tr('Your last checks show up here.'),
    pickTab,
    open: (row) => recall(row.id),
    keep: (row, on) => invoke('price_keep', { entry: row.id, on }).catch(() => {}),
    rename: (row, name) => invoke('price_rename', { entry: row.id, name }).catch(() => {}),
    name: (row) => row.name || '',
    nameClass: (row) => 'name cut ' + row.rarity,
    cost: (row) => costOf(row.last),
    about: aboutSearch,
    league: () => PriceState.view.league,
    removeLabel: () => tr('Remove'),
    settle: PriceTyping.settle,
  });

  const hasPast = () => Boolean(past && (past.saved.length > 0 || past.recent.length > 0));

  function resetList() {
    listing = false;
    tab = null;
  }

  async function loadPast() {
    let answer;
    try {
      answer = await invoke('price_past');
    } catch (_) {
      return;
    }
    if (!answer || typeof answer !== 'object' || !Array.isArray(answer.saved) || !Array.isArray(answer.recent)) return;
    past = answer;
    if (!PriceState.view) return;
    if (document.hidden) {
      PriceState.owed = true;
      return;
    }
    const check = PriceState.active();
    if (
      PriceState.view.shown !== 'card' ||
      !check ||
      PriceState.shownId !== check.id ||
      !card.classList.contains('open')
    )
      return;
    const before = card.offsetHeight;
    PriceState.touched = false;
    if (PriceState.itemless(check)) PriceCard.buildSummary(check);
    showRibbon();
    buildPast(check);
    if (PriceState.touched) PriceCard.resize(before);
  }

  // Opens or closes the list in place of the check.
  function showList(on) {
    const check = PriceState.byId(PriceState.shownId);
    if (!check || !card.classList.contains('open') || Boolean(PriceState.drawn.list) === on) return;
    const before = card.offsetHeight;
    PriceTyping.stop();
    listing = on;
    if (on) tab = null;
    PriceCard.build(check);
    PriceCard.slideIn(on ? 14 : -14);
    PriceCard.resize(before);
  }

  // Stands for the searches until price_past answers.
  const NO_PAST = { saved: [], recent: [], unsaved: false, full: false };

  function firstTab(check, searches) {
    if (check.state === 'no_item') return searches.recent.length > 0 ? 'recent' : 'saved';
    return searches.saved.length > 0 ? 'saved' : 'recent';
  }

  function buildPast(check) {
    const area = $('past');
    const on = listing || (check.state === 'no_item' && hasPast());
    if (area.hidden === on) PriceState.touched = true;
    setShown(area, on);
    if (!on) {
      PriceState.drawn.past = '';
      // Rows measured while hidden have no place to slide from.
      pastList.forget();
      return;
    }
    const searches = past || NO_PAST;
    if (!tab) tab = firstTab(check, searches);
    const key = JSON.stringify([check.id, tab, searches, PriceState.view.league]);
    if (key === PriceState.drawn.past) return;
    PriceState.drawn.past = key;
    PriceState.touched = true;
    pastList.draw(tab, searches, check.id);
  }

  function pickTab(name) {
    const check = PriceState.byId(PriceState.shownId);
    if (!check || tab === name) return;
    const before = card.offsetHeight;
    tab = name;
    buildPast(check);
    const list = $('past').querySelector('.list');
    list.scrollTop = 0;
    animate(
      list,
      { transform: 'translateX(' + (name === 'recent' ? 14 : -14) + 'px)', opacity: 0 },
      PriceCard.home(),
      200,
    );
    PriceCard.resize(before);
  }

  // What a kept search looks for: its kind, the corrupted flag, and each
  // fact and stat with its limits.
  function aboutSearch(row) {
    const parts = [capital(tr(row.kind || ''))];
    const flag = row.corrupted;
    if (flag && !flag.enabled) parts.push(tr('corrupted or not'));
    else if (flag && flag.enabled && flag.value) parts.push(tr('corrupted'));
    for (const fact of row.facts || [])
      parts.push(wantedBy(fact, FACT_LABELS[fact.id] ? tr(FACT_LABELS[fact.id]) : tr(fact.text)));
    for (const stat of row.stats || []) parts.push(wantedBy(stat, label(stat.text)));
    return parts.filter((p) => p).join(', ');
  }

  // The row's search opens as a check; the card redraws with the next view,
  // whatever it holds.
  function recall(id) {
    listing = false;
    PriceCard.takeAgain();
    invoke('price_recall', { entry: id }).catch(() => showList(false));
  }

  // The title bar's ribbon: pressed while the check is saved with the search
  // the player sees.
  function showRibbon() {
    const save = $('save');
    const check = PriceState.byId(PriceState.shownId);
    const copy = check ? PriceState.edits.get(check.id) : undefined;
    const on = Boolean(check) && copy !== undefined && !listing;
    if (save.hidden === on) PriceState.touched = true;
    setShown(save, on);
    if (!on) return;
    Searches.ribbon(save, Boolean(check.saved) && PriceState.same(copy, check.search), Boolean(past && past.full));
  }

  return {
    get listing() {
      return listing;
    },
    set listing(on) {
      listing = on;
    },
    hasPast,
    resetList,
    load: loadPast,
    showList,
    build: buildPast,
    showRibbon,
  };
})();

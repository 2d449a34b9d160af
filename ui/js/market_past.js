// The market's searches list: the saved and recent searches shown in place
// of the results, the clock button that opens it and the ribbon that saves
// the edited search.
'use strict';

const MarketPast = (() => {
  const host = $('market');
  // The saved and recent searches the backend sent last, null until then.
  let past = null;
  // Whether the list shows in place of the results.
  let listing = false;
  // The list's tab shown: "saved" or "recent".
  let tab = null;
  // What the list was drawn from last, as text.
  let pastKey = '';
  const pastBox = el('div', { class: 'past' });
  const pastList = Searches.list(pastBox, {
    emptyRecent: () => tr('Your last searches show up here.'),
    pickTab,
    open: (entry) => {
      MarketForm.take(entry);
      Market.go();
    },
    keep: (entry, on) => invoke('market_save', { search: MarketSearch.tidy(entry), on }).catch(() => {}),
    rename: (entry, name) => invoke('market_rename', { entry: entry.id, name }).catch(() => {}),
    name: MarketSearch.shownName,
    cost: (entry) => {
      const last = entry.last;
      return last && !last.price && last.total > 0
        ? el('span', { class: 'cost quiet' }, MarketResults.listedText(last.total))
        : costOf(last);
    },
    about: MarketSearch.describe,
    league: shownLeague,
    removeLabel: () => tr('Remove. It moves to Recent'),
    backToPen: true,
  });

  const clockButton = el('button', {
    type: 'button',
    class: 'icon clock',
    'aria-expanded': 'false',
    'aria-label': tr('Your searches'),
    'data-tip': tr('Your searches'),
  });
  clockButton.append(icon(Searches.CLOCK));
  clockButton.addEventListener('click', () => show(!listing));
  const ribbon = el('button', { type: 'button', class: 'icon ribbon' });
  ribbon.append(icon(RIBBON));
  ribbon.addEventListener('click', () => {
    if (ribbon.getAttribute('aria-disabled') === 'true') return;
    invoke('market_save', {
      search: MarketSearch.tidy(MarketSearch.draft()),
      on: ribbon.getAttribute('aria-pressed') !== 'true',
    }).catch(() => {});
  });

  function showRibbon() {
    const draft = MarketSearch.draft();
    const saved = Boolean(past) && past.saved.some((e) => MarketSearch.same(e, draft));
    Searches.ribbon(
      ribbon,
      saved,
      Boolean(past && past.full),
      MarketSearch.isEmpty(draft) ? tr('Choose something to search for first') : '',
    );
  }

  async function load() {
    let answer;
    try {
      answer = await invoke('market_past');
    } catch (_) {
      return;
    }
    if (!answer || typeof answer !== 'object' || !Array.isArray(answer.saved) || !Array.isArray(answer.recent)) return;
    past = answer;
    draw();
    MarketForm.changed();
  }

  function shownLeague() {
    return MarketForm.leagueValue() || (App.cfg ? App.cfg.price.league : '');
  }

  function show(on) {
    if (listing === on) return;
    listing = on;
    setAttr(clockButton, 'aria-expanded', on);
    host.classList.toggle('listing', on);
    if (on) {
      const searches = past || { saved: [], recent: [] };
      tab = searches.saved.length > 0 || searches.recent.length === 0 ? 'saved' : 'recent';
      pastKey = '';
      // Rows kept from the last opening have no place to slide from.
      pastList.forget();
      MarketResults.showInstead(pastBox);
      draw();
    } else {
      MarketResults.showAgain();
      Market.catchUp();
    }
    MarketResults.slideIn(on);
  }

  function pickTab(name) {
    if (tab === name) return;
    tab = name;
    draw();
    animate(
      pastBox.querySelector('.list'),
      { transform: 'translateX(' + (name === 'recent' ? 14 : -14) + 'px)', opacity: 0 },
      { transform: 'none', opacity: 1 },
      200,
    );
  }

  function draw() {
    if (!listing) return;
    const searches = past || { saved: [], recent: [], unsaved: false, full: false };
    const key = JSON.stringify([tab, searches, shownLeague(), LANG]);
    if (key === pastKey) return;
    pastKey = key;
    pastList.draw(tab, searches);
  }

  return { clockButton, ribbon, showRibbon, load, show, draw, listing: () => listing };
})();

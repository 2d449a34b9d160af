// The price window's start: the buttons and events of the page are wired to
// the modules that draw it, and the first view is asked for.
'use strict';

const PricePage = (() => {
  // The card's element.
  const card = $('card');
  // An edit of the working copy may make a saved check unsaved: the ribbon
  // follows on the next turn after the player's input on the card. Set while
  // that turn is owed.
  let ribbonOwed = false;

  // The shown check searches again with the player's copy of its search.
  function searchAgain() {
    const check = PriceState.byId(PriceState.shownId);
    if (!check || !PriceState.edits.has(check.id) || PriceState.pending(check)) return;
    invoke('price_search', { id: check.id, search: PriceState.edits.get(check.id) }).catch(() => {});
  }

  $('pin').append(icon(PriceRail.PIN));
  $('close').append(icon(CROSS));
  $('searches').append(icon(Searches.CLOCK));
  $('save').append(icon(RIBBON));

  // The mods data changed: the shown check asks for its pool again.
  listen('mods', () => {
    const check = PriceState.byId(PriceState.shownId);
    if (check && check.search) PriceFilters.loadPool(check.id, true);
  });

  $('searches').addEventListener('click', () => PricePast.showList(true));

  $('save').addEventListener('click', () => {
    const save = $('save');
    const check = PriceState.byId(PriceState.shownId);
    if (!check || !PriceState.edits.has(check.id) || save.getAttribute('aria-disabled') === 'true') return;
    invoke('price_save', {
      id: check.id,
      search: PriceState.edits.get(check.id),
      on: save.getAttribute('aria-pressed') !== 'true',
    }).catch(() => {});
  });

  for (const type of ['input', 'click', 'keyup', 'pointerup']) {
    card.addEventListener(type, () => {
      if (ribbonOwed) return;
      ribbonOwed = true;
      setTimeout(() => {
        ribbonOwed = false;
        if (card.classList.contains('open')) PricePast.showRibbon();
      }, 0);
    });
  }

  $('again').addEventListener('click', searchAgain);

  $('site').addEventListener('click', async () => {
    const id = PriceState.shownId;
    if (id === null) return;
    try {
      await invoke('price_site', { id });
    } catch (e) {
      PriceCard.refused(id, e);
    }
  });

  $('close').addEventListener('click', () => {
    if (PricePast.listing) PricePast.showList(false);
    else if (PriceState.shownId !== null) invoke('price_close', { id: PriceState.shownId }).catch(() => {});
  });

  $('pin').addEventListener('click', () => {
    const check = PriceState.byId(PriceState.shownId);
    if (!check || !check.title || $('pin').getAttribute('aria-disabled') === 'true') return;
    invoke('price_pin', { id: check.id, pinned: !check.pinned }).catch(() => {});
  });

  card.addEventListener('click', (e) => {
    const head = e.target instanceof Element ? e.target.closest('button.head') : null;
    const check = PriceState.byId(PriceState.shownId);
    if (head && check) PriceSellers.sortBy(check, head.dataset.key);
  });

  document.addEventListener(
    'pointerdown',
    (e) => {
      if (PriceTyping.isTextBox(e.target)) PriceTyping.set(true);
    },
    true,
  );

  document.addEventListener('focusin', (e) => {
    if (PriceTyping.isTextBox(e.target)) PriceTyping.set(true);
  });

  document.addEventListener('focusout', PriceTyping.settle);

  addEventListener('blur', PriceTyping.stop);

  document.addEventListener('contextmenu', (e) => e.preventDefault());

  document.addEventListener('visibilitychange', () => {
    if (document.hidden) {
      PriceCard.clock.stop();
      // Gone while its card was leaving: the card closes now.
      if (PriceState.view && PriceState.view.shown === 'hidden') PriceCard.hide();
    } else if (PriceState.owed && PriceState.view) {
      PriceCard.draw();
    } else {
      PriceCard.countDown();
    }
  });

  listen('price', (e) => PriceCard.show(e.payload));

  listen('past', () => PricePast.load());

  PricePast.load();

  invoke('price_view').then(
    (answer) => {
      if (PriceState.view === null) PriceCard.show(answer);
    },
    () => {},
  );

  return { searchAgain };
})();

// The Market tab put together: the form, the results and the searches list
// in the tab, the search sent to the backend, and the hooks the rest of the
// main window calls. The backend runs the search and keeps the offers; the
// page draws whatever view it is sent.
'use strict';

const Market = (() => {
  const host = $('market');
  // The league and listings setting the last search was sent with, as
  // text, so that a change of either searches again.
  let searched = '';
  const noted = () => JSON.stringify([App.cfg.price.league, App.cfg.price.status]);

  async function go() {
    searched = noted();
    const draft = MarketSearch.draft();
    if (MarketSearch.isEmpty(draft)) return;
    if (MarketPast.listing()) MarketPast.show(false);
    await flushSave();
    invoke('market_search', { search: MarketSearch.tidy(draft) }).catch(() => {});
  }

  function catchUp() {
    if (MarketResults.view().state && !MarketPast.listing() && App.view === 'market' && noted() !== searched) go();
  }

  host.append(MarketForm.form, MarketResults.found, MarketForm.pop);
  MarketForm.arrange();

  listen('market', (e) => {
    MarketResults.setView(e.payload);
    MarketResults.render();
  });
  listen('market-past', () => MarketPast.load());
  document.addEventListener('change', (e) => {
    if (!(e.target instanceof HTMLSelectElement) || !e.target.classList.contains('league')) return;
    setTimeout(() => {
      MarketPast.draw();
      catchUp();
    }, 0);
  });

  refreshers.push(() => {
    if (!App.cfg) return;
    MarketForm.redraw();
    MarketResults.showLook(false);
    MarketForm.changed();
    MarketResults.refresh();
    catchUp();
  });

  App.startMarket = async () => {
    searched = noted();
    let answer = null;
    try {
      answer = await invoke('market_view');
    } catch (e) {
      console.warn('market_view', e);
    }
    MarketResults.setView(answer);
    const view = MarketResults.view();
    if (carried.wanted) MarketForm.take(carried.wanted);
    else if (view.state) MarketForm.take(view.search);
    MarketResults.render();
    await MarketPast.load();
  };
  App.takeSearch = (search) => {
    MarketForm.take(search);
    go();
  };
  App.showSaved = () => MarketPast.show(true);
  App.wanted = () => MarketSearch.tidy(MarketSearch.draft());

  return { go, catchUp };
})();

// The Builds tab put together: the head, the stage path and board, the
// empty block and the popovers in the tab, painted from the backend's view.
// The backend keeps the builds; every change comes back as a "builds"
// event, so the page only draws what it is sent.
'use strict';

const Builds = (() => {
  const host = $('builds');
  const visible = () => App.view === 'builds' && !document.hidden;

  // The build drawn last: its id and stage.
  let shown = null;
  // Counts the loads, so that only the last one's answer is drawn.
  let loads = 0;
  // The view and language painted last, as text.
  let painted = null;
  // Whether a view came while the tab was out of sight.
  let owed = false;

  function paint() {
    const view = BuildsView.view();
    if (!view) return;
    if (!visible()) {
      owed = true;
      return;
    }
    owed = false;
    const key = JSON.stringify([view, LANG]);
    if (key === painted) {
      BuildsBoard.drawSwitches();
      return;
    }
    painted = key;
    const build = BuildsView.build();
    const other = Boolean(shown) !== Boolean(build) || Boolean(build && shown && build.id !== shown.id);
    const way = !other && build ? Math.sign(build.stage - shown.stage) : 0;
    shown = build ? { id: build.id, stage: build.stage } : null;
    BuildsHead.draw();
    setShown(BuildsBoard.board, Boolean(build));
    setShown(BuildsHead.empty, !build);
    if (!build) {
      BuildsHead.drawEmpty();
      BuildsBoard.drop();
    } else BuildsBoard.draw(other, way);
    if (!build) setShown(BuildsBoard.path, false);
    BuildsBoard.drawSwitches();
    BuildsList.redraw();
  }

  async function load() {
    const n = ++loads;
    let answer;
    try {
      answer = await invoke('builds_view');
    } catch (e) {
      console.warn('builds_view', e);
      return;
    }
    if (n !== loads || !answer || typeof answer !== 'object') return;
    if (!Array.isArray(answer.all)) answer.all = [];
    BuildsView.take(answer);
    paint();
    const saved = async (name) => {
      try {
        const past = await invoke(name);
        return past && Array.isArray(past.saved) ? past.saved.length : 0;
      } catch (_) {
        return 0;
      }
    };
    const total = (await saved('market_past')) + (await saved('price_past'));
    if (n !== loads) return;
    BuildsBoard.setSearches(total);
    if (visible()) BuildsBoard.drawSwitches();
  }

  host.append(
    BuildsHead.head,
    BuildsBoard.path,
    BuildsHead.empty,
    BuildsBoard.board,
    BuildsList.list,
    BuildsAdd.adding,
    BuildsFiles.files,
    BuildsFinder.finder,
  );
  setShown(BuildsBoard.path, false);
  setShown(BuildsBoard.board, false);
  setShown(BuildsHead.empty, false);

  listen('builds', () => load());
  listen('market-past', () => {
    if (App.view === 'builds') load();
  });
  document.addEventListener('visibilitychange', () => {
    if (owed && visible()) paint();
  });

  refreshers.push(() => {
    if (App.view !== 'builds') return;
    if (owed) paint();
    else if (BuildsView.view()) {
      BuildsBoard.drawSwitches();
      if (BuildsView.build()) BuildsBoard.showPiece(false);
    }
    load();
  });

  // Other scripts reach the tab only through the backend's events and the
  // refreshers.
  return {};
})();

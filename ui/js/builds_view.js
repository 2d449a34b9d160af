// The backend's builds view that every part of the Builds tab draws from,
// with the lookups into it.
'use strict';

const BuildsView = (() => {
  // The last view the backend sent: every build (all), the one in use with
  // its gear and stages (build), and whether the builds could be read.
  // Builds takes each new one with take().
  let view = null;

  function take(next) {
    view = next;
  }

  const buildOf = () => (view ? view.build : null);
  const gearOf = () => {
    const build = buildOf();
    return build && Array.isArray(build.gear) ? build.gear : [];
  };
  const pieceOf = (name) => gearOf().find((p) => p.slot === name) || null;
  const rowOf = (id) => (view ? view.all.find((r) => r.id === id) : null) || null;

  return { view: () => view, take, build: buildOf, gear: gearOf, piece: pieceOf, row: rowOf };
})();

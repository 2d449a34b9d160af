// Play times and the experience figures of a run, as the Tools tab's
// Progress pane and the overlay's run recap show them. The game's log writes
// local times, so the pages read every time of the log as local wall-clock
// time written as if it were UTC.
'use strict';

const Run = (() => {
  // The number formats of compact figures and of tenths, made on first use.
  let compact = null;
  let tenths = null;

  // The time to the next level is only worth showing while it is near.
  const NEAR_NEXT_S = 360000;

  function lengthOf(seconds) {
    const s = Math.max(0, Math.floor(Number(seconds) || 0));
    if (s < 60) return tr('{0} s', s);
    if (s < 3600) return tr('{0} min', Math.floor(s / 60));
    return tr('{0} h {1} min', Math.floor(s / 3600), Math.floor((s % 3600) / 60));
  }

  function deaths(count) {
    return count === 1 ? tr('1 death') : tr('{0} deaths', count);
  }

  function now() {
    const d = new Date();
    const at = Date.UTC(d.getFullYear(), d.getMonth(), d.getDate(), d.getHours(), d.getMinutes(), d.getSeconds());
    return Math.floor(at / 1000);
  }

  function short(number) {
    if (compact === null) compact = new Intl.NumberFormat(LOCALE, { notation: 'compact', maximumSignificantDigits: 3 });
    return compact.format(number);
  }

  // The share of a level in per cent, cut to the tenth: a level at 99.96%
  // is not done yet, so it must not read 100.0%.
  function percent(share) {
    if (tenths === null) tenths = new Intl.NumberFormat(LOCALE, { minimumFractionDigits: 1, maximumFractionDigits: 1 });
    return tenths.format(Math.floor(share * 1000) / 10) + '%';
  }

  function figure() {
    const number = el('b');
    const label = el('span', { class: 'muted' });
    return { node: el('div', { class: 'figure' }, number, label), number, label };
  }

  // The element of the four figures and the experience bar; its `show`
  // takes the `earned` record of log_view, or null to hide it.
  function view() {
    const figures = [figure(), figure(), figure(), figure()];
    const before = el('span', { class: 'before' });
    const won = el('span', { class: 'won' });
    const node = el(
      'div',
      { class: 'run', hidden: true },
      el(
        'div',
        { class: 'figures' },
        figures.map((f) => f.node),
      ),
      el('div', { class: 'exp', 'aria-hidden': 'true' }, before, won),
    );
    let drawn = '';
    const put = (i, number, label) => {
      setText(figures[i].number, number);
      setText(figures[i].label, label);
    };
    node.show = (earned, live) => {
      setShown(node, Boolean(earned));
      if (!earned) return;
      const level = earned.level;
      const from = earned.from_level;
      put(
        0,
        level,
        from !== null && from !== undefined && from !== level ? tr('Level, started at {0}', from) : tr('Level'),
      );
      put(1, short(earned.earned || 0), tr('exp earned'));
      put(2, earned.an_hour === null || earned.an_hour === undefined ? '-' : short(earned.an_hour), tr('exp an hour'));
      const next = earned.next;
      if (live && next !== null && next !== undefined && next < NEAR_NEXT_S)
        put(3, lengthOf(next), tr('to level {0}', level + 1));
      else put(3, percent(earned.share || 0), tr('of level {0}', level));
      const start = clamp(earned.from_share || 0, 0, 1);
      const gain = clamp(Math.max(0, (earned.share || 0) - start), 0, 1 - start);
      const bars = start + ' ' + gain;
      if (bars === drawn) return;
      drawn = bars;
      before.style.transform = 'scaleX(' + start + ')';
      won.style.transform = 'translateX(' + start * 100 + '%) scaleX(' + gain + ')';
    };
    return node;
  }

  return { lengthOf, deaths, now, short, view };
})();

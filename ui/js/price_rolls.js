// The roll line of a numeric stat filter: the track of the values the item
// and its sellers have, split into the mod's tiers when its pool is known,
// with the diamond that sets the filter's limit.
'use strict';

const PriceRolls = (() => {
  // This module keeps no state of its own: each line keeps its own.

  // Room between the tier segments of a track, in pixels.
  const GAP = 3;

  const isNumber = (v) => typeof v === 'number' && Number.isFinite(v);

  const sameIds = (a, b) =>
    Array.isArray(a) && Array.isArray(b) && a.length === b.length && a.every((id, i) => id === b[i]);

  function setStyle(node, name, value) {
    if (node.style.getPropertyValue(name) !== value) node.style.setProperty(name, value);
  }

  // The tiers of a stat filter from the check's mod pool: the tiers, best
  // first, and the index of the item's own tier (or null). None without a
  // ready pool or a matching stat.
  function tiersOf(check, filter) {
    const pool = PriceFilters.pools.get(check.id);
    if (!pool || pool.state !== 'ready') return null;
    if (isNumber(filter.value)) {
      const own = (pool.owned || []).find((o) => sameIds(o.ids, filter.ids));
      if (!own || !Array.isArray(own.tiers) || own.tiers.length === 0) return null;
      return { tiers: own.tiers, own: isNumber(own.tier) ? own.tier : null };
    }
    const mods = [...(pool.mods || [])].sort((a, b) => a.stats.length - b.stats.length);
    for (const mod of mods) {
      for (const stat of mod.stats) {
        if (stat.tiers.length && Boolean(stat.lower) === Boolean(filter.lower) && sameIds(stat.ids, filter.ids)) {
          return { tiers: stat.tiers, own: null };
        }
      }
    }
    return null;
  }

  // The track's scale split into one equal part per tier, the worst on the
  // left. Values are taken as d × value, so better is always higher.
  function ladder(tiers, lower) {
    const d = lower ? -1 : 1;
    const n = tiers.length;
    const segments = [];
    let top = -Infinity;
    for (let k = n - 1; k >= 0; k--) {
      const ends = [d * tiers[k].low, d * tiers[k].high].sort((x, y) => x - y);
      const [a, b] = ends;
      segments.push({ start: Math.max(a, Math.min(top, b)), end: b, low: a, tier: tiers[k] });
      top = Math.max(top, b);
    }
    const place = (v, fill = 0) => {
      const w = d * v;
      for (let i = 0; i < n; i++) {
        const s = segments[i];
        if (s.end >= w) {
          const share = s.end === s.start ? fill : clamp((w - s.start) / (s.end - s.start), 0, 1);
          return (i + share) / n;
        }
      }
      return 1;
    };
    const value = (x) => {
      const i = Math.min(n - 1, Math.floor(x * n));
      const s = segments[i];
      return d * (s.start + (s.end - s.start) * (x * n - i));
    };
    const tierOf = (v) => {
      const w = d * v;
      const i = segments.findIndex((s) => s.end >= w);
      return i < 0 ? 1 : n - i;
    };
    // The item's own value in its tier's segment, from that tier's own low end.
    const ownPlace = (v, tier) => {
      const i = n - 1 - tier;
      const s = segments[i];
      if (!s) return null;
      const share = s.end === s.low ? 0.5 : clamp((d * v - s.low) / (s.end - s.low), 0, 1);
      return (i + share) / n;
    };
    return { n, segments, place, value, tierOf, ownPlace };
  }

  // A seller's value as the track reads it: a lower filter whose own value
  // is not positive counts its sellers' values as minus their size.
  function sellerRoll(filter, v) {
    return filter.lower && !(filter.value > 0) ? -Math.abs(v) : v;
  }

  // Where a stat filter's track lies: its span, drag step and tiers, or null
  // when the span stays a point.
  function trackScale(check, filter, index) {
    const result = PriceState.found.get(check.id);
    const marks = [];
    for (const listing of (result && result.listings) || []) {
      const v = (listing.stat_rolls || [])[index];
      if (isNumber(v) && !marks.includes(sellerRoll(filter, v))) marks.push(sellerRoll(filter, v));
    }
    const tiers = tiersOf(check, filter);
    const values = [
      ...(Array.isArray(filter.range) ? filter.range : []),
      filter.value,
      filter.min,
      filter.max,
      ...marks,
    ];
    if (tiers) for (const t of tiers.tiers) values.push(t.low, t.high);
    const known = values.filter(isNumber);
    if (known.length === 0) return null;
    let lo = Math.min(...known);
    let hi = Math.max(...known);
    const step = known.every(Number.isInteger) ? 1 : known.every((v) => Math.abs(v) < 2.3) ? 0.01 : 0.1;
    if (lo === hi) {
      lo -= Math.abs(lo) / 2;
      hi += Math.abs(hi) / 2;
    }
    if (lo === hi) return null;
    return { lo, hi, step, marks, tiers, steps: tiers ? ladder(tiers.tiers, filter.lower) : null };
  }

  // The track of a numeric stat filter, with the diamond that sets its lower
  // limit (the max of a lower filter).
  function rollLine(check, entry, changed) {
    const filter = entry.filter;
    const key = filter.lower ? 'max' : 'min';
    const other = filter.lower ? 'min' : 'max';
    const line = el('div', { class: 'line' });
    const reach = el('div', { class: 'reach' });
    const own = el('div', { class: 'own' });
    const diamond = el('div', { class: 'diamond', role: 'slider', tabindex: 0, 'aria-label': String(filter.text) });
    const node = el('div', { class: 'track' }, line, reach, own, diamond);
    let scale = null;
    let drawnKey = '';
    let ticks = [];

    // A place (0 … 1) on the track as a CSS length, with the gaps of tiers.
    const at = (x) => {
      const n = scale.steps ? scale.steps.n : 1;
      if (n === 1) return (x * 100).toFixed(3) + '%';
      const i = Math.min(n - 1, Math.floor(x * n));
      const share = x * n - i;
      return 'calc((100% - ' + GAP * (n - 1) + 'px) / ' + n + ' * ' + (i + share).toFixed(5) + ' + ' + GAP * i + 'px)';
    };
    const place = (v) => (scale.steps ? scale.steps.place(v) : clamp((v - scale.lo) / (scale.hi - scale.lo), 0, 1));
    const worst = () => (filter.lower ? scale.hi : scale.lo);
    const limit = () => (isNumber(filter[key]) ? filter[key] : worst());
    const reversed = () => Boolean(filter.lower && scale.steps);

    const set = (v) => {
      const rounded = Math.round(v / scale.step) * scale.step;
      filter[key] = Number(clamp(rounded, scale.lo, scale.hi).toFixed(2));
      filter.enabled = true;
      changed();
    };
    // A pointer's place on the track, from 0 to 1.
    const fromPointer = (e) => {
      const box = line.getBoundingClientRect();
      if (box.width <= 0) return null;
      const px = clamp(e.clientX - box.left, 0, box.width);
      const n = scale.steps ? scale.steps.n : 1;
      if (n === 1) return px / box.width;
      const width = (box.width - GAP * (n - 1)) / n;
      const i = Math.min(n - 1, Math.floor(px / (width + GAP)));
      return (i + clamp((px - i * (width + GAP)) / width, 0, 1)) / n;
    };
    dragLevel(
      node,
      (e) => (scale ? fromPointer(e) : null),
      (x) => {
        node.classList.add('held');
        set(scale.steps ? scale.steps.value(x) : scale.lo + x * (scale.hi - scale.lo));
      },
      () => node.classList.remove('held'),
    );
    diamond.addEventListener('keydown', (e) => {
      if (!scale) return;
      const turn = reversed() ? -1 : 1;
      const moves = { ArrowUp: 1, ArrowRight: 1, ArrowDown: -1, ArrowLeft: -1, PageUp: 10, PageDown: -10 };
      let v;
      if (e.key in moves) v = limit() + moves[e.key] * turn;
      else if (e.key === 'Home') v = reversed() ? scale.hi : scale.lo;
      else if (e.key === 'End') v = reversed() ? scale.lo : scale.hi;
      else return;
      e.preventDefault();
      set(v);
    });

    function drawSegments() {
      const steps = scale.steps;
      line.replaceChildren();
      line.classList.toggle('tiers', Boolean(steps));
      if (!steps) return;
      steps.segments.forEach((s, i) => {
        const tier = s.tier;
        const tip = ['T' + (steps.n - i), String(tier.roll), lower(tr('Item level {0}', tier.level))].join(', ');
        line.append(el('div', { class: 'segment', 'data-tip': tip }, el('div', { class: 'fill' })));
      });
    }

    function drawTicks() {
      for (const t of ticks) t.remove();
      ticks = scale.marks.map((v) => {
        const tick = el('div', { class: 'tick' });
        tick.style.left = at(place(v));
        node.insertBefore(tick, own);
        animate(tick, { opacity: 0 }, { opacity: 1 }, 200);
        return tick;
      });
    }

    function draw() {
      const before = scale !== null;
      scale = trackScale(check, filter, entry.index);
      setShown(node, scale !== null);
      if (before !== (scale !== null)) PriceState.touched = true;
      if (!scale) return;
      const steps = scale.steps;
      const keyNow = JSON.stringify([scale.lo, scale.hi, scale.marks, scale.tiers]);
      if (keyNow !== drawnKey) {
        drawnKey = keyNow;
        drawSegments();
        drawTicks();
      }
      let mine = null;
      if (isNumber(filter.value)) {
        mine = steps && scale.tiers.own !== null ? steps.ownPlace(filter.value, scale.tiers.own) : place(filter.value);
      }
      setShown(own, mine !== null);
      if (mine !== null) setStyle(own, 'left', at(mine));
      const x = place(limit());
      setStyle(diamond, 'left', at(x));
      let from = x;
      let to = isNumber(filter[other]) ? place(filter[other]) : 1;
      if (filter.lower && !steps) {
        from = isNumber(filter.min) ? place(filter.min) : 0;
        to = x;
      }
      if (to < from) [from, to] = [to, from];
      if (steps) {
        // Each tier's segment fills its own share of the reached part.
        [...line.children].forEach((segment, i) => {
          const a = clamp(from * steps.n - i, 0, 1);
          const b = clamp(to * steps.n - i, 0, 1);
          setStyle(segment.firstChild, 'left', (a * 100).toFixed(3) + '%');
          setStyle(segment.firstChild, 'width', ((b - a) * 100).toFixed(3) + '%');
        });
      } else {
        setStyle(reach, 'left', at(from));
        setStyle(reach, 'width', 'calc(' + at(to) + ' - ' + at(from) + ')');
      }
      setAttr(diamond, 'aria-valuemin', scale.lo);
      setAttr(diamond, 'aria-valuemax', scale.hi);
      setAttr(diamond, 'aria-valuenow', limit());
      const size = number(Math.abs(limit()));
      setAttr(diamond, 'aria-valuetext', steps ? tr('{0}, tier {1}', size, steps.tierOf(limit())) : number(limit()));
    }
    return { node, draw };
  }

  return { isNumber, ladder, line: rollLine };
})();

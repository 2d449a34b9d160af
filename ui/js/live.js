// The Auto helper tab: the life and mana figures with their trigger lines,
// the level panels, the energy shield, the switches, the waiting states and
// the live picture loop.
'use strict';

const Live = (() => {
  // The rules of the panels not saved yet, by trigger id: a panel shows its
  // trigger's defaults until the player changes something.
  const liveSpares = {};
  // The views of the two globes, the level panels and the shield panel.
  const globeViews = [];
  const levelViews = [];
  let shieldView = null;
  // Whether the game was played since it started: a game that stops playing
  // then waits with "aren't on screen" rather than "loading".
  let played = false;
  // Playing without found globes opens the notice after LOST_MS, on its own
  // timer: the statuses meanwhile are all the same.
  let lostTimer = 0;
  let lostLong = false;

  // The three triggers the tab shows, with the defaults of a rule not saved yet.
  const LIVE = [
    {
      id: 'life-flask',
      globe: 'life',
      title: 'Life',
      name: 'Life flask',
      key: 0x31,
      below: 0.5,
      sound: 'bell',
      cooldown: 2500,
    },
    {
      id: 'mana-flask',
      globe: 'mana',
      title: 'Mana',
      name: 'Mana flask',
      key: 0x32,
      below: 0.3,
      sound: 'drop',
      cooldown: 3000,
    },
    {
      id: 'energy-shield',
      globe: 'energy_shield',
      title: 'Energy shield',
      name: 'Energy shield',
      key: 0x33,
      below: 0.25,
      sound: 'chime',
      cooldown: 3000,
    },
  ];
  const FRAME_MS = 100;
  const LOST_MS = 2000;
  const WAITING = {
    minimized: ['The game is minimized', 'Open it to see your life and mana.'],
    noGame: ["Path of Exile 2 isn't running", 'Start it in Windowed or Windowed Fullscreen.'],
    played: ["Your life and mana aren't on screen", 'The game is loading, or a menu is covering them.'],
    found: ['Waiting for the game to load', "Your life and mana show up once you're playing."],
    fresh: ['Waiting for the game to load', "Once you're playing, fill your life and mana so they can be found."],
  };

  function watchesGlobe(rule, globe) {
    const c = main(rule.condition);
    return Boolean(c) && c.kind === 'globe' && c.globe === globe;
  }

  function liveRule(trigger) {
    const rules = App.cfg ? App.cfg.rules : [];
    const own = rules.find((r) => r.id === trigger.id && watchesGlobe(r, trigger.globe));
    if (own) return own;
    const other = rules.find((r) => watchesGlobe(r, trigger.globe));
    if (other) return other;
    if (!liveSpares[trigger.id]) {
      liveSpares[trigger.id] = {
        id: trigger.id,
        name: trigger.name,
        enabled: true,
        key: trigger.key,
        sound: trigger.sound,
        mode: 'disabled',
        cooldown_ms: trigger.cooldown,
        debounce_ticks: 2,
        condition: { kind: 'globe', globe: trigger.globe, below: trigger.below, tuning: { ...TUNING } },
      };
    }
    return liveSpares[trigger.id];
  }

  function saved(rule) {
    return Boolean(App.cfg) && App.cfg.rules.includes(rule);
  }

  function touchRule(trigger, rule) {
    if (!saved(rule)) {
      if (!roomForRule()) return;
      const taken = (id) => App.cfg.rules.some((r) => r.id === id);
      let id = trigger.id;
      for (let n = 2; taken(id); n++) id = trigger.id + '-' + n;
      rule.id = id;
      App.cfg.rules.push(rule);
      delete liveSpares[trigger.id];
    }
    saveSoon();
  }

  function liveReading(rule) {
    return saved(rule) ? reading(rule) : UNREAD;
  }

  function hitNow(rule) {
    const r = liveReading(rule);
    return Boolean(r.hit) && acts(rule) && Boolean(App.status && App.status.armed);
  }

  // The thousands of an amount grouped with commas, as 1,234/2,000.
  function amountText(amount) {
    const group = (n) => String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
    return group(amount.now) + '/' + group(amount.max);
  }

  function buildGlobe(trigger, index) {
    const title = tr(trigger.title);
    const canvas = el('canvas', {
      class: 'live-picture',
      role: 'img',
      'aria-label': tr('Your {0}, live from your game', lower(title)),
    });
    const plate = Plate.build(trigger.globe);
    const ns = 'http://www.w3.org/2000/svg';
    const layer = document.createElementNS(ns, 'svg');
    layer.setAttribute('class', 'marks');
    layer.setAttribute('preserveAspectRatio', 'none');
    const make = (tag, cls) => {
      const n = document.createElementNS(ns, tag);
      n.setAttribute('class', cls);
      return n;
    };
    const shadow = make('line', 'shadow');
    const line = make('line', 'line');
    const amount = make('text', 'amount');
    amount.setAttribute('text-anchor', 'middle');
    amount.setAttribute('dominant-baseline', 'central');
    const handle = make('g', 'handle');
    handle.setAttribute('role', 'slider');
    handle.setAttribute('tabindex', '0');
    handle.setAttribute('aria-label', tr('{0} trigger level', title));
    handle.setAttribute('aria-valuemin', '5');
    handle.setAttribute('aria-valuemax', '95');
    const gem = make('rect', 'gem');
    handle.append(gem);
    layer.append(shadow, line, amount, handle);
    const cover = el('div', { class: 'cover' }, tr('Something is in front of it.'));
    const figure = el('figure', { class: 'globe ' + trigger.globe }, canvas, plate, layer, cover);

    let seen = null;
    let drawn = null;
    const rule = () => liveRule(trigger);
    const insets = () => {
      if (!seen || seen.drawing) return { bottom: Plate.PLATE.bottom, top: Plate.PLATE.top };
      const t = main(rule().condition).tuning || TUNING;
      return { bottom: t.bottom_inset, top: t.top_inset };
    };
    const heightOf = (v) => {
      const { bottom, top } = insets();
      return seen.gy + seen.r - 2 * seen.r * (bottom + v * (1 - bottom - top));
    };

    function drawLine() {
      if (!seen) return;
      const v = level(rule());
      const { gx, gy, r, w } = seen;
      const y = heightOf(v);
      const h = Math.sqrt(Math.max(0, r * r - (y - gy) * (y - gy)));
      for (const n of [shadow, line]) {
        setAttr(n, 'x1', gx - h);
        setAttr(n, 'x2', gx + h);
        setAttr(n, 'y1', y);
        setAttr(n, 'y2', y);
      }
      const unit = w / 448;
      const side = 19 * unit;
      const end = gx < w / 2 ? gx + h : gx - h;
      setAttr(gem, 'x', end - side / 2);
      setAttr(gem, 'y', y - side / 2);
      setAttr(gem, 'width', side);
      setAttr(gem, 'height', side);
      setAttr(gem, 'transform', `rotate(45 ${end} ${y})`);
      if (layer.style.getPropertyValue('--unit') !== String(unit)) layer.style.setProperty('--unit', String(unit));
      setAttr(amount, 'x', gx);
      setAttr(amount, 'y', y < gy + 0.1 * r ? gy + 0.48 * r : gy - 0.26 * r);
      setAttr(handle, 'aria-valuenow', Math.round(v * 100));
    }

    function aim(geometry) {
      figure.classList.toggle('seen', true);
      const drawing = Boolean(geometry.drawing);
      const switched = drawn !== drawing;
      figure.classList.toggle('drawn', drawing);
      drawn = drawing;
      const same =
        seen &&
        seen.w === geometry.w &&
        seen.h === geometry.h &&
        seen.gx === geometry.gx &&
        seen.gy === geometry.gy &&
        seen.r === geometry.r;
      seen = geometry;
      if (!same) {
        layer.setAttribute('viewBox', `0 0 ${geometry.w} ${geometry.h}`);
        drawLine();
      }
      if (switched) animate(layer, { opacity: 0 }, { opacity: 1 }, 240);
    }

    const drawing = () => ({
      drawing: true,
      w: Plate.PLATE.width,
      h: Plate.PLATE.height,
      gx: trigger.globe === 'mana' ? Plate.PLATE.width - Plate.PLATE.x : Plate.PLATE.x,
      gy: Plate.PLATE.y,
      r: Plate.PLATE.r,
    });

    const set = (v) => {
      main(rule().condition).below = clamp(Math.round(v * 100) / 100, 0.05, 0.95);
      touchRule(trigger, rule());
      drawLine();
      if (levelViews[index]) levelViews[index].show();
    };

    dragLevel(
      layer,
      (e) => {
        if (!seen) return null;
        const box = layer.getBoundingClientRect();
        if (box.height <= 0) return null;
        const y = ((e.clientY - box.top) / box.height) * seen.h;
        const { bottom, top } = insets();
        return ((seen.gy + seen.r - y) / (2 * seen.r) - bottom) / (1 - bottom - top);
      },
      set,
    );
    keyLevel(handle, () => level(rule()), set, 0.05, 0.95, 0.01, 0.1);

    return {
      figure,
      trigger,
      frame(crop) {
        if (canvas.width !== crop.w || canvas.height !== crop.h) {
          canvas.width = crop.w;
          canvas.height = crop.h;
        }
        canvas.getContext('2d').putImageData(new ImageData(crop.pixels, crop.w, crop.h), 0, 0);
        aim({ drawing: false, w: crop.w, h: crop.h, gx: crop.gx, gy: crop.gy, r: crop.r });
        figure.classList.toggle('covered', crop.covered);
      },
      draw(hidden) {
        const r = rule();
        const read = liveReading(r);
        const shown = levelFor(trigger.globe, read.value);
        if (shown === null || shown === undefined) {
          if (plate.shown() === null) plate.level(0);
        } else {
          plate.level(shown);
        }
        const es = liveReading(liveRule(LIVE[2]));
        plate.shield(levelFor('energy_shield', es.value) || 0);
        plate.key(keyName(r));
        const covered = Boolean(hidden) || (saved(r) && r.enabled && liveReading(r) !== UNREAD && read.value === null);
        figure.classList.toggle('covered', covered);
        figure.classList.toggle('unread', covered || shown === null || shown === undefined);
        aim(drawing());
      },
      show() {
        drawLine();
        const r = rule();
        const read = liveReading(r);
        figure.classList.toggle('low', hitNow(r));
        const got = amountFor(trigger.globe, read.value);
        setText(amount, got ? amountText(got) : '');
      },
      useDrawing() {
        aim(drawing());
      },
    };
  }

  function buildLevel(trigger, index) {
    const rule = () => liveRule(trigger);
    const value = el('span', { class: 'value' });
    const lineText = el('span', { class: 'muted' });
    const changed = () => {
      touchRule(trigger, rule());
      refreshAll();
    };
    const key = ruleKey(rule, changed);
    const mode = modeChoice(rule, () => $('live-ban'), changed);
    const sound = soundChoice(rule, changed);
    const head = el('div', { class: 'head' }, el('h3', {}, tr(trigger.title)), value);
    const panel = el(
      'section',
      { class: 'panel level-panel ' + trigger.globe },
      head,
      el('div', { class: 'spread' }, lineText, el('div', { class: 'pair' }, el('span', {}, tr('Key')), key)),
      mode,
      sound,
    );
    return {
      panel,
      head,
      show() {
        const r = rule();
        const low = hitNow(r);
        const shown = levelFor(trigger.globe, liveReading(r).value);
        if (low && r.mode === 'alert_only') {
          setText(value, tr('Press {0}', keyName(r)));
          value.classList.toggle('warn', true);
        } else {
          setText(value, pct(shown));
          value.classList.toggle('warn', low);
        }
        const hud = App.cfg && App.cfg.hud;
        const waitingShield = trigger.globe === 'energy_shield' && isPlaying() && hud && hud.es === false;
        setText(lineText, waitingShield ? tr("Your shield hasn't shown up yet") : tr('Triggers at {0}', pct(level(r))));
        key.show();
        mode.show();
        sound.show();
        panel.classList.toggle('low', low);
      },
    };
  }

  function buildShield() {
    const trigger = LIVE[2];
    const view = buildLevel(trigger, 2);
    const rule = () => liveRule(trigger);
    const amount = el('span', { class: 'muted amount' });
    view.head.insertBefore(amount, view.head.lastChild);
    const bar = levelBar(
      tr('Energy shield trigger level'),
      (v) => {
        main(rule().condition).below = v;
        touchRule(trigger, rule());
        view.show();
      },
      null,
      {},
    );
    const left = el('div', { class: 'shield-left' }, view.head, bar);
    view.panel.prepend(left);
    const right = el('div', { class: 'shield-right' }, [...view.panel.childNodes].slice(1));
    view.panel.append(right);
    $('shield').replaceChildren(view.panel);
    const show = view.show;
    view.show = () => {
      show();
      const r = rule();
      bar.mark(level(r));
      const read = liveReading(r);
      bar.fill(levelFor('energy_shield', read.value), 'var(--energy_shield)');
      const got = amountFor('energy_shield', read.value);
      setText(amount, got ? amountText(got) : '');
    };
    return view;
  }

  const shieldOnly = toggle(tr('Only trigger life after your shield breaks'), (on) => {
    const trigger = LIVE[0];
    const r = liveRule(trigger);
    r.condition = shieldFirst(main(r.condition), on);
    touchRule(trigger, r);
    refreshAll();
  });
  const gamePicture = toggle(tr('Show the real game instead of a drawing'), (on) => {
    App.cfg.game_picture = on;
    saveSoon();
    for (const view of globeViews) if (!on) view.useDrawing();
    refreshAll();
    watchGame();
  });

  function drawPlates() {
    if (!App.cfg || App.cfg.game_picture || !isPlaying()) return;
    const hidden = (App.status && App.status.globes_hidden) || [];
    globeViews.forEach((view, i) => view.draw(hidden[i]));
  }

  function showLive() {
    if (!App.cfg) return;
    for (const view of globeViews) view.show();
    for (const view of levelViews) view.show();
    shieldOnly.set(shieldLimit(liveRule(LIVE[0]).condition) !== null);
    gamePicture.set(App.cfg.game_picture);
    drawPlates();
    setText($('price-key'), App.cfg.price.shortcut);
  }

  function showWaiting(row) {
    const box = $('waiting');
    const [titleKey, textKey] = WAITING[row];
    const heading = box.querySelector('h2');
    const text = box.querySelector('p');
    if (box.hidden) {
      setText(heading, tr(titleKey));
      setText(text, tr(textKey));
    } else {
      swapText(heading, tr(titleKey));
      swapText(text, tr(textKey));
    }
    setShown(box, true);
  }

  // What the tab keeps of every status, shown or not.
  function noteLive(status) {
    const playing = status.game_state === 'playing';
    if (playing) played = true;
    else if (!(status.game || status.minimized)) played = false;
    if (!playing || status.hud_detected) {
      clearTimeout(lostTimer);
      lostTimer = 0;
      lostLong = false;
    } else if (!lostTimer && !lostLong) {
      lostTimer = setTimeout(() => {
        lostTimer = 0;
        lostLong = true;
        if (App.view === 'live' && !document.hidden) openSlot($('lost'), true);
      }, LOST_MS);
    }
  }

  // Draws the tab from the last status; only what changed is written.
  function drawLive() {
    const status = App.status;
    if (!status || !App.cfg) return;
    const playing = status.game_state === 'playing';
    const stage = $('pictures');
    if (!playing) {
      let row = 'fresh';
      if (status.minimized) row = 'minimized';
      else if (!status.game) row = 'noGame';
      else if (played) row = 'played';
      else if (status.hud_detected) row = 'found';
      showWaiting(row);
    } else {
      setShown($('waiting'), false);
    }
    stage.classList.toggle('faded', !playing);
    setInert(stage, !playing);
    openSlot($('lost'), lostLong);
    for (const view of globeViews) view.show();
    drawPlates();
    if (shieldView) shieldView.show();
    for (const view of levelViews) view.show();
    SkillBar.showStates();
    const hint = $('price-hint');
    if (status.price_key_busy) {
      setText(hint, tr('Another app uses {0}. Close it or change the key.', App.cfg.price.shortcut));
      if (hint.className !== 'warn') hint.className = 'warn';
    } else {
      setText(hint, tr('while you point at an item'));
      if (hint.className !== 'muted') hint.className = 'muted';
    }
  }

  // The two crops of a live_view answer, or null when it holds none.
  function readPictures(buffer) {
    if (!buffer || buffer.byteLength <= 48) return null;
    const head = new DataView(buffer, 0, 48);
    const crops = [];
    let at = 48;
    for (let i = 0; i < 2; i++) {
      const f = (k) => head.getFloat32((i * 6 + k) * 4, true);
      const w = Math.round(f(0));
      const h = Math.round(f(1));
      crops.push({ w, h, gx: f(2), gy: f(3), r: f(4), covered: f(5) === 1 });
    }
    for (const crop of crops) {
      const size = crop.w * crop.h * 4;
      if (crop.w <= 0 || crop.h <= 0 || at + size > buffer.byteLength) return null;
      crop.pixels = new Uint8ClampedArray(buffer, at, size);
      at += size;
    }
    return crops;
  }

  // The live picture, while it is on the shown tab.
  const watchGame = loopWhile(
    () => Boolean(App.cfg && App.cfg.game_picture) && App.view === 'live' && !document.hidden && isPlaying(),
    async () => {
      try {
        const answer = await invoke('live_view');
        const crops = App.cfg.game_picture ? readPictures(answer) : null;
        if (crops) crops.forEach((crop, i) => globeViews[i].frame(crop));
      } catch (e) {
        console.warn('live view', e);
      }
    },
    FRAME_MS,
  );

  // Built once, when the page loads.
  (() => {
    LIVE.slice(0, 2).forEach((trigger, i) => {
      const view = buildGlobe(trigger, i);
      globeViews.push(view);
      $('pictures').append(view.figure);
    });
    LIVE.slice(0, 2).forEach((trigger, i) => {
      const view = buildLevel(trigger, i);
      levelViews.push(view);
      $('levels').append(view.panel);
    });
    shieldView = buildShield();
    $('shield-only').replaceWith(Object.assign(shieldOnly, { id: 'shield-only' }));
    $('game-picture').replaceWith(Object.assign(gamePicture, { id: 'game-picture' }));
    $('look-again').addEventListener('click', () => findGlobes());
    for (const view of globeViews) view.useDrawing();
    refreshers.push(() => {
      showLive();
      if (shieldView) shieldView.show();
    });
  })();

  return { LIVE, noteLive, drawLive, watchGame };
})();

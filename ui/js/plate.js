// The drawn globe plates of the Auto helper tab: vector art whose liquid
// follows the measured level.
'use strict';

const Plate = (() => {
  // How many plates were built, which makes each one's SVG ids its own.
  let plateCount = 0;

  const PLATE = { width: 448, height: 262, x: 159, y: 131, r: 92, bottom: 0.04, top: 0 };
  const FILL_MS = 260;

  const PLATE_INK = { ink: '#d6a65a', pale: '#f0d59a', paper: '#0b0906', dim: '#6d5a36' };
  const LIQUIDS = {
    life: { fill: '#a51f28', dark: '#5c0a11', light: '#f0786a' },
    mana: { fill: '#2452bd', dark: '#0c2160', light: '#86b2ff' },
  };

  function svgNode(tag, attrs, ...children) {
    const node = document.createElementNS('http://www.w3.org/2000/svg', tag);
    for (const [k, v] of Object.entries(attrs || {})) node.setAttribute(k, String(v));
    for (const c of children.flat()) if (c) node.append(c);
    return node;
  }

  function polar(cx, cy, radius, degrees) {
    const a = (degrees * Math.PI) / 180;
    return [cx + radius * Math.cos(a), cy + radius * Math.sin(a)];
  }

  function arcPath(cx, cy, r1, r2, from, to) {
    const [a, b] = polar(cx, cy, r2, from);
    const [c, d] = polar(cx, cy, r2, to);
    const [e, f] = polar(cx, cy, r1, to);
    const [g, h] = polar(cx, cy, r1, from);
    return `M${a} ${b}A${r2} ${r2} 0 0 1 ${c} ${d}L${e} ${f}A${r1} ${r1} 0 0 0 ${g} ${h}Z`;
  }

  // Life: rays, shield stones on the right half and teeth on the left half.
  function lifeOrnaments(cx, cy) {
    const parts = [];
    for (let i = 0; i < 24; i++) {
      const deg = i * 15;
      if (i % 2 === 0) {
        const [x1, y1] = polar(cx, cy, 120, deg - 3);
        const [x2, y2] = polar(cx, cy, 150, deg);
        const [x3, y3] = polar(cx, cy, 120, deg + 3);
        parts.push(svgNode('path', { d: `M${x1} ${y1}L${x2} ${y2}L${x3} ${y3}`, class: 'ray' }));
      } else {
        const [x1, y1] = polar(cx, cy, 120, deg);
        const [qx, qy] = polar(cx, cy, 132, deg + 6);
        const [x2, y2] = polar(cx, cy, 142, deg);
        parts.push(svgNode('path', { d: `M${x1} ${y1}Q${qx} ${qy} ${x2} ${y2}`, class: 'ray' }));
      }
    }
    const stones = [];
    for (let i = 0; i < 8; i++) {
      const from = -86 + i * 22;
      const t = i / 8;
      const mix = (a, b) => Math.round(a + (b - a) * t);
      const colour = `rgb(${mix(0xa9, 0x4a)},${mix(0xe6, 0x86)},${mix(0xf2, 0xcf)})`;
      const stone = svgNode('path', {
        d: arcPath(cx, cy, 99, 115, from, from + 18.5),
        class: 'stone',
        'data-lit': colour,
      });
      stones.push(stone);
      parts.push(stone);
    }
    for (let i = 0; i < 30; i++) {
      const from = 94 + i * 6;
      const [x1, y1] = polar(cx, cy, 99, from);
      const [x2, y2] = polar(cx, cy, 115, from + 3);
      const [x3, y3] = polar(cx, cy, 99, from + 6);
      parts.push(svgNode('path', { d: `M${x1} ${y1}L${x2} ${y2}L${x3} ${y3}`, class: 'tooth' }));
    }
    return { parts, stones };
  }

  // Mana: five rings, eight stars and twelve moon phases.
  function manaOrnaments(cx, cy) {
    const parts = [];
    [132, 146, 160, 174, 188].forEach((radius, i) =>
      parts.push(svgNode('circle', { cx, cy, r: radius, class: i % 2 ? 'ring dotted' : 'ring' })),
    );
    for (let i = 0; i < 8; i++) {
      const [sx, sy] = polar(cx, cy, 160, i * 45 + 22.5);
      parts.push(
        svgNode('path', {
          d: `M${sx} ${sy - 9}L${sx + 2.5} ${sy - 2.5}L${sx + 9} ${sy}L${sx + 2.5} ${sy + 2.5}L${sx} ${sy + 9}L${sx - 2.5} ${sy + 2.5}L${sx - 9} ${sy}L${sx - 2.5} ${sy - 2.5}Z`,
          class: 'star',
        }),
      );
    }
    for (let i = 0; i < 12; i++) {
      const [mx, my] = polar(cx, cy, 107, i * 30);
      const phase = Math.cos((i / 12) * 2 * Math.PI) * 5;
      parts.push(
        svgNode('path', {
          d: `M${mx} ${my - 6}A6 6 0 1 1 ${mx} ${my + 6}A${Math.abs(phase)} 6 0 1 ${phase > 0 ? 0 : 1} ${mx} ${my - 6}Z`,
          class: 'moon',
        }),
      );
    }
    return { parts, stones: [] };
  }

  function buildPlate(kind) {
    const id = 'plate-' + ++plateCount;
    const liquid = LIQUIDS[kind];
    const { x: cx, y: cy, r } = PLATE;
    const ornaments = kind === 'life' ? lifeOrnaments(cx, cy) : manaOrnaments(cx, cy);
    const clipRect = svgNode('rect', { x: 0, y: cy + r, width: PLATE.width, height: 0 });
    const surface = svgNode('ellipse', { cx, cy: cy + r, rx: 0, ry: 0, fill: liquid.light, opacity: 0 });
    const flaskTop = kind === 'life' ? 'M360 150h26v10l8 8v40h-42v-40l8-8z' : 'M366 150h14v14a22 22 0 1 1 -14 0z';
    const sign =
      kind === 'life'
        ? svgNode('circle', { cx: 373, cy: 124, r: 9, class: 'sign' })
        : svgNode('path', { d: 'M378 114a11 11 0 1 0 0 20a8 8 0 1 1 0 -20z', class: 'sign' });
    const chip = svgNode('rect', { y: 222 - 13.5, height: 27, rx: 3, class: 'chip' });
    const chipText = svgNode('text', {
      x: 373,
      y: 222,
      class: 'chip-text',
      'text-anchor': 'middle',
      'dominant-baseline': 'central',
    });
    const art = svgNode(
      'g',
      { transform: kind === 'mana' ? `translate(${PLATE.width} 0) scale(-1 1)` : '' },
      svgNode('rect', { x: 0, y: 0, width: PLATE.width, height: PLATE.height, fill: PLATE_INK.paper }),
      ornaments.parts,
      svgNode('circle', { cx, cy, r, fill: '#120d08' }),
      [0.35, 0.6, 0.85].map((k) => svgNode('ellipse', { cx, cy, rx: r * k, ry: r, class: 'contour' })),
      svgNode('g', { 'clip-path': `url(#${id}-clip)` }, svgNode('circle', { cx, cy, r, fill: `url(#${id}-liquid)` })),
      surface,
      svgNode('circle', { cx, cy, r: 96, class: 'frame-ring' }),
      svgNode('path', { d: 'M332 250V110a41 41 0 0 1 82 0v140', class: 'alcove' }),
      sign,
      svgNode('path', { d: flaskTop, fill: `url(#${id}-liquid)`, class: 'flask' }),
      svgNode('rect', { x: 4, y: 4, width: PLATE.width - 8, height: PLATE.height - 8, class: 'frame-line' }),
    );
    const chipGroup = svgNode('g', { class: 'key-chip' }, chip, chipText);
    const svg = svgNode(
      'svg',
      { class: 'plate', viewBox: `0 0 ${PLATE.width} ${PLATE.height}`, 'aria-hidden': 'true' },
      svgNode(
        'defs',
        {},
        svgNode('clipPath', { id: id + '-clip' }, clipRect),
        svgNode(
          'radialGradient',
          { id: id + '-liquid', cx: '40%', cy: '35%', r: '75%' },
          svgNode('stop', { offset: '0', 'stop-color': liquid.light }),
          svgNode('stop', { offset: '0.45', 'stop-color': liquid.fill }),
          svgNode('stop', { offset: '1', 'stop-color': liquid.dark }),
        ),
      ),
      art,
      chipGroup,
    );
    const chipX = kind === 'life' ? 373 : PLATE.width - 373;
    chipText.setAttribute('x', String(chipX));
    let shown = null;
    let wanted = null;
    let frame = 0;
    let keyShown = null;

    function paint(v) {
      shown = v;
      const y = cy + r - 2 * r * (PLATE.bottom + v * (1 - PLATE.bottom));
      clipRect.setAttribute('y', String(y));
      clipRect.setAttribute('height', String(Math.max(0, PLATE.height - y)));
      const half = Math.sqrt(Math.max(0, r * r - (y - cy) * (y - cy)));
      surface.setAttribute('cy', String(y));
      surface.setAttribute('rx', String(half));
      surface.setAttribute('ry', String(half * 0.07));
      surface.setAttribute('opacity', String(clamp(Math.min(v / 0.02, (1 - v) / 0.02), 0, 1)));
    }

    svg.level = (v) => {
      if (v === wanted) return;
      wanted = v;
      cancelAnimationFrame(frame);
      if (shown === null || stillness.matches) {
        paint(v);
        return;
      }
      const from = shown;
      const start = performance.now();
      const step = (now) => {
        const t = clamp((now - start) / FILL_MS, 0, 1);
        paint(from + (v - from) * t);
        if (t < 1) frame = requestAnimationFrame(step);
      };
      frame = requestAnimationFrame(step);
    };
    svg.shown = () => shown;
    svg.shield = (v) => {
      const lit = Math.ceil((v || 0) * 8 - 0.25);
      ornaments.stones.forEach((stone, i) => {
        setAttr(stone, 'fill', 7 - i < lit ? stone.getAttribute('data-lit') : '#1c1a16');
      });
    };
    svg.key = (name) => {
      if (name === keyShown) return;
      keyShown = name;
      const length = String(name).length;
      const size = Math.min(20, 1400 / Math.max(1, 10 * length));
      const width = Math.max(34, length * size * 0.56 + 14);
      chip.setAttribute('x', String(chipX - width / 2));
      chip.setAttribute('width', String(width));
      chipText.style.fontSize = size + 'px';
      chipText.textContent = name;
    };
    svg.shield(0);
    return svg;
  }

  return { PLATE, build: buildPlate };
})();

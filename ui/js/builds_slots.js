// The builds' gear slots in the order of the doll, and the line drawing of
// each kind of piece, by its slot or, for some item classes, by its class.
'use strict';

const BuildsSlots = (() => {
  // [slot, label, drawing], in the order of the doll.
  const SLOTS = [
    ['weapon1', 'Weapon', 'blade'],
    ['offhand1', 'Other hand', 'shield'],
    ['weapon2', 'Weapon, second set', 'blade'],
    ['offhand2', 'Other hand, second set', 'shield'],
    ['helmet', 'Helmet', 'helmet'],
    ['body', 'Body armour', 'body'],
    ['gloves', 'Gloves', 'gloves'],
    ['boots', 'Boots', 'boots'],
    ['amulet', 'Amulet', 'amulet'],
    ['belt', 'Belt', 'belt'],
    ['ring1', 'Left ring', 'ring'],
    ['ring2', 'Right ring', 'ring'],
    ['life_flask', 'Life flask', 'flask'],
    ['mana_flask', 'Mana flask', 'flask'],
    ['charm1', 'Charm', 'charm'],
    ['charm2', 'Charm', 'charm'],
    ['charm3', 'Charm', 'charm'],
  ];
  const LABEL_OF = new Map(SLOTS.map(([slot, label]) => [slot, label]));
  const DRAWING_OF = new Map(SLOTS.map(([slot, , drawing]) => [slot, drawing]));

  // Item classes drawn as another kind than their slot's.
  const CLASS_DRAWINGS = {
    blade: ['Daggers', 'Claws', 'One Hand Swords', 'Two Hand Swords'],
    talisman: ['Talismans'],
    mace: ['One Hand Maces', 'Two Hand Maces', 'One Hand Axes', 'Two Hand Axes', 'Flails', 'Sceptres'],
    staff: ['Staves', 'Quarterstaves', 'Wands', 'Spears'],
    bow: ['Bows', 'Crossbows'],
    shield: ['Shields', 'Bucklers', 'Targes', 'Foci'],
    quiver: ['Quivers'],
  };
  const DRAWING_OF_CLASS = new Map(
    Object.entries(CLASS_DRAWINGS).flatMap(([drawing, classes]) => classes.map((c) => [c, drawing])),
  );

  // Line drawings on a 64 by 64 grid: [path, filled] pairs.
  const DRAWINGS = {
    blade: [
      ['M32 4l5 7v29h-10V11z', true],
      ['M19 40h26v5H19z', true],
      ['M29.5 45h5v11h-5z', true],
      ['M32 56a3 3 0 1 1 0 6a3 3 0 1 1 0-6z', true],
      ['M32 12v26', false],
    ],
    talisman: [
      ['M32 3v11', false],
      ['M32 14a14 14 0 1 1 0 28a14 14 0 1 1 0-28z', true],
      ['M32 21l6 7-6 7-6-7z', false],
      ['M32 42v8M27 50h10l-2 10h-6z', true],
    ],
    mace: [
      ['M30 28h4v32h-4z', true],
      ['M32 6a12 12 0 1 1 0 24a12 12 0 1 1 0-24z', true],
      ['M32 1v5M32 30v0M15 18h5M44 18h5M20 6l4 4M44 6l-4 4M20 30l4-4M44 30l-4-4', false],
      ['M26 18h12M32 12v12', false],
    ],
    staff: [
      ['M30 16h4v46h-4z', true],
      ['M32 3a7 7 0 1 1 0 14a7 7 0 1 1 0-14z', true],
      ['M24 14c-6-4-6-10 0-12M40 14c6-4 6-10 0-12', false],
      ['M28 30h8M28 46h8', false],
    ],
    bow: [
      ['M22 5c26 10 26 44 0 54', false],
      ['M22 5v54', false],
      ['M8 32h46M47 27l7 5-7 5M8 28l4 4-4 4', false],
      ['M19 3h6v5h-6zM19 56h6v5h-6z', true],
    ],
    shield: [
      ['M32 5l22 8v19c0 14-10 22-22 28C20 54 10 46 10 32V13z', true],
      ['M32 13v40M18 28h28', false],
      ['M32 13l14 5v14c0 9-6 15-14 19', false],
    ],
    quiver: [
      ['M22 18h20l-4 42H26z', true],
      ['M26 18l-5-14M32 18V3M38 18l5-14', false],
      ['M18 4l3 6 4-5M28 3l4 5 4-5M39 5l4 5 3-6', false],
      ['M24 30h16M25 44h14', false],
    ],
    helmet: [
      ['M12 42c0-22 9-34 20-34s20 12 20 34v10H41V38H23v14H12z', true],
      ['M32 8v28M23 38c0-6 4-10 9-10s9 4 9 10', false],
      ['M12 42h11M41 42h11', false],
    ],
    body: [
      ['M21 7l6 5h10l6-5 14 9-6 13-5-2v30H18V27l-5 2-6-13z', true],
      ['M27 12l5 8 5-8M32 20v37', false],
      ['M18 36h28M18 46h28', false],
    ],
    gloves: [
      [
        'M20 60V38l-5-14c-1-4 4-6 6-2l4 8V12c0-4 5-4 5 0v16V8c0-4 6-4 6 0v20V10c0-4 6-4 6 0v20V16c0-4 6-4 6 0v24l-4 20z',
        true,
      ],
      ['M20 50h24', false],
    ],
    boots: [
      ['M20 5h18v31l15 8c5 3 5 13 0 13H15V46l5-6z', true],
      ['M20 13h18M38 36c-4 3-10 3-18 4', false],
      ['M15 50h40', false],
    ],
    amulet: [
      ['M16 5c0 18 7 30 16 33c9-3 16-15 16-33', false],
      ['M32 36l10 12-10 12-10-12z', true],
      ['M32 43l4 5-4 5-4-5z', false],
    ],
    belt: [
      ['M4 26h56v12H4z', true],
      ['M23 21h18v22H23z', true],
      ['M29 28h6v8h-6zM35 32h10', false],
      ['M10 26v12M52 26v12', false],
    ],
    ring: [
      ['M32 22a18 18 0 1 1 0 36a18 18 0 1 1 0-36zM32 28a12 12 0 1 0 0 24a12 12 0 1 0 0-24z', true],
      ['M32 6l8 8-8 8-8-8z', true],
      ['M26 14h12', false],
    ],
    flask: [
      ['M25 5h14v6h-2v11c11 4 15 13 15 21c0 11-8 17-20 17s-20-6-20-17c0-8 4-17 15-21V11h-2z', true],
      ['M14 42h36', false],
      ['M27 11h10', false],
    ],
    charm: [
      ['M32 7l19 12v26L32 57 13 45V19z', true],
      ['M32 19l7 13-7 13-7-13z', false],
      ['M32 7v12M32 45v12', false],
    ],
  };

  function drawingOf(piece, slotName) {
    return (piece && DRAWING_OF_CLASS.get(piece.class)) || DRAWING_OF.get(slotName);
  }

  function picture(kind) {
    const ns = 'http://www.w3.org/2000/svg';
    const svg = document.createElementNS(ns, 'svg');
    svg.setAttribute('viewBox', '0 0 64 64');
    svg.setAttribute('aria-hidden', 'true');
    svg.setAttribute('class', 'drawing');
    for (const [d, filled] of DRAWINGS[kind]) {
      const p = document.createElementNS(ns, 'path');
      p.setAttribute('d', d);
      if (filled) p.setAttribute('class', 'fill');
      svg.append(p);
    }
    return svg;
  }

  const labelOf = (slot) => LABEL_OF.get(slot);

  return { SLOTS, DRAWINGS, labelOf, drawingOf, picture };
})();

// Typing mode: while a text box of the window has the focus the backend
// lets the window take the keys, and gives them back to the game after.
'use strict';

const PriceTyping = (() => {
  // Whether the backend was last told that the player types.
  let typing = false;

  const isTextBox = (node) =>
    node instanceof Element && node.matches('input:not([type]), input[type="text"], input[type="search"], textarea');

  function setTyping(on) {
    if (typing === on) return;
    typing = on;
    invoke('price_typing', { on }).catch(() => {});
  }

  // After a focus left an element: typing ends unless a text box has it again.
  function settleTyping() {
    setTimeout(() => {
      if (!PriceFinder.swapping && !isTextBox(document.activeElement)) setTyping(false);
    }, 0);
  }

  function stopTyping() {
    if (isTextBox(document.activeElement)) document.activeElement.blur();
    if (typing) setTyping(false);
  }

  return { isTextBox, set: setTyping, settle: settleTyping, stop: stopTyping };
})();

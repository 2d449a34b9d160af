// Runs page scripts in a node vm context over a small stand-in document:
// enough elements, attributes, classes and events for the pure page
// functions and the controls' key handling.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const UI = path.resolve(__dirname, '../../../ui');

class Events {
  constructor() {
    this.handlers = [];
  }
  addEventListener(type, fn, options) {
    const capture = options === true || Boolean(options && options.capture);
    this.handlers.push({ type, fn, capture, once: Boolean(options && options.once) });
  }
  removeEventListener(type, fn, options) {
    const capture = options === true || Boolean(options && options.capture);
    this.handlers = this.handlers.filter((h) => !(h.type === type && h.fn === fn && h.capture === capture));
  }
  // Capturing handlers first, then the others; a handler that stops the
  // event ends the run.
  dispatchEvent(event) {
    event.target = event.target || this;
    for (const capture of [true, false]) {
      for (const h of this.handlers.filter((x) => x.type === event.type && x.capture === capture)) {
        if (event.stopped) return;
        if (h.once) this.removeEventListener(h.type, h.fn, h.capture);
        h.fn.call(this, event);
      }
    }
  }
}

class ClassList {
  constructor(node) {
    this.node = node;
  }
  get list() {
    return (this.node.className || '').split(/\s+/).filter(Boolean);
  }
  add(...names) {
    this.node.className = [...new Set([...this.list, ...names])].join(' ');
  }
  remove(...names) {
    this.node.className = this.list.filter((n) => !names.includes(n)).join(' ');
  }
  contains(name) {
    return this.list.includes(name);
  }
  toggle(name, on) {
    const want = on === undefined ? !this.contains(name) : Boolean(on);
    if (want) this.add(name);
    else this.remove(name);
    return want;
  }
}

class Node extends Events {
  constructor(tag, doc) {
    super();
    this.tagName = String(tag).toUpperCase();
    this.ownerDocument = doc;
    this.attributes = new Map();
    this.childNodes = [];
    this.parentNode = null;
    this.className = '';
    this.classList = new ClassList(this);
    const props = {};
    this.style = {
      setProperty: (k, v) => (props[k] = v),
      getPropertyValue: (k) => props[k] || '',
    };
    this.text = '';
  }
  setAttribute(k, v) {
    if (k === 'class') this.className = String(v);
    else this.attributes.set(k, String(v));
  }
  getAttribute(k) {
    return this.attributes.has(k) ? this.attributes.get(k) : null;
  }
  hasAttribute(k) {
    return this.attributes.has(k);
  }
  removeAttribute(k) {
    this.attributes.delete(k);
  }
  append(...children) {
    for (const c of children) {
      const node = typeof c === 'string' ? this.ownerDocument.createTextNode(c) : c;
      node.parentNode = this;
      this.childNodes.push(node);
    }
  }
  prepend(...children) {
    this.childNodes.unshift(...children);
  }
  replaceChildren(...children) {
    this.childNodes = [];
    this.append(...children);
  }
  contains(node) {
    for (let n = node; n; n = n.parentNode) if (n === this) return true;
    return false;
  }
  get children() {
    return this.childNodes.filter((c) => c instanceof Node);
  }
  get textContent() {
    return this.childNodes.map((c) => (c instanceof Node ? c.textContent : c.nodeValue)).join('');
  }
  set textContent(v) {
    this.childNodes = [this.ownerDocument.createTextNode(String(v))];
  }
  getBoundingClientRect() {
    return this.rect || { left: 0, top: 0, right: 0, bottom: 0, width: 0, height: 0 };
  }
  animate() {
    return { finished: Promise.resolve() };
  }
  setPointerCapture() {}
  focus() {
    this.ownerDocument.activeElement = this;
  }
  closest() {
    return null;
  }
  querySelector() {
    return null;
  }
  dispatchEvent(event) {
    event.target = event.target || this;
    // Capturing handlers of the window and document run before the node's.
    const win = this.ownerDocument.defaultView;
    for (const host of [win, this.ownerDocument]) {
      for (const h of host.handlers.filter((x) => x.type === event.type && x.capture)) {
        if (event.stopped) return;
        h.fn.call(host, event);
      }
    }
    if (event.stopped) return;
    for (const h of this.handlers.filter((x) => x.type === event.type)) {
      if (event.stopped) return;
      h.fn.call(this, event);
    }
    for (const host of [this.ownerDocument, win]) {
      for (const h of host.handlers.filter((x) => x.type === event.type && !x.capture)) {
        if (event.stopped) return;
        h.fn.call(host, event);
      }
    }
  }
}

function event(type, fields = {}) {
  return {
    type,
    defaultPrevented: false,
    stopped: false,
    preventDefault() {
      this.defaultPrevented = true;
    },
    stopPropagation() {
      this.stopped = true;
    },
    stopImmediatePropagation() {
      this.stopped = true;
    },
    shiftKey: false,
    ctrlKey: false,
    altKey: false,
    repeat: false,
    isComposing: false,
    ...fields,
  };
}

// A context with `scripts` (file names under ui/js) run in order.
// Options: languages (the preferred ones), stored (local storage), lang
// (a translation table object put into WORDS as lang/<code>.js would).
function pageContext(scripts, options = {}) {
  const storage = (init) => {
    const m = new Map(Object.entries(init || {}));
    return {
      getItem: (k) => (m.has(k) ? m.get(k) : null),
      setItem: (k, v) => m.set(k, String(v)),
      removeItem: (k) => m.delete(k),
    };
  };
  const win = new Events();
  const doc = new Events();
  doc.defaultView = win;
  doc.written = [];
  doc.activeElement = null;
  doc.createElement = (tag) => new Node(tag, doc);
  doc.createElementNS = (_, tag) => new Node(tag, doc);
  doc.createTextNode = (text) => ({ nodeValue: String(text), parentNode: null });
  doc.documentElement = new Node('html', doc);
  doc.body = new Node('body', doc);
  doc.title = 'Brindlet';
  doc.getElementById = () => null;
  doc.querySelectorAll = () => [];
  doc.querySelector = () => null;
  doc.createTreeWalker = () => ({ nextNode: () => null });
  doc.write = (html) => doc.written.push(html);
  const context = {
    console,
    document: doc,
    window: win,
    navigator: { languages: options.languages || ['en-GB'], language: (options.languages || ['en-GB'])[0] },
    localStorage: storage(options.stored),
    sessionStorage: storage(options.session),
    location: { reload() {} },
    matchMedia: () => ({ matches: false }),
    setTimeout,
    clearTimeout,
    requestAnimationFrame: (fn) => setTimeout(() => fn(Date.now()), 0),
    cancelAnimationFrame: clearTimeout,
    performance: { now: () => Date.now() },
    Element: Node,
    NodeFilter: { SHOW_TEXT: 4 },
    addEventListener: win.addEventListener.bind(win),
    removeEventListener: win.removeEventListener.bind(win),
    innerHeight: 800,
    innerWidth: 1200,
  };
  win.dispatch = (e) => win.dispatchEvent(e);
  vm.createContext(context);
  for (const name of scripts) {
    vm.runInContext(fs.readFileSync(path.join(UI, 'js', name), 'utf8'), context, { filename: name });
    if (name === 'lang.js' && options.lang) {
      vm.runInContext('Object.assign(WORDS, ' + JSON.stringify(options.lang) + ')', context);
    }
  }
  context.run = (code) => vm.runInContext(code, context);
  context.event = event;
  return context;
}

module.exports = { pageContext, event };

// The handset page. It draws the current view from the layout the host tool
// sends and turns the phone's input into the module's calls, one session line
// per message: touches on the screen area as touch records in the settings'
// coordinates, buttons as key codes, device motion as accelerometer samples
// in g. The host tool answers with vibrations and view switches.
'use strict';

(() => {
  const G = 9.80665;
  const SVG = 'http://www.w3.org/2000/svg';
  const PHASE_BEGIN = 0, PHASE_MOVE = 1, PHASE_STILL = 2, PHASE_END = 3;
  // Two taps count as one multiple tap when the second begins this soon
  // after the first ended and this close to it (in the settings' units).
  const TAP_INTERVAL_MS = 350, TAP_DURATION_MS = 300, TAP_DISTANCE = 24;

  const field = document.getElementById('field');
  const pads = document.getElementById('pads');
  const fingers = document.getElementById('fingers');
  const buttons = document.getElementById('buttons');
  const statusLine = document.getElementById('status');
  const viewName = document.getElementById('view-name');
  const tilt = document.getElementById('tilt');

  // The editor (editor.js) sees the page through this; until it is there, a
  // stand-in that is never active.
  let editor = {active: false, onTouch() {}, receive() {}, viewShown() {}};
  window.inputmapPage = {
    get layout() { return layout; },
    get view() { return view; },
    attachEditor(e) { editor = e; },
    redraw: () => draw(),
    reshow: () => view && show(view.name),
    // Another layout in place of the current one, in the same view.
    reshowLayout(other) {
      const name = view ? view.name : other.startView;
      layout = other;
      show(name);
    },
    send: (text) => send(text),
    named: (key) => named(key),
  };

  const token = location.hash.slice(1);
  let socket = null;
  let layout = null;
  let view = null;
  let scale = 1;  // CSS pixels per unit of the settings' coordinates
  let awayWhileHidden = false;  // the connection was closed because the page was hidden

  function setStatus(text, kind) {
    statusLine.textContent = text;
    statusLine.className = kind;
  }

  function send(line) {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(line);
  }

  // The connection

  function connect() {
    if (!/^[0-9a-f]{32}$/.test(token)) {
      setStatus('no pairing token: open the address the host tool printed', 'error');
      return;
    }
    const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
    const ws = new WebSocket(`${scheme}//${location.host}/handset?token=${token}`);
    let opened = false;
    socket = ws;
    setStatus('connecting', 'pending');
    ws.onopen = () => {
      opened = true;
      setStatus('connected', 'ok');
    };
    ws.onmessage = (e) => receive(JSON.parse(e.data));
    ws.onclose = (e) => {
      if (socket === ws) socket = null;
      forgetInput();
      if (ws.closedForHidden) {
        awayWhileHidden = true;
        if (document.visibilityState === 'visible') comeBack();
        return;
      }
      const why = e.reason || (opened ? 'the host tool went away' : 'wrong pairing token, or the host tool is not running');
      setStatus(`${opened ? 'disconnected' : 'refused'}: ${why} (tap to retry)`, 'error');
    };
  }

  function receive(message) {
    if (message.type === 'layout') {
      layout = message;
      show(layout.startView);
    } else if (message.type === 'view') {
      const name = layout && layout.viewNumbers[String(message.index)];
      show(name, message.index);
      // The module waits for the handset to show the view: report it once drawn.
      requestAnimationFrame(() => requestAnimationFrame(() => send('event 3 2')));
    } else if (message.type === 'vibrate') {
      if (navigator.vibrate) navigator.vibrate(60);
    } else {
      editor.receive(message);  // the answers to the editor's requests, a reload's problems
    }
  }

  statusLine.addEventListener('click', () => {
    if (!socket) connect();
  });

  // Hidden or closed, the handset is gone: the host tool tells the module,
  // which lets go of everything held. Shown again, it comes back.
  function comeBack() {
    awayWhileHidden = false;
    if (!socket) connect();
  }
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden' && socket) {
      socket.closedForHidden = true;
      socket.close(1000, 'page hidden');
    } else if (document.visibilityState === 'visible' && awayWhileHidden) {
      comeBack();
    }
  });
  window.addEventListener('pagehide', () => {
    if (socket) socket.close(1000, 'page closed');
  });

  // Drawing

  function svg(name, attributes, parent) {
    const node = document.createElementNS(SVG, name);
    for (const [k, v] of Object.entries(attributes)) node.setAttribute(k, v);
    parent.appendChild(node);
    return node;
  }

  // What the page shows for a key: its Label in the settings, or its name.
  function named(key) {
    return (key && layout && layout.labels && layout.labels[key]) || key;
  }

  function label(parent, x, y, text, cls = 'label', size = 13) {
    if (!text) return;
    const t = svg('text', {x, y, class: cls, 'font-size': size / scale}, parent);
    t.textContent = text;
  }

  // An arrow over a smaller name, for the narrow left and right sectors.
  function sideLabel(parent, x, y, arrow, name) {
    if (!name) return;
    label(parent, x, y - 8 / scale, arrow);
    label(parent, x, y + 8 / scale, name, 'label', 11);
  }

  // The farthest corner of the view's pads and mouse pad: a view larger than
  // the screen is drawn smaller, never larger, so that touches keep their units.
  function extent(v) {
    let right = 0, bottom = 0;
    if (v.mousePad) {
      right = v.mousePad.x + v.mousePad.width;
      bottom = v.mousePad.y + v.mousePad.height;
    }
    for (const p of v.dirPads) {
      const w = p.shape === 'Square' ? p.widths.reduce((a, b) => a + b, 0) : p.outRadius;
      const h = p.shape === 'Square' ? p.heights.reduce((a, b) => a + b, 0) : p.outRadius;
      right = Math.max(right, p.x + w);
      bottom = Math.max(bottom, p.y + h);
    }
    for (const p of v.twoWayPads) {
      right = Math.max(right, p.x + p.width);
      bottom = Math.max(bottom, p.y + p.height);
    }
    return {right, bottom};
  }

  function drawCircle(g, p) {
    const cls = p.signal === 'Analog' ? 'pad analog' : 'pad';
    svg('circle', {cx: p.x, cy: p.y, r: Math.max(p.outRadius, 0), class: cls}, g);
    if (p.inRadius > 0) svg('circle', {cx: p.x, cy: p.y, r: p.inRadius, class: 'dead'}, g);
    // Sector bounds: every 45 degrees from 22.5 (eight ways) or from 45 (four ways).
    const ways = p.shape === 'Circle' ? 8 : 4;
    const first = p.shape === 'Circle' ? 22.5 : 45;
    for (let i = 0; i < ways; i++) {
      const a = (first + i * 360 / ways) * Math.PI / 180;
      const r0 = Math.max(p.inRadius, 0), r1 = p.outRadius;
      svg('line', {x1: p.x + r0 * Math.cos(a), y1: p.y - r0 * Math.sin(a),
                   x2: p.x + r1 * Math.cos(a), y2: p.y - r1 * Math.sin(a), class: 'divider'}, g);
    }
    const mid = (Math.max(p.inRadius, 0) + p.outRadius) / 2;
    label(g, p.x, p.y - mid, p.keys.up && `\u25B2 ${named(p.keys.up)}`);
    label(g, p.x, p.y + mid, p.keys.down && `\u25BC ${named(p.keys.down)}`);
    sideLabel(g, p.x - mid, p.y, '\u25C0', named(p.keys.left));
    sideLabel(g, p.x + mid, p.y, '\u25B6', named(p.keys.right));
  }

  function drawSquare(g, p) {
    const xs = [0, p.widths[0], p.widths[0] + p.widths[1], p.widths[0] + p.widths[1] + p.widths[2]];
    const ys = [0, p.heights[0], p.heights[0] + p.heights[1], p.heights[0] + p.heights[1] + p.heights[2]];
    for (let r = 0; r < 3; r++) {
      for (let c = 0; c < 3; c++) {
        const cls = r === 1 && c === 1 ? 'dead' : p.signal === 'Analog' ? 'pad analog' : 'pad';
        svg('rect', {x: p.x + xs[c], y: p.y + ys[r], width: Math.max(xs[c + 1] - xs[c], 0),
                     height: Math.max(ys[r + 1] - ys[r], 0), class: cls}, g);
      }
    }
    const cx = p.x + (xs[1] + xs[2]) / 2, cy = p.y + (ys[1] + ys[2]) / 2;
    label(g, cx, p.y + ys[1] / 2, p.keys.up && `\u25B2 ${named(p.keys.up)}`);
    label(g, cx, p.y + (ys[2] + ys[3]) / 2, p.keys.down && `\u25BC ${named(p.keys.down)}`);
    sideLabel(g, p.x + xs[1] / 2, cy, '\u25C0', named(p.keys.left));
    sideLabel(g, p.x + (xs[2] + xs[3]) / 2, cy, '\u25B6', named(p.keys.right));
  }

  // Two halves along the pad's axis with the dead zone between them: the
  // first half ends at midOffset - midLength, the second begins at
  // midOffset + midLength - 1; a middle at or beyond an edge leaves one half.
  function halves(p, length) {
    const m = p.midOffset, L = p.midLength;
    if (m <= 0) return [0, 0];
    if (m >= length) return [length, length];
    const clamp = (v) => Math.max(0, Math.min(length, v));
    return [clamp(m - L), clamp(Math.max(m - L, m + L - 1))];
  }

  function drawTwoWay(g, p) {
    const horizontal = p.axis === 'Horizontal';
    const length = horizontal ? p.width : p.height;
    const [firstEnd, secondStart] = halves(p, length);
    const cls = p.signal === 'Analog' ? 'pad analog' : 'pad';
    svg('rect', {x: p.x, y: p.y, width: Math.max(p.width, 0), height: Math.max(p.height, 0), class: cls}, g);
    // Along the axis a, across it b.
    const rect = (a0, a1) => horizontal
      ? {x: p.x + a0, y: p.y, width: a1 - a0, height: p.height}
      : {x: p.x, y: p.y + a0, width: p.width, height: a1 - a0};
    if (secondStart > firstEnd) {
      svg('rect', {...rect(firstEnd, secondStart), class: 'dead'}, g);
    } else if (firstEnd > 0 && firstEnd < length) {
      const r = rect(firstEnd, firstEnd);
      svg('line', {x1: r.x, y1: r.y, x2: r.x + (horizontal ? 0 : p.width), y2: r.y + (horizontal ? p.height : 0),
                   class: 'divider'}, g);
    }
    const centre = (a0, a1) => {
      const r = rect(a0, a1);
      return [r.x + r.width / 2, r.y + r.height / 2];
    };
    const [firstKey, secondKey] = horizontal
      ? [p.keys.left && `\u25C0 ${named(p.keys.left)}`, p.keys.right && `${named(p.keys.right)} \u25B6`]
      : [p.keys.up && `\u25B2 ${named(p.keys.up)}`, p.keys.down && `\u25BC ${named(p.keys.down)}`];
    if (firstEnd > 0) label(g, ...centre(0, firstEnd), firstKey);
    if (secondStart < length) label(g, ...centre(secondStart, length), secondKey);
  }

  function drawMousePad(g, p, width, height) {
    svg('rect', {x: p.x, y: p.y, width: Math.max(p.width, 0), height: Math.max(p.height, 0), class: 'mouse'}, g);
    // Labelled in the middle of the part that is on the screen.
    const left = Math.max(p.x, 0), top = Math.max(p.y, 0);
    const right = Math.min(p.x + p.width, width), bottom = Math.min(p.y + p.height, height);
    if (right > left && bottom > top) {
      label(g, (left + right) / 2, top + 14 / scale, p.rotate ? 'mouse pad (turned)' : 'mouse pad', 'label faint');
    }
  }

  function draw() {
    pads.replaceChildren();
    const width = field.clientWidth, height = field.clientHeight;
    pads.setAttribute('width', width);
    pads.setAttribute('height', height);
    if (!view) return;
    const e = extent(view);
    scale = Math.min(1, e.right > 0 ? width / e.right : 1, e.bottom > 0 ? height / e.bottom : 1);
    const g = svg('g', {transform: `scale(${scale})`}, pads);
    if (view.mousePad) drawMousePad(g, view.mousePad, width / scale, height / scale);
    for (const p of view.twoWayPads) drawTwoWay(g, p);
    for (const p of view.dirPads) (p.shape === 'Square' ? drawSquare : drawCircle)(g, p);
  }

  function show(name, index) {
    view = (layout && layout.views.find((v) => v.name === name)) || null;
    viewName.textContent = view ? view.name : index === undefined ? 'no view' : `view ${index} is not in the settings`;
    forgetInput();
    buttons.replaceChildren();
    for (const b of view ? view.buttons : []) buttons.appendChild(makeButton(b));
    tilt.hidden = !(view && view.acc && view.acc.length > 0);
    draw();
    editor.viewShown();
  }

  window.addEventListener('resize', draw);

  // Buttons: a key code down while a finger (or the mouse) holds it.

  const held = new Map();  // key code to the pointer that holds it

  function makeButton(b) {
    const node = document.createElement('button');
    node.type = 'button';
    node.className = b.switch ? 'key switch' : 'key';
    node.dataset.code = b.code;
    node.append(named(b.key));
    const code = document.createElement('small');
    code.textContent = b.code;
    node.appendChild(code);
    node.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      askForMotion();
      if (held.has(b.code)) return;
      node.setPointerCapture(e.pointerId);
      held.set(b.code, e.pointerId);
      node.classList.add('held');
      send(`key ${b.code} down`);
    });
    const up = (e) => {
      if (held.get(b.code) !== e.pointerId) return;
      held.delete(b.code);
      node.classList.remove('held');
      send(`key ${b.code} up`);
    };
    node.addEventListener('pointerup', up);
    node.addEventListener('pointercancel', up);
    node.addEventListener('lostpointercapture', up);
    node.addEventListener('contextmenu', (e) => e.preventDefault());
    return node;
  }

  // Touches on the screen area: every call carries all fingers on it, the
  // ones that changed with the event's phase, the others as still, oldest
  // first, so the first record stays the first finger down.

  const touches = new Map();  // Touch.identifier to {id, x, y, tap, start}
  let nextId = 1;
  let lastTap = null;  // {time, x, y, count} of the last short touch that ended

  function toUnits(t) {
    const r = field.getBoundingClientRect();
    const clamp = (v) => Math.max(-32768, Math.min(32767, Math.round(v)));
    return {x: clamp((t.clientX - r.left) / scale), y: clamp((t.clientY - r.top) / scale)};
  }

  function onTouch(e, phase) {
    e.preventDefault();
    // While the editor is open, fingers move pads instead of reaching the module.
    if (editor.active) {
      editor.onTouch(e, phase, toUnits);
      return;
    }
    if (phase === PHASE_BEGIN) askForMotion();
    const changed = new Set();
    for (const t of e.changedTouches) {
      const at = toUnits(t);
      if (phase === PHASE_BEGIN) {
        const again = lastTap && e.timeStamp - lastTap.time < TAP_INTERVAL_MS &&
                      Math.abs(at.x - lastTap.x) + Math.abs(at.y - lastTap.y) < TAP_DISTANCE;
        touches.set(t.identifier, {id: nextId, tap: again ? lastTap.count + 1 : 1, start: e.timeStamp, ...at});
        nextId = nextId >= 0x7fffffff ? 1 : nextId + 1;
      }
      const entry = touches.get(t.identifier);
      if (!entry) continue;
      Object.assign(entry, at);
      changed.add(t.identifier);
    }
    if (changed.size === 0) return;
    const time = (e.timeStamp / 1000).toFixed(4);
    const points = [];
    for (const [key, t] of touches) {
      points.push(`${t.id} ${t.x} ${t.y} ${changed.has(key) ? phase : PHASE_STILL} ${t.tap} ${time}`);
    }
    if (phase === PHASE_END) {
      for (const key of changed) {
        const t = touches.get(key);
        const short = e.timeStamp - t.start < TAP_DURATION_MS;
        lastTap = short ? {time: e.timeStamp, x: t.x, y: t.y, count: t.tap} : null;
        touches.delete(key);
      }
    }
    send(`touch ${points.join(' ; ')}`);
    drawFingers();
  }

  function drawFingers() {
    fingers.replaceChildren();
    for (const t of touches.values()) {
      const dot = document.createElement('div');
      dot.className = 'finger';
      dot.style.left = `${t.x * scale}px`;
      dot.style.top = `${t.y * scale}px`;
      fingers.appendChild(dot);
    }
  }

  // What the page holds is gone with the connection or the view: the module
  // has already let go of it.
  function forgetInput() {
    held.clear();
    for (const node of buttons.querySelectorAll('.held')) node.classList.remove('held');
  }

  // A finger on the screen lands on a canvas with a low-latency context that
  // is never drawn on: Chromium then hands the page a finger's moves as they
  // come, until a finger lifts, instead of holding each one for the next frame
  // (up to 16 ms at 60 frames a second, and a move is what steers). It does so
  // only for a page that listens to pointer events, hence the listener that
  // does nothing. Browsers without the hint ignore it.
  const surface = document.getElementById('surface');
  surface.getContext('2d', {desynchronized: true});
  surface.addEventListener('pointerdown', () => {});

  const options = {passive: false};
  field.addEventListener('touchstart', (e) => onTouch(e, PHASE_BEGIN), options);
  field.addEventListener('touchmove', (e) => onTouch(e, PHASE_MOVE), options);
  field.addEventListener('touchend', (e) => onTouch(e, PHASE_END), options);
  field.addEventListener('touchcancel', (e) => onTouch(e, PHASE_END), options);

  // Device motion: the acceleration with gravity, in g, as often as the
  // browser reports it. Browsers give it only to secure pages (https, or
  // http on 127.0.0.1), some only once the user has allowed it on a touch:
  // at the first touch, listening starts again if no sample has come yet.

  let samples = 0;
  function onMotion(e) {
    const a = e.accelerationIncludingGravity;
    if (!a || a.x === null || a.y === null || a.z === null) return;
    samples++;
    send(`acc ${(a.x / G).toFixed(4)} ${(a.y / G).toFixed(4)} ${(a.z / G).toFixed(4)}`);
    if (!tilt.hidden) showTilt(a);
  }

  // The phone's tilt to the side and forward, in degrees, for views that
  // steer by tilt: what the accelerometer settings will turn into keys.
  function showTilt(a) {
    const degrees = (v) => Math.round(v * 180 / Math.PI);
    const side = degrees(Math.atan2(a.x, Math.hypot(a.y, a.z)));
    const forward = degrees(Math.atan2(a.y, Math.hypot(a.x, a.z)));
    tilt.textContent = `tilt ${side < 0 ? '\u25C0' : '\u25B6'} ${Math.abs(side)}\u00B0 ` +
                       `${forward < 0 ? '\u25BC' : '\u25B2'} ${Math.abs(forward)}\u00B0`;
    tilt.dataset.side = side;
    tilt.dataset.forward = forward;
  }
  window.addEventListener('devicemotion', onMotion);

  let motionAsked = false;
  function askForMotion() {
    if (motionAsked) return;
    motionAsked = true;
    const listenAgain = () => {
      if (samples > 0) return;
      window.removeEventListener('devicemotion', onMotion);
      window.addEventListener('devicemotion', onMotion);
    };
    if (typeof DeviceMotionEvent !== 'undefined' && typeof DeviceMotionEvent.requestPermission === 'function') {
      DeviceMotionEvent.requestPermission().then((state) => state === 'granted' && listenAgain(), () => {});
    } else {
      listenAgain();
    }
  }

  document.getElementById('fullscreen').addEventListener('click', () => {
    const root = document.documentElement;
    if (document.fullscreenElement) document.exitFullscreen();
    else if (root.requestFullscreen) root.requestFullscreen().catch(() => {});
  });

  draw();
  connect();
})();

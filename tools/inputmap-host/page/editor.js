// The handset page's editor: the layout changed on the phone itself. A
// finger drags the pads of the view; the panel sets their sizes, the
// buttons' keys and labels, and makes new String and Button keys, whose
// macro text the host tool previews. Save sends the changes to the tool,
// which writes them into the settings file and reloads it; nothing of the
// editor reaches the module but the file.
'use strict';

(() => {
  const page = window.inputmapPage;
  const $ = (id) => document.getElementById(id);
  const editButton = $('edit'), panel = $('editor'), problems = $('problems');
  const selection = $('selection'), padValues = $('pad-values'), buttonList = $('button-list');
  const preview = $('preview-out');

  // The sizes the editor offers for each kind of pad, as the file names them.
  const SIZES = {
    Circle: [['InRadius', 'inRadius'], ['OutRadius', 'outRadius']],
    FourWayCircle: [['InRadius', 'inRadius'], ['OutRadius', 'outRadius']],
    Square: [],
    TwoWayPad: [['Width', 'width'], ['Height', 'height']],
    MousePad: [['Width', 'width'], ['Height', 'height']],
  };

  let saved = null;     // the layout as the file has it, for a discard
  let edits = [];       // in the order made; a pad's value replaces its earlier edit
  let selected = null;  // {kind, pad} of the pad the last finger went down on
  let drag = null;      // {x, y} of the finger in units, while it moves a pad

  const editor = {
    active: false,
    onTouch,
    receive,
    viewShown,
  };
  page.attachEditor(editor);

  function record(edit) {
    const same = (e) => e.op === edit.op && e.view === edit.view && e.padKind === edit.padKind &&
                        e.padIndex === edit.padIndex && e.child === edit.child && e.code === edit.code &&
                        e.key === edit.key && edit.op !== 'addKey';
    const at = edits.findIndex(same);
    if (at >= 0) edits.splice(at, 1);
    edits.push(edit);
    $('save').disabled = false;
  }

  // The pads of the view, the topmost (last drawn) first.
  function padsOf(view) {
    const found = [];
    for (const p of view.dirPads) found.push({kind: 'DirPad', pad: p, index: p.element});
    for (const p of view.twoWayPads) found.push({kind: 'TwoWayPad', pad: p, index: p.element});
    if (view.mousePad) found.push({kind: 'MousePad', pad: view.mousePad, index: 0});
    return found.reverse();
  }

  function contains(kind, p, x, y) {
    if (kind === 'DirPad' && p.shape !== 'Square') return Math.hypot(x - p.x, y - p.y) <= p.outRadius;
    const w = kind === 'DirPad' ? p.widths.reduce((a, b) => a + b, 0) : p.width;
    const h = kind === 'DirPad' ? p.heights.reduce((a, b) => a + b, 0) : p.height;
    return x >= p.x && x < p.x + w && y >= p.y && y < p.y + h;
  }

  function sizeKind(s) {
    return s.kind === 'DirPad' ? s.pad.shape : s.kind;
  }

  function padEdit(s, child, value) {
    record({op: 'setPadValue', view: page.view.name, padKind: s.kind, padIndex: s.index, child, value: String(value)});
  }

  function onTouch(e, phase, toUnits) {
    const view = page.view;
    const t = e.changedTouches[0];
    if (!view || !t) return;
    const at = toUnits(t);
    if (phase === 0) {
      selected = padsOf(view).find((s) => contains(s.kind, s.pad, at.x, at.y)) || null;
      drag = selected ? at : null;
      showSelection();
    } else if (drag && selected) {
      selected.pad.x += at.x - drag.x;
      selected.pad.y += at.y - drag.y;
      drag = phase === 3 ? null : at;
      page.redraw();
      if (phase === 3) {
        padEdit(selected, 'Origin', `${selected.pad.x},${selected.pad.y}`);
        showSelection();
      }
    }
  }

  function field(labelText, value, changed, attributes = {}) {
    const label = document.createElement('label');
    label.textContent = labelText;
    const input = document.createElement('input');
    for (const [k, v] of Object.entries({value, ...attributes})) input.setAttribute(k, v);
    input.addEventListener('change', () => changed(input.value));
    label.appendChild(input);
    return label;
  }

  function keyChoice(current, changed) {
    const select = document.createElement('select');
    for (const name of page.layout.keys) {
      const option = document.createElement('option');
      option.value = name;
      option.textContent = page.named(name) === name ? name : `${page.named(name)} (${name})`;
      option.selected = name === current;
      select.appendChild(option);
    }
    select.addEventListener('change', () => changed(select.value));
    return select;
  }

  function showSelection() {
    padValues.replaceChildren();
    if (!selected) {
      selection.textContent = 'drag a pad to move it; tap one to set its size';
      return;
    }
    const p = selected.pad;
    selection.textContent = `${selected.kind} ${selected.index + 1} at ${p.x},${p.y}`;
    for (const [child, prop] of SIZES[sizeKind(selected)] || []) {
      padValues.appendChild(field(child, p[prop], (v) => {
        const n = Math.max(0, Math.round(Number(v)));
        if (!Number.isFinite(n)) return;
        p[prop] = n;
        padEdit(selected, child, n);
        page.redraw();
      }, {type: 'number', min: 0, name: child}));
    }
  }

  function showButtons() {
    buttonList.replaceChildren();
    const view = page.view;
    if (!view) return;
    for (const b of view.buttons) {
      const row = document.createElement('div');
      row.className = 'row';
      row.dataset.code = b.code;
      const code = document.createElement('span');
      code.textContent = `button ${b.code}`;
      row.appendChild(code);
      row.appendChild(keyChoice(b.key, (key) => {
        b.key = key;
        record({op: 'setButton', view: view.name, code: b.code, key});
        page.reshow();
      }));
      row.appendChild(field('label', page.layout.labels[b.key] || '', (text) => {
        if (text) page.layout.labels[b.key] = text;
        else delete page.layout.labels[b.key];
        record({op: 'setLabel', key: b.key, value: text});
        page.reshow();
      }, {name: 'label'}));
      const remove = document.createElement('button');
      remove.type = 'button';
      remove.textContent = 'remove';
      remove.addEventListener('click', () => {
        view.buttons.splice(view.buttons.indexOf(b), 1);
        record({op: 'removeButton', view: view.name, code: b.code});
        page.reshow();
      });
      row.appendChild(remove);
      buttonList.appendChild(row);
    }
    const newKey = $('new-button-key');
    newKey.replaceWith(Object.assign(keyChoice(null, () => {}), {id: 'new-button-key'}));
  }

  function viewShown() {
    if (!editor.active) return;
    selected = null;
    showSelection();
    showButtons();
  }

  $('add-button').addEventListener('click', () => {
    const view = page.view;
    const code = Math.round(Number($('new-button-code').value));
    const key = $('new-button-key').value;
    if (!view || !Number.isInteger(code) || code < 0 || code > 65535 || !key) return;
    const existing = view.buttons.find((b) => b.code === code);
    if (existing) existing.key = key;
    else view.buttons.push({code, key, switch: false}), view.buttons.sort((a, b) => a.code - b.code);
    record({op: 'setButton', view: view.name, code, key});
    page.reshow();
  });

  $('add-key').addEventListener('click', () => {
    const name = $('key-name').value.trim();
    if (!name || page.layout.keys.includes(name)) {
      preview.textContent = name ? `a key named ${name} is there already` : 'a new key needs a name';
      return;
    }
    page.layout.keys.push(name);
    record({op: 'addKey', key: name, keyType: $('key-type').value, value: $('key-content').value});
    preview.textContent = `key ${name} made: choose it for a button`;
    showButtons();
  });

  $('preview').addEventListener('click', () => {
    preview.textContent = 'asking the host tool';
    page.send(JSON.stringify({type: 'preview', text: $('key-content').value}));
  });

  $('save').addEventListener('click', () => {
    if (edits.length === 0) return;
    page.send(JSON.stringify({type: 'save', edits}));
    $('save').disabled = true;
    selection.textContent = 'saving';
  });

  $('discard').addEventListener('click', () => close(true));

  editButton.addEventListener('click', () => (editor.active ? close(true) : open()));

  function open() {
    if (!page.layout) return;
    saved = JSON.stringify(page.layout);
    edits = [];
    editor.active = true;
    document.body.classList.add('editing');
    panel.hidden = false;
    editButton.textContent = 'done';
    $('save').disabled = true;
    viewShown();
  }

  // Discarded edits go with the editor; the page then draws the file as it is.
  function close(discard) {
    editor.active = false;
    document.body.classList.remove('editing');
    panel.hidden = true;
    editButton.textContent = 'edit';
    if (discard && saved && edits.length > 0) page.reshowLayout(JSON.parse(saved));
    edits = [];
  }

  function receive(message) {
    if (message.type === 'preview') {
      preview.textContent = message.lines.join('\n') || '(sends nothing)';
    } else if (message.type === 'saved') {
      selection.textContent = message.ok ? 'saved: the host tool checks and reloads the file' : `not saved: ${message.error}`;
      if (message.ok) edits = [];
      else $('save').disabled = false;
    } else if (message.type === 'problems') {
      problems.replaceChildren();
      for (const line of message.lines) {
        const item = document.createElement('li');
        item.textContent = line;
        problems.appendChild(item);
      }
      problems.hidden = message.lines.length === 0;
      problems.dataset.applied = message.applied;
      problems.dataset.reloads = Number(problems.dataset.reloads || 0) + 1;
      if (message.applied && editor.active) close(false);
    }
  }
})();

// The page's side of the forms runtime's web backend. The C++ backend (compiled to WebAssembly)
// decides everything; this builds the DOM elements it asks for, keeps them as it says, hands the
// user's actions back to it, and owns what only the browser has: timers, sound, the report.
//
// Controls are known by number: their place in the runtime's list of controls, the window 0.
var formsPage = (() => {
  const views = [];           // by control number: {kind, element, focus, ...}
  const timers = new Map();   // control number -> {interval, due, handle}
  let host = null;            // where windows go
  let input = true;           // false once the program is ending: no more actions or ticks
  let audio = null;           // the AudioContext, made on the first beep
  let sounding = 0;           // beeps still playing; the context is suspended at 0
  let beeps = 0;              // beeps asked for, for tests
  const timing = {shown: 0, painted: 0};  // ms after navigation, for the benchmarks

  const px = (n) => n + 'px';
  const css = (rgb) => '#' + rgb.toString(16).padStart(6, '0');
  const deliver = (action) => { if (input) action(); };

  // Strings go to the runtime as UTF-8 in the module's memory, for the length of one call.
  function withText(text, action) {
    const size = lengthBytesUTF8(text) + 1;
    const pointer = _malloc(size);
    stringToUTF8(text, pointer, size);
    try { action(pointer); } finally { _free(pointer); }
  }

  // A window wider than the page is scaled down to fit it (a phone), never cut off or scrolled
  // sideways. Canvases have as many pixels as the screen shows of them: the device's ratio times
  // that scale. A zoom resizes the page's viewport, and a move to another screen changes the
  // ratio's media query; either way the scale is compared with the one the canvases were drawn at.
  let fit = 1;
  let ratio = (window.devicePixelRatio || 1) * fit;
  function fitWindows() {
    for (const v of views) {
      if (!v || v.kind !== 'Form' || !v.natural) continue;
      const room = (host || document.body).clientWidth;
      fit = room > 0 ? Math.min(1, room / v.natural) : 1;
      v.element.style.zoom = fit === 1 ? '' : String(fit);
    }
  }
  function ratioMayHaveChanged() {
    fitWindows();
    const now = (window.devicePixelRatio || 1) * fit;
    if (now !== ratio) {
      ratio = now;
      deliver(() => _forms_redraw());
    }
    for (const v of views) if (v && v.drawn) snap(v);
  }
  // A canvas whose corner falls between two device pixels is resampled, blurred, however whole
  // its size: it is moved by the fraction, less than a device pixel, to the nearest one. Where
  // it falls is read once a frame, before the frame is drawn, for all the canvases that moved:
  // a read at each move would lay the page out again at each.
  const unsnapped = new Set();
  let snapping = 0;
  function snap(v) {
    unsnapped.add(v);
    if (!snapping) snapping = requestAnimationFrame(snapAll);
  }
  function snapAll() {
    snapping = 0;
    const device = window.devicePixelRatio || 1;
    const off = (at) => (Math.round(at * device) - at * device) / device / fit;
    const moves = [];
    for (const v of unsnapped) {
      const c = v.element;
      if (c.hidden || !c.isConnected) continue;
      const box = c.getBoundingClientRect();
      const nudge = v.nudge || [0, 0];
      const next = [nudge[0] + off(box.left), nudge[1] + off(box.top)];
      if (Math.abs(next[0] - nudge[0]) < 1e-4 && Math.abs(next[1] - nudge[1]) < 1e-4) continue;
      moves.push({v, nudge: next.map((n) => n - Math.round(n * ratio) / ratio)});
    }
    unsnapped.clear();
    for (const move of moves) {
      move.v.nudge = move.nudge;
      move.v.element.style.translate = `${px(move.nudge[0])} ${px(move.nudge[1])}`;
    }
  }
  window.addEventListener('resize', ratioMayHaveChanged);
  function watchRatio() {
    if (!window.matchMedia) return;
    // The device's own ratio: the window's scale is not the screen's.
    const device = window.devicePixelRatio || 1;
    window.matchMedia(`(resolution: ${device}dppx)`).addEventListener('change', () => {
      ratioMayHaveChanged();
      watchRatio();
    }, {once: true});
  }
  watchRatio();

  function element(tag, className, parent) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (parent) parent.appendChild(e);
    return e;
  }

  // --- Controls ---------------------------------------------------------------------------

  function makeWindow(id, view) {
    const win = element('section', 'forms-window');
    const title = element('div', 'forms-title', win);
    view.caption = element('span', 'forms-caption', title);
    const close = element('button', 'forms-close', title);
    close.type = 'button';
    close.title = 'Close';
    close.setAttribute('aria-label', 'Close');
    close.addEventListener('click', () => deliver(() => _forms_close(id)));
    // The close box is the window's one stop outside the runtime's Tab order: Shift+Tab from the
    // page reaches it, Enter or Space presses it, and Tab goes on into the window.
    close.addEventListener('keydown', (event) => {
      if (event.key !== 'Tab' || event.shiftKey || event.altKey || event.ctrlKey || event.metaKey) return;
      event.preventDefault();
      event.stopPropagation();
      deliver(() => _forms_refocus(id));
    });
    view.close = close;
    view.client = element('div', 'forms-client', win);
    view.element = win;
    view.inner = view.client;
    win.hidden = true;
    // The runtime answers the keys (Tab in its own order, the arrows in a group of option
    // buttons, Enter and Space on buttons, the scroll bar's keys); what it answers, the browser
    // does not also do. A text box keeps the keys it edits with.
    win.addEventListener('keydown', (event) => {
      if (event.target === close) return;
      const key = keyOf(event);
      if (key < 0) return;
      let answered = 0;
      deliver(() => { answered = _forms_key(id, key, event.shiftKey ? 1 : 0); });
      if (answered) event.preventDefault();
    });
    // A press on what takes no focus (the surface, a frame, a label) leaves the focus where it
    // is, as on the desktop, instead of sending it to the page.
    win.addEventListener('mousedown', (event) => {
      if (!event.target.closest('input, button, textarea, label, [tabindex]')) event.preventDefault();
    });
    // A control the user focused (a click, say) is the runtime's focused control too.
    win.addEventListener('focusin', (event) => {
      const control = event.target.closest('[data-control]');
      if (control && control !== win) deliver(() => _forms_focus(Number(control.dataset.control)));
    });
    (host || document.body).appendChild(win);
  }

  // Tab from outside the window (after a click on the page around it) brings the focus back to
  // the control that had it.
  // Shift+Tab from there reaches its close box.
  document.addEventListener('keydown', (event) => {
    if (event.key !== 'Tab' || event.altKey || event.ctrlKey || event.metaKey) return;
    if (document.activeElement && document.activeElement.closest('.forms-window')) return;
    const id = views.findIndex((v) => v && v.kind === 'Form' && !v.element.hidden &&
                                      v.element.isConnected);
    if (id < 0 || !input) return;
    event.preventDefault();
    if (event.shiftKey) views[id].close.focus({focusVisible: true}); else _forms_refocus(id);
  });

  // The runtime's keys, in the order of its Key (kind.h); -1 for any other.
  const keys = ['Tab', 'Enter', ' ', 'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'PageUp',
                'PageDown', 'Home', 'End'];
  function keyOf(event) {
    if (event.altKey || event.ctrlKey || event.metaKey) return -1;
    return keys.indexOf(event.key);
  }

  function makeFrame(view) {
    const frame = element('div', 'forms-frame');
    const set = element('fieldset', '', frame);
    view.caption = element('legend', '', set);
    view.element = frame;
    view.inner = set;  // children sit in the fieldset, placed from the frame's corner
  }

  function makeChoice(id, view, type, group) {
    const label = element('label', 'forms-' + type);
    const box = element('input', '', label);
    box.type = type;
    box.tabIndex = -1;
    box.name = group !== undefined && group >= 0 ? 'forms-group-' + group : view.name;
    view.caption = element('span', '', label);
    view.element = label;
    view.focus = box;
    box.addEventListener('click', () => deliver(() => _forms_click(id)));
  }

  function makeButton(id, view) {
    const button = element('button', 'forms-button');
    button.type = 'button';
    button.tabIndex = -1;
    view.caption = element('span', '', button);
    view.element = button;
    view.focus = button;
    button.addEventListener('click', () => deliver(() => _forms_click(id)));
  }

  function makeLabel(view) {
    view.element = element('div', 'forms-label');
    view.caption = element('span', '', view.element);
  }

  function makeTextBox(id, view) {
    const area = element('textarea', 'forms-text');
    area.tabIndex = -1;
    area.name = view.name;
    area.spellcheck = false;
    view.element = area;
    view.focus = area;
    area.addEventListener('input', () => deliver(() => withText(area.value, (p) => _forms_type(id, p))));
  }

  function makePictureBox(view) {
    const box = element('div', 'forms-picture');
    box.tabIndex = -1;
    view.inner = element('div', 'forms-picture-area', box);
    view.element = box;
    view.focus = box;
  }

  function makeCanvas(view, className) {
    view.element = element('canvas', className);
  }

  // A horizontal scroll bar of its own: arrows that step by SmallChange, a track that pages by
  // LargeChange towards the pointer, a thumb to drag (Scroll while dragging, Change on release).
  function makeScrollBar(id, view) {
    const bar = element('div', 'forms-scrollbar');
    bar.setAttribute('role', 'scrollbar');
    bar.setAttribute('aria-orientation', 'horizontal');
    bar.tabIndex = -1;
    const left = element('div', 'forms-arrow forms-arrow-left', bar);
    const track = element('div', 'forms-track', bar);
    const thumb = element('div', 'forms-thumb', track);
    const right = element('div', 'forms-arrow forms-arrow-right', bar);
    Object.assign(view, {element: bar, focus: bar, track, thumb, min: 0, max: 0, value: 0});

    const actions = {lineLeft: 0, lineRight: 1, pageLeft: 2, pageRight: 3};
    const scroll = (action) => deliver(() => _forms_scroll(id, action));
    // A held arrow or track repeats, as the desktop's does, until released or the thumb has
    // come to the pointer.
    let repeat = null;
    const stopRepeat = () => { clearTimeout(repeat); repeat = null; };
    const hold = (event, step, wanted) => {
      event.preventDefault();
      bar.focus();
      bar.setPointerCapture(event.pointerId);
      const again = (delay) => {
        if (wanted && !wanted()) return stopRepeat();
        step();
        repeat = setTimeout(() => again(50), delay);
      };
      again(400);
    };
    // One hit test for the whole bar, by where the pointer is: the thumb first, so that at 0 and
    // at 100 a touch on it (whose area overlaps the arrow beside it) takes the thumb.
    const inside = (part, x, slack) => {
      const box = part.getBoundingClientRect();
      return x >= box.left - slack && x < box.right + slack;
    };
    let grab = null;  // where in the thumb the pointer took it
    bar.addEventListener('pointerdown', (event) => {
      if (event.button !== 0) return;
      const x = event.clientX;
      const slack = event.pointerType === 'touch' ? Math.min(8, (event.width || 0) / 2) : 0;
      if (inside(thumb, x, slack)) {
        event.preventDefault();
        bar.focus();
        bar.setPointerCapture(event.pointerId);
        grab = Math.max(0, Math.min(thumb.getBoundingClientRect().width,
                                    x - thumb.getBoundingClientRect().left));
      } else if (inside(left, x, 0)) {
        hold(event, () => scroll(actions.lineLeft));
      } else if (inside(right, x, 0)) {
        hold(event, () => scroll(actions.lineRight));
      } else {
        const side = () => {
          const box = thumb.getBoundingClientRect();
          return x < box.left ? actions.pageLeft : x >= box.right ? actions.pageRight : -1;
        };
        const first = side();
        if (first >= 0) hold(event, () => scroll(first), () => side() === first);
      }
    });
    bar.addEventListener('pointermove', (event) => {
      if (grab === null) return;
      const box = track.getBoundingClientRect();
      const travel = box.width - thumb.getBoundingClientRect().width;
      const fraction = travel > 0 ? (event.clientX - grab - box.left) / travel : 0;
      const clamped = Math.min(1, Math.max(0, fraction));
      const value = Math.round(view.min + clamped * (view.max - view.min));
      deliver(() => _forms_drag(id, value));
    });
    const release = () => {
      stopRepeat();
      if (grab === null) return;
      grab = null;
      deliver(() => _forms_release(id));
    };
    bar.addEventListener('pointerup', release);
    bar.addEventListener('pointercancel', release);

    // The wheel's notches, as the runtime counts them: positive down (or right). A touchpad
    // sends many small pixel deltas; they add up to notches (100 pixels, or 3 lines, each), and
    // what is left over waits for the next event in the same direction. A page of the wheel is
    // a page of the bar.
    let pending = 0;
    bar.addEventListener('wheel', (event) => {
      event.preventDefault();
      const delta = event.deltaY || event.deltaX;
      if (!delta) return;
      if (event.deltaMode === 2) {
        pending = 0;
        const pages = Math.max(1, Math.round(Math.abs(delta)));
        for (let i = 0; i < pages; ++i) scroll(delta < 0 ? actions.pageLeft : actions.pageRight);
        return;
      }
      const perNotch = event.deltaMode === 1 ? 3 : 100;
      if (Math.sign(pending) !== Math.sign(delta)) pending = 0;
      pending += delta / perNotch;
      const notches = Math.trunc(pending + Math.sign(pending) * 1e-9);
      if (notches === 0) return;
      pending -= notches;
      deliver(() => _forms_wheel(id, notches));
    }, {passive: false});
  }

  function placeThumb(view) {
    const range = view.max - view.min;
    const fraction = range !== 0 ? (view.value - view.min) / range : 0;
    const travel = view.track.clientWidth - view.thumb.offsetWidth;
    view.thumb.style.left = px(Math.round(fraction * travel));
  }

  // --- What the backend calls ---------------------------------------------------------------

  function create(id, name, kind, parent, group) {
    const view = {kind, name};
    switch (kind) {
      case 'Timer': views[id] = view; return;  // nothing to show
      case 'Form': makeWindow(id, view); break;
      case 'Frame': makeFrame(view); break;
      case 'OptionButton': makeChoice(id, view, 'radio', group); break;
      case 'CheckBox': makeChoice(id, view, 'checkbox'); break;
      case 'CommandButton': makeButton(id, view); break;
      case 'Label': makeLabel(view); break;
      case 'TextBox': makeTextBox(id, view); break;
      case 'PictureBox': makePictureBox(view); break;
      case 'HScrollBar': makeScrollBar(id, view); break;
      case 'Shape': makeCanvas(view, 'forms-shape'); break;
      case 'Image': makeCanvas(view, 'forms-image'); break;
      default: return;
    }
    views[id] = view;
    view.element.dataset.control = id;
    view.element.dataset.name = name;
    // Form fields carry the control's name, so that the browser (autofill, its issues panel)
    // can tell them apart.
    if (view.focus && view.focus.matches('input, textarea')) view.focus.id = name;
    if (kind !== 'Form') views[parent].inner.appendChild(view.element);
  }

  // --- What screen readers are told: the runtime's accessible tree ------------------------

  // Its roles, in the order of accessible_role.h, as the page's elements take them: the
  // browser's own element where it has the role already (null), else an ARIA role.
  const roles = ['Frame', 'Panel', 'PushButton', 'CheckBox', 'RadioButton', 'ScrollBar', 'Label',
                 'Text', 'Image', 'Graphic'];
  const ariaRoles = {Panel: 'group', Image: 'img', Graphic: 'img'};
  const relationKinds = ['MemberOf', 'LabelFor', 'LabelledBy', 'ControllerFor', 'ControlledBy'];
  const stateBits = {enabled: 1, focusable: 2, focused: 4, checked: 16, showing: 64, visible: 128};
  const elementId = (v) => {
    if (!v.element.id) v.element.id = 'forms-' + v.name;
    return v.element.id;
  };
  // The element a reader is told about: the input of a choice, a frame's fieldset, else the
  // control's own.
  const spoken = (v) => v.kind === 'OptionButton' || v.kind === 'CheckBox' ? v.focus
                        : v.kind === 'Frame' ? v.inner : v.element;

  function accessible(id, role, name, states) {
    const v = view(id);
    if (!v) return;
    const kind = roles[role];
    v.accessible = {role: kind, name, states, relations: []};
    const e = spoken(v);
    const aria = ariaRoles[kind];
    if (aria && kind !== 'Panel') e.setAttribute('role', aria);
    if (kind === 'Panel' && v.kind === 'PictureBox') e.setAttribute('role', aria);
    // A label's text is its name already; ARIA gives a plain element no name of its own.
    if (name && kind !== 'Label') e.setAttribute('aria-label', name); else e.removeAttribute('aria-label');
    for (const attribute of ['aria-labelledby', 'aria-controls']) e.removeAttribute(attribute);
  }

  function relation(id, kind, target) {
    const v = view(id), t = view(target);
    if (!v || !t || !v.accessible) return;
    v.accessible.relations.push({kind: relationKinds[kind], target: t.name});
    // A name of its own says it all; links go where a reader follows them.
    const e = spoken(v);
    if (relationKinds[kind] === 'LabelledBy' && !v.caption && t.caption) {
      if (!t.caption.id) t.caption.id = 'forms-' + t.name + '-caption';
      const list = (e.getAttribute('aria-labelledby') || '').split(' ').filter(Boolean);
      e.setAttribute('aria-labelledby', [...list, t.caption.id].join(' '));
    }
    if (relationKinds[kind] === 'ControllerFor') {
      const list = (e.getAttribute('aria-controls') || '').split(' ').filter(Boolean);
      e.setAttribute('aria-controls', [...list, elementId(t)].join(' '));
    }
  }

  // The page's order is the order a reader meets the controls in; each keeps its place on the
  // screen, which is set apart from the order.
  function readingOrder(container, child) {
    const c = view(container), v = view(child);
    if (c && v && c.inner) c.inner.appendChild(v.element);
  }

  // What the page was told, for tests.
  function told() {
    return views.filter((v) => v && v.accessible).map((v) => ({
      name: v.name, kind: v.kind, role: v.accessible.role, label: v.accessible.name,
      checked: (v.accessible.states & stateBits.checked) !== 0,
      enabled: (v.accessible.states & stateBits.enabled) !== 0,
      focusable: (v.accessible.states & stateBits.focusable) !== 0,
      showing: (v.accessible.states & stateBits.showing) !== 0,
      relations: v.accessible.relations,
    }));
  }

  // What the page shows while the module loads goes once the window (or a report) shows.
  function removePlaceholders() {
    for (const e of document.querySelectorAll('[data-forms-placeholder]')) e.remove();
  }

  // The view of a control that shows on the page (not a timer's).
  function view(id) { return views[id] && views[id].element ? views[id] : null; }

  return {
    // Where the windows go (the page's own element), before the program starts.
    setHost(element) { host = element; },
    create,
    accessible,
    relation,
    readingOrder,
    told,
    place(id, x, y, w, h) {
      const v = view(id);
      if (!v) return;
      const target = v.kind === 'Form' ? v.client : v.element;
      if (v.kind === 'Shape') {
        // A moving shape only moves its own layer: no layout and no repaint of its container.
        target.style.transform = `translate(${px(x)}, ${px(y)})`;
      } else if (v.kind !== 'Form') {
        target.style.left = px(x);
        target.style.top = px(y);
      }
      // A canvas drawn at this size keeps the size its pixels gave it (canvas() below).
      if (v.drawn !== w + 'x' + h) {
        target.style.width = px(w);
        target.style.height = px(h);
      }
      if (v.kind === 'HScrollBar') placeThumb(v);
      // At a whole ratio a move by whole pixels keeps a canvas on whole device pixels.
      if (v.drawn && !Number.isInteger(ratio)) snap(v);
      if (v.kind === 'Form') {
        // Its border's two pixels besides; the canvases, drawn after it, take the new scale.
        v.natural = w + 2;
        fitWindows();
        ratio = (window.devicePixelRatio || 1) * fit;
      }
    },
    caption(id, text) {
      const v = view(id);
      if (!v || !v.caption) return;
      v.caption.textContent = text;
      if (v.kind === 'Form') v.element.setAttribute('aria-label', text);
    },
    font(id, family, points, weight, italic, underline, strikethrough) {
      const v = view(id);
      if (!v) return;
      const s = (v.caption && v.kind === 'Frame' ? v.caption : v.element).style;
      s.fontFamily = family;
      s.fontSize = points + 'pt';
      s.fontWeight = weight;
      s.fontStyle = italic ? 'italic' : 'normal';
      s.textDecoration = [underline ? 'underline' : '', strikethrough ? 'line-through' : '']
                             .join(' ').trim() || 'none';
    },
    // A colour, or the kind's default (-1).
    colour(id, which, rgb) {
      const v = view(id);
      if (!v) return;
      const target = v.kind === 'Form' ? v.client : v.kind === 'PictureBox' ? v.inner : v.element;
      target.style[which === 0 ? 'backgroundColor' : 'color'] = rgb < 0 ? '' : css(rgb);
    },
    visible(id, shown) {
      const v = view(id);
      if (!v || v.kind === 'Form') return;
      v.element.hidden = !shown;
      if (shown && v.drawn) snap(v);
    },
    enabled(id, on) {
      const v = view(id);
      if (!v) return;
      // A disabled fieldset disables the controls inside it, as a disabled frame does.
      const target = v.kind === 'Frame' ? v.inner : v.focus || v.element;
      if ('disabled' in target) target.disabled = !on;
      v.element.classList.toggle('forms-disabled', !on);
      if (!('disabled' in target)) target.setAttribute('aria-disabled', String(!on));
    },
    // Option buttons and check boxes: 0 clear, 1 set, 2 grayed.
    checked(id, state) {
      const v = view(id);
      if (!v || !v.focus) return;
      v.focus.checked = state === 1;
      v.focus.indeterminate = state === 2;
    },
    range(id, min, max, value) {
      const v = view(id);
      if (!v || v.kind !== 'HScrollBar') return;
      Object.assign(v, {min, max, value});
      v.element.setAttribute('aria-valuemin', String(Math.min(min, max)));
      v.element.setAttribute('aria-valuemax', String(Math.max(min, max)));
      v.element.setAttribute('aria-valuenow', String(value));
      placeThumb(v);
    },
    text(id, text) {
      const v = view(id);
      if (v && v.kind === 'TextBox' && v.element.value !== text) v.element.value = text;
    },
    // Label: 0 left, 1 right, 2 centred; a single border or none.
    labelStyle(id, alignment, border) {
      const v = view(id);
      if (!v) return;
      v.element.style.textAlign = ['left', 'right', 'center'][alignment] || 'left';
      v.element.classList.toggle('forms-bordered', border);
    },
    pictureBorder(id, border) {
      const v = view(id);
      if (v) v.element.classList.toggle('forms-sunken', border);
    },
    // The canvas of a shape or an image at w x h CSS pixels; its context draws in CSS pixels.
    // Its pixels are whole device pixels, and its box is as many of them: at a ratio of 1.5 a
    // 33 pixel ball is 50 device pixels on a box of 33.33, not 50 resampled into 49.5.
    canvas(id, w, h) {
      const v = view(id);
      if (!v) return null;
      const c = v.element;
      c.width = Math.max(1, Math.round(w * ratio));
      c.height = Math.max(1, Math.round(h * ratio));
      c.style.width = px(c.width / ratio);
      c.style.height = px(c.height / ratio);
      v.drawn = w + 'x' + h;
      snap(v);
      const context = c.getContext('2d');
      context.setTransform(ratio, 0, 0, ratio, 0, 0);
      context.clearRect(0, 0, w, h);
      return context;
    },
    show(id) {
      const v = view(id);
      if (!v) return;
      v.element.hidden = false;
      removePlaceholders();
      for (const other of views) if (other && other.drawn) snap(other);
      timing.shown = performance.now();
      // The second frame's callback runs once the first frame with the window has been painted.
      requestAnimationFrame(() => requestAnimationFrame(() => { timing.painted = performance.now(); }));
    },
    focus(id) {
      const v = view(id);
      if (v && v.focus) v.focus.focus({focusVisible: true});
    },
    // Starts the count afresh, or stops it with 0: the runtime decides which a write means.
    timer(id, interval) {
      const running = timers.get(id);
      if (running) clearTimeout(running.handle);
      timers.delete(id);
      if (!(interval > 0) || !input) return;
      const timer = {interval, due: performance.now() + interval, handle: 0};
      // Each tick is due one interval after the last one was due, not after it ran, so the
      // ticks keep their rate; one that comes a whole interval late starts the count anew.
      const fire = () => {
        const now = performance.now();
        timer.due += timer.interval;
        if (timer.due < now) timer.due = now + timer.interval;
        timer.handle = setTimeout(fire, timer.due - now);
        deliver(() => _forms_tick(id));
      };
      timer.handle = setTimeout(fire, interval);
      timers.set(id, timer);
    },
    beep() {
      ++beeps;
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      if (!audio) audio = new Context();
      audio.resume();
      const start = audio.currentTime;
      const tone = audio.createOscillator();
      const level = audio.createGain();
      tone.type = 'square';
      tone.frequency.value = 880;
      level.gain.setValueAtTime(0.08, start);
      level.gain.exponentialRampToValueAtTime(0.0001, start + 0.12);
      tone.connect(level).connect(audio.destination);
      ++sounding;
      // A running context keeps the audio service busy; quiet, it is suspended.
      tone.onended = () => { if (--sounding === 0) audio.suspend(); };
      tone.start(start);
      tone.stop(start + 0.12);
    },
    report(title, message) {
      removePlaceholders();
      const dialog = element('dialog', 'forms-report', host || document.body);
      dialog.setAttribute('role', 'alertdialog');
      element('h2', '', dialog).textContent = title;
      const text = element('p', '', dialog);
      text.textContent = message;
      const form = element('form', '', dialog);
      form.method = 'dialog';
      const ok = element('button', '', form);
      ok.textContent = 'OK';
      dialog.addEventListener('close', () => dialog.remove());
      dialog.showModal();
      ok.focus();
    },
    // The program has ended: no more actions or ticks. After a close the window goes; after an
    // error it stays, disabled, under its report.
    end(closed) {
      input = false;
      for (const timer of timers.values()) clearTimeout(timer.handle);
      timers.clear();
      for (const v of views) {
        if (!v || v.kind !== 'Form') continue;
        if (closed) {
          v.element.remove();
        } else {
          v.element.inert = true;
          v.element.classList.add('forms-ended');
        }
      }
      const line = element('p', 'forms-ended-line', host || document.body);
      line.textContent = 'The program has ended. Reload the page to start it again.';
    },
    // For tests: how many beeps were asked for, whether the audio is quiet, how many timers run,
    // and a control's stored value as the runtime describes it.
    beeps() { return beeps; },
    audioState() { return audio ? audio.state : 'none'; },
    runningTimers() { return timers.size; },
    timing() { return timing; },
    property(name, prop) {
      const id = views.findIndex((v) => v && v.name === name);
      if (id < 0) return null;
      let result = '';
      withText(prop, (p) => {
        const text = _forms_describe(id, p);
        result = UTF8ToString(text);
        _free(text);
      });
      return result;
    },
  };
})();

// The painter's calls on the canvas being drawn (canvas_painter.cpp): paths come as 8 numbers an
// element, colours as 0xRRGGBB, the enumerations as their order in painter.h.
var formsCanvas = (() => {
  let context = null;
  let size = {width: 0, height: 0};
  const blends = ['source-over', 'difference', 'multiply', 'screen'];
  const rules = ['evenodd', 'nonzero'];
  const caps = ['butt', 'square', 'round'];
  const joins = ['miter', 'bevel', 'round'];
  const css = (rgb) => '#' + rgb.toString(16).padStart(6, '0');
  const tiles = new Map();  // hatch tile and colour -> its canvas

  // The 8 x 8 tile comes from the C++ side as two words of four rows, one byte a row, bit x of
  // a row set where the hatch's ink is.
  function hatchPattern(tile, rgb) {
    const key = tile[0] + ':' + tile[1] + ':' + rgb;
    if (!tiles.has(key)) {
      const canvas = document.createElement('canvas');
      canvas.width = canvas.height = 8;
      const t = canvas.getContext('2d');
      const pixels = t.createImageData(8, 8);
      for (let y = 0; y < 8; ++y) {
        const row = (tile[y >> 2] >>> (8 * (y & 3))) & 255;
        for (let x = 0; x < 8; ++x) {
          if (!((row >> x) & 1)) continue;
          const at = (y * 8 + x) * 4;
          pixels.data.set([(rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255, 255], at);
        }
      }
      t.putImageData(pixels, 0, 0);
      tiles.set(key, canvas);
    }
    return context.createPattern(tiles.get(key), 'repeat');
  }

  return {
    // A negative id draws on a canvas of its own, kept as `detached` (the suites play files
    // onto it).
    begin(id, width, height) {
      if (id < 0) {
        this.detached = document.createElement('canvas');
        this.detached.width = width;
        this.detached.height = height;
      }
      context = id < 0 ? this.detached.getContext('2d') : formsPage.canvas(id, width, height);
      size = {width, height};
      if (context) context.imageSmoothingEnabled = false;  // hatch tiles keep sharp pixels
      return !!context;
    },
    trace(elements, count) {
      context.beginPath();
      let fresh = true;  // no current point: a line starts the sub-path, an arc is not joined
      for (let i = 0; i < count; ++i) {
        const e = elements.subarray(i * 8, i * 8 + 8);
        const type = e[0], x = e[1], y = e[2], rx = e[3], ry = e[4], from = e[5], to = e[6];
        const turn = e[7];
        switch (type) {
          case 0: context.moveTo(x, y); fresh = false; break;
          case 1:
            if (fresh) context.moveTo(x, y); else context.lineTo(x, y);
            fresh = false;
            break;
          case 2:
            if (!(rx > 0 && ry > 0)) break;
            if (fresh) context.moveTo(x + rx * Math.cos(from), y + ry * Math.sin(from));
            context.ellipse(x, y, rx, ry, 0, from, to, turn === 1);
            fresh = false;
            break;
          case 3: fresh = true; break;
          case 4: context.closePath(); break;
        }
      }
    },
    fill(rule, rgb, blend, tile, background, backgroundBlend) {
      context.save();
      if (tile) {
        if (background >= 0) {
          context.globalCompositeOperation = blends[backgroundBlend];
          context.fillStyle = css(background);
          context.fill(rules[rule]);
        }
        context.fillStyle = hatchPattern(tile, rgb);
      } else {
        context.fillStyle = css(rgb);
      }
      context.globalCompositeOperation = blends[blend];
      context.fill(rules[rule]);
      context.restore();
    },
    stroke(rgb, blend, width, cap, join, dashes) {
      context.save();
      context.globalCompositeOperation = blends[blend];
      context.strokeStyle = css(rgb);
      context.lineWidth = width;
      context.lineCap = caps[cap];
      context.lineJoin = joins[join];
      context.miterLimit = 10;
      context.setLineDash(dashes);
      context.stroke();
      context.restore();
    },
    paint(rgb, blend) {
      context.save();
      context.globalCompositeOperation = blends[blend];
      context.fillStyle = css(rgb);
      context.fillRect(0, 0, size.width, size.height);
      context.restore();
    },
    clip(rule) { context.clip(rules[rule]); },
    save() { context.save(); },
    restore() { context.restore(); },
    // A bitmap of 0xAARRGGBB words onto the rectangle; negative sides mirror.
    image(words, width, height, x, y, w, h, blend) {
      const tile = document.createElement('canvas');
      tile.width = width;
      tile.height = height;
      const t = tile.getContext('2d');
      const pixels = t.createImageData(width, height);
      for (let i = 0; i < width * height; ++i) {
        const p = words[i];
        pixels.data.set([(p >>> 16) & 255, (p >>> 8) & 255, p & 255, p >>> 24], i * 4);
      }
      t.putImageData(pixels, 0, 0);
      context.save();
      context.globalCompositeOperation = blends[blend];
      context.translate(x, y);
      context.scale(w / width, h / height);
      context.drawImage(tile, 0, 0);
      context.restore();
    },
    // Text: the family quoted, with sans-serif behind it for a browser that lacks it.
    setFont(family, size, weight, italic) {
      context.font = (italic ? 'italic ' : '') + weight + ' ' + size + 'px ' +
          JSON.stringify(family) + ', sans-serif';
    },
    measure(text, family, size, weight, italic, stretch) {
      context.save();
      this.setFont(family, size, weight, italic);
      const m = context.measureText(text);
      context.restore();
      const known = (v, otherwise) => (typeof v === 'number' ? v : otherwise);
      return [m.width * stretch, known(m.fontBoundingBoxAscent, size * 0.9),
              known(m.fontBoundingBoxDescent, size * 0.2)];
    },
    text(text, x, y, angle, family, size, weight, italic, underline, strike, stretch, rgb,
         advances) {
      context.save();
      context.translate(x, y);
      context.rotate(-angle);
      context.scale(stretch, 1);
      this.setFont(family, size, weight, italic);
      context.fillStyle = context.strokeStyle = css(rgb);
      context.textBaseline = 'alphabetic';
      let end = 0;
      if (advances.length === 0) {
        context.fillText(text, 0, 0);
        end = context.measureText(text).width;
      } else {
        const chars = Array.from(text);  // code points, as the advances count them
        for (let i = 0; i < chars.length; ++i) {
          context.fillText(chars[i], end, 0);
          end += i < advances.length ? advances[i] / stretch : context.measureText(chars[i]).width;
        }
      }
      const thickness = Math.max(1, size / 14);
      if (underline) context.fillRect(0, size * 0.1, end, thickness);
      if (strike) context.fillRect(0, -size * 0.27 - thickness / 2, end, thickness);
      context.restore();
    },
  };
})();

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
  let firstFocus = null;      // the element to focus once the window's first frame is painted

  const px = (n) => n + 'px';
  const css = (rgb) => '#' + rgb.toString(16).padStart(6, '0');
  const deliver = (action) => { if (input) action(); };
  // A lone half of a surrogate pair (an input method committing halves, a script) is U+FFFD to
  // the runtime, as UTF-8 has no other way to carry it; the module's own encoder would join it
  // with whatever code unit follows.
  const wellFormed = (text) => text.toWellFormed();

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

  function element(tag, className, parent, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text) e.textContent = text;
    if (parent) parent.appendChild(e);
    return e;
  }

  // Tab from outside the window (after a click on the page around it) brings the focus back to
  // the control that had it.
  // Shift+Tab from there reaches its close box. The window answers its own keys, and the
  // page's own controls (the event log's) take the browser's.
  document.addEventListener('keydown', (event) => {
    if (event.key !== 'Tab' || event.altKey || event.ctrlKey || event.metaKey) return;
    if (document.activeElement && document.activeElement !== document.body) return;
    const id = views.findIndex((v) => v && v.kind === 'Form' && !v.element.hidden &&
                                      v.element.isConnected);
    if (id < 0 || !input) return;
    event.preventDefault();
    if (event.shiftKey) views[id].close.focus({focusVisible: true}); else _forms_refocus(id);
  });

  const controls = formsControls({views, deliver, element, withText, wellFormed, host: () => host});
  const tree = formsAccessible({views, view, element});
  // What the page shows while the module loads goes once the window (or a report) shows.
  function removePlaceholders() {
    for (const e of document.querySelectorAll('[data-forms-placeholder]')) e.remove();
  }

  // The view of a control that shows on the page (not a timer's).
  function view(id) { return views[id] && views[id].element ? views[id] : null; }

  return {
    // Where the windows go (the page's own element), before the program starts.
    setHost(element) { host = element; },
    element,
    create: controls.create,
    accessible: tree.accessible,
    relation: tree.relation,
    readingOrder: tree.readingOrder,
    told: tree.told,
    announce: tree.announce,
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
      v.element.setAttribute('aria-valuemin', String(Math.min(min, max)));
      v.element.setAttribute('aria-valuemax', String(Math.max(min, max)));
      v.element.setAttribute('aria-valuenow', String(value));
      // The number itself, not a percentage of the range, which some readers make of a value.
      v.element.setAttribute('aria-valuetext', String(value));
    },
    scrollBarParts(id, arrow, trackWidth, thumbLeft, thumbWidth) {
      const v = view(id);
      if (v && v.kind === 'HScrollBar') {
        controls.scrollBarParts(v, arrow, trackWidth, thumbLeft, thumbWidth);
      }
    },
    // The runtime's text shows unless the box shows it already, lone halves of pairs as they
    // were typed: the box is not written over with what the user has not typed.
    text(id, text) {
      const v = view(id);
      if (v && v.kind === 'TextBox' && wellFormed(v.element.value) !== text) v.element.value = text;
    },
    textCapacity(id, bytes) {
      const v = view(id);
      if (v && v.kind === 'TextBox') v.capacity = bytes;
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
    imageBorder(id, border) {
      const v = view(id);
      if (v) v.element.classList.toggle('forms-framed', border);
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
      // The second frame's callback runs once the first frame with the window has been painted:
      // the accessible tree is made then, and the focus given, so that a reader meets both at once.
      requestAnimationFrame(() => requestAnimationFrame(() => {
        timing.painted = performance.now();
        _forms_painted();
        const first = firstFocus;
        firstFocus = null;
        if (first) first.focus({focusVisible: true});
      }));
    },
    // Focusing lays the page out at once: before the window's first frame, the focus waits for
    // it, so that the window is laid out once, by that frame.
    focus(id) {
      const v = view(id);
      if (!v || !v.focus) return;
      if (timing.shown && !timing.painted) firstFocus = v.focus; else v.focus.focus({focusVisible: true});
    },
    held(id, down) {
      const v = view(id);
      if (v) v.element.classList.toggle('forms-pressed', down);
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
      const heading = element('h2', '', dialog);
      heading.textContent = title;
      const text = element('p', '', dialog);
      text.textContent = message;
      // Named by its report, so that a reader says what went wrong when the dialog takes the
      // focus (and again when asked where it is), not only the page's title.
      heading.id = 'forms-report-title';
      text.id = 'forms-report-message';
      dialog.setAttribute('aria-labelledby', 'forms-report-title forms-report-message');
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
    // the module's memory, and a control's stored value as the runtime describes it.
    beeps() { return beeps; },
    audioState() { return audio ? audio.state : 'none'; },
    runningTimers() { return timers.size; },
    heapBytes() { return HEAP8.length; },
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

// The page's controls: one maker for each kind of control the runtime shows, building its DOM
// element and handing the user's actions on it back to the runtime. What they share with the
// rest of the page (page.js) comes in `page`: the views by control number, deliver(action),
// element(tag, className, parent), withText(text, action) and host(), where windows go.
var formsControls = (page) => {
  const views = page.views, deliver = page.deliver, element = page.element;
  const withText = page.withText;
  const px = (n) => n + 'px';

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
    // Space on a button presses it when released, as a native button does: until then the
    // button shows pressed, and a press that loses the focus first is cancelled.
    const space = keys.indexOf(' ');
    let pressed = null;
    const unpress = () => {
      if (pressed) pressed.classList.remove('forms-pressed');
      pressed = null;
    };
    win.addEventListener('keydown', (event) => {
      if (event.target === close) return;
      const key = keyOf(event);
      if (key < 0) return;
      if (key === space && event.target.matches('.forms-button')) {
        event.preventDefault();
        if (event.repeat) return;
        unpress();
        pressed = event.target;
        pressed.classList.add('forms-pressed');
        return;
      }
      let answered = 0;
      deliver(() => { answered = _forms_key(id, key, event.shiftKey ? 1 : 0); });
      if (answered) event.preventDefault();
    });
    win.addEventListener('keyup', (event) => {
      if (event.key !== ' ' || !pressed) return;
      const target = pressed;
      unpress();
      event.preventDefault();
      if (event.target !== target) return;
      deliver(() => _forms_key(id, space, event.shiftKey ? 1 : 0));
    });
    win.addEventListener('focusout', (event) => { if (event.target === pressed) unpress(); });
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
    (page.host() || document.body).appendChild(win);
  }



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

  // UTF-8 bytes of a text, as the runtime counts them (a lone half of a pair is U+FFFD, 3).
  function utf8Length(text) {
    let bytes = text.length;
    for (let i = 0; i < text.length; ++i) {
      const unit = text.charCodeAt(i);
      if (unit < 0x80) continue;
      if (unit < 0x800) { bytes += 1; continue; }
      // 3 bytes for any other unit, and a pair's 4 for its 2 units.
      bytes += 2;
      if ((unit & 0xfc00) === 0xd800 && (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00) ++i;
    }
    return bytes;
  }

  // What an input would put in the box in place of its selection; null for what adds no text
  // (deletions, undo) or what cannot be refused beforehand (an input method's composition).
  function inserted(event) {
    switch (event.inputType) {
      case 'insertText': return event.data || '';
      case 'insertLineBreak': case 'insertParagraph': return '\n';
      case 'insertFromPaste': case 'insertFromPasteAsQuotation': case 'insertFromDrop':
      case 'insertFromYank': case 'insertReplacementText':
        return event.dataTransfer ? event.dataTransfer.getData('text/plain') : event.data || '';
      default: return null;
    }
  }

  function makeTextBox(id, view) {
    const area = element('textarea', 'forms-text');
    area.tabIndex = -1;
    area.name = view.name;
    area.spellcheck = false;
    view.element = area;
    view.focus = area;
    // What would take the text past the box's capacity is refused before the browser puts it
    // in: the box keeps its text and its selection, and a paste of megabytes costs no copy. A
    // text of more UTF-16 units than the capacity has more bytes too, and is not counted.
    area.addEventListener('beforeinput', (event) => {
      const added = inserted(event);
      if (added === null || view.capacity === undefined || !event.cancelable) return;
      const fits = (text, room) => text.length <= room && utf8Length(text) <= room;
      const value = area.value;
      const kept = utf8Length(value.slice(0, area.selectionStart)) +
                   utf8Length(value.slice(area.selectionEnd));
      if (fits(added, view.capacity - kept)) return;
      event.preventDefault();
      deliver(() => _forms_refuse(id));
    });
    area.addEventListener('input', () => deliver(() => withText(page.wellFormed(area.value),
                                                                 (p) => _forms_type(id, p))));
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

  return {create, placeThumb};
};

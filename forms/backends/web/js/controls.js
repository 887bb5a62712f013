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
    // Its tooltip is its name: the glyph it shows has no text to a reader (index.html), so the
    // title names it, and is not read a second time as its description.
    close.title = 'Close';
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
    // buttons, Enter and Space on buttons, the scroll bar's keys) as they go down and up; what it
    // answers, the browser does not also do. A text box keeps the keys it edits with.
    const key = (event, send) => {
      let answered = 0;
      deliver(() => withText(event.key, (name) => { answered = send(name); }));
      if (answered) event.preventDefault();
    };
    win.addEventListener('keydown', (event) => {
      if (event.target === close) return;
      if (event.altKey || event.ctrlKey || event.metaKey) return;
      key(event, (name) => _forms_key(id, name, event.shiftKey ? 1 : 0, event.repeat ? 1 : 0));
    });
    win.addEventListener('keyup', (event) => {
      if (event.target === close) return;
      key(event, (name) => _forms_key_up(id, name));
    });
    // The keyboard going elsewhere lets a held button go; within the window, the control that
    // takes the focus tells the runtime (focusin).
    win.addEventListener('focusout', (event) => {
      if (!win.contains(event.relatedTarget)) deliver(() => _forms_blur(id));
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
    (page.host() || document.body).appendChild(win);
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
    // What an input method is still composing is not the user's text yet: the box's text goes to
    // the runtime when the composition ends, not at each of its steps.
    const send = () => deliver(() => withText(page.wellFormed(area.value), (p) => _forms_type(id, p)));
    area.addEventListener('input', (event) => { if (!event.isComposing) send(); });
    area.addEventListener('compositionend', send);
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
  // Where each part is, and what the pointer meets, is the runtime's layout: the module places
  // the parts (scrollBarParts) and answers for the pointer in the bar's own pixels.
  function makeScrollBar(id, view) {
    const bar = element('div', 'forms-scrollbar');
    // A slider to screen readers: the bar picks a value rather than scrolling content, and a
    // reader in browse mode hands a slider its keys (focus mode), so the arrows move it there.
    bar.setAttribute('role', 'slider');
    bar.setAttribute('aria-orientation', 'horizontal');
    bar.tabIndex = -1;
    const left = element('div', 'forms-arrow forms-arrow-left', bar);
    const track = element('div', 'forms-track', bar);
    const thumb = element('div', 'forms-thumb', track);
    const right = element('div', 'forms-arrow forms-arrow-right', bar);
    Object.assign(view, {element: bar, focus: bar, left, track, thumb, right});

    // The bar's own pixels for the page's: a phone's scaled-down window scales them.
    const scale = () => bar.offsetWidth / (bar.getBoundingClientRect().width || 1);
    const at = (event) => (event.clientX - bar.getBoundingClientRect().left) * scale();
    // A held arrow or track repeats, as the desktop's does, until released or the thumb has
    // come to the pointer.
    let repeat = null;
    const stopRepeat = () => { clearTimeout(repeat); repeat = null; };
    let dragging = false;
    bar.addEventListener('pointerdown', (event) => {
      if (event.button !== 0) return;
      event.preventDefault();
      bar.focus();
      bar.setPointerCapture(event.pointerId);
      const x = at(event);
      const touch = event.pointerType === 'touch' ? (event.width || 0) * scale() : 0;
      let action = -2;  // nothing: input is closed
      deliver(() => { action = _forms_scroll_press(id, x, touch); });
      if (action === -1) {
        dragging = true;
      } else if (action >= 0) {
        const again = (delay) => {
          if (_forms_scroll_action_at(id, x) !== action) return stopRepeat();
          deliver(() => _forms_scroll(id, action));
          repeat = setTimeout(() => again(50), delay);
        };
        again(400);
      }
    });
    bar.addEventListener('pointermove', (event) => {
      if (dragging) deliver(() => _forms_scroll_drag(id, at(event)));
    });
    const release = () => {
      stopRepeat();
      if (!dragging) return;
      dragging = false;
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
        deliver(() => _forms_scroll_pages(id, delta < 0 ? -pages : pages));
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

  // The parts where the runtime's layout puts them, in pixels: the thumb from the track's start.
  function scrollBarParts(view, arrow, trackWidth, thumbLeft, thumbWidth) {
    for (const end of [view.left, view.right]) {
      end.hidden = arrow === 0;
      end.style.width = px(arrow);
    }
    view.track.style.width = px(trackWidth);
    view.thumb.style.left = px(thumbLeft);
    view.thumb.style.width = px(thumbWidth);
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

  return {create, scrollBarParts};
};

// The event log beside the window: the page's own "Show events" button ([data-forms-events])
// shows and hides it, with Pause, Clear and "Timer events". What it lists, and when, is the
// runtime's (events_log.cpp): this keeps the list's elements as it says. Read as a list, line by
// line when asked; no live region, which would speak every tick of the ball.
var formsEvents = (() => {
  let button = null;  // the page's
  let panel = null;   // while shown: {element, list, pause}

  const element = formsPage.element;

  function show() {
    const win = document.querySelector('.forms-window');
    if (!win || panel) return;
    const title = ((win.querySelector('.forms-caption') || {}).textContent || '') + ': Events';
    const section = element('section', 'forms-events');
    section.id = 'forms-events';
    section.setAttribute('aria-label', title);
    element('span', 'forms-caption', element('div', 'forms-title', section), title);
    const list = element('ul', 'forms-events-list', section);
    // A list to a reader (a styled list may lose the role otherwise), and a stop of the
    // keyboard's, so that its lines can be read and scrolled.
    list.setAttribute('role', 'list');
    list.setAttribute('aria-label', 'Events');
    list.tabIndex = 0;
    const bar = element('div', 'forms-events-bar', section);
    const pause = element('button', '', bar, 'Pause');
    pause.type = 'button';
    pause.setAttribute('aria-pressed', 'false');
    pause.addEventListener('click', () => {
      const paused = pause.getAttribute('aria-pressed') !== 'true';
      pause.setAttribute('aria-pressed', String(paused));
      _forms_events_pause(paused ? 1 : 0);
    });
    const clear = element('button', '', bar, 'Clear');
    clear.type = 'button';
    clear.addEventListener('click', () => _forms_events_clear());
    const choice = element('label', '', bar);
    const timerEvents = element('input', '', choice);
    timerEvents.type = 'checkbox';
    timerEvents.name = 'forms-timer-events';
    element('span', '', choice, 'Timer events');
    timerEvents.addEventListener('change', () => _forms_events_timer_events(timerEvents.checked ? 1 : 0));
    panel = {element: section, list};
    win.after(section);
    win.parentElement.classList.add('forms-events-shown');
    button.setAttribute('aria-expanded', 'true');
    button.textContent = 'Hide events';
    _forms_events_show(1);
    list.focus();
  }

  function hide() {
    if (!panel) return;
    _forms_events_show(0);
    if (panel.element.parentElement) panel.element.parentElement.classList.remove('forms-events-shown');
    panel.element.remove();
    panel = null;
    button.setAttribute('aria-expanded', 'false');
    button.textContent = 'Show events';
  }

  return {
    // The runtime runs: the page's button works from now on.
    ready() {
      button = document.querySelector('[data-forms-events]');
      if (!button) return;
      button.setAttribute('aria-controls', 'forms-events');
      button.setAttribute('aria-expanded', 'false');
      button.addEventListener('click', () => (panel ? hide() : show()));
      button.disabled = false;
    },
    // The runtime's list changed (events_log.cpp's follow()): all afresh, lines gone from the
    // top, the list cut to its length, and its lines from some line on, each in its place.
    reset() { if (panel) panel.list.textContent = ''; },
    drop(lines) {
      if (!panel) return;
      for (let i = 0; i < lines && panel.list.firstElementChild; ++i) panel.list.firstElementChild.remove();
    },
    keep(lines) {
      if (!panel) return;
      while (panel.list.childElementCount > lines) panel.list.lastElementChild.remove();
    },
    line(at, text) {
      if (!panel) return;
      const item = panel.list.children[at] || element('li', '', panel.list);
      if (item.textContent !== text) item.textContent = text;
    },
    // Newest at the bottom, unless paused: then the list stays where the learner left it.
    followed(paused) {
      if (panel && !paused) panel.list.scrollTop = panel.list.scrollHeight;
    },
  };
})();

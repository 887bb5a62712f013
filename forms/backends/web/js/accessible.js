// What screen readers are told: the runtime's accessible tree, given to the page's elements as
// their roles, names and relations. `page` has the views by control number and view(id).
var formsAccessible = (page) => {
  const views = page.views, view = page.view;

  // The runtime's roles (role_name) as the page's elements take them: the browser's own element
  // where it has the role already, else an ARIA role.
  const ariaRoles = {'panel': 'group', 'image': 'img', 'graphic': 'img', 'filler': 'none'};
  const elementId = (v) => {
    if (!v.element.id) v.element.id = 'forms-' + v.name;
    return v.element.id;
  };
  // The element a reader is told about: the input of a choice, a frame's fieldset, else the
  // control's own.
  const spoken = (v) => v.kind === 'OptionButton' || v.kind === 'CheckBox' ? v.focus
                        : v.kind === 'Frame' ? v.inner : v.element;

  // `states`: the names of the states it has ("focusable", "multi-line").
  function accessible(id, role, name, states) {
    const v = view(id);
    if (!v) return;
    v.accessible = {role, name, states: new Set(states), relations: []};
    const e = spoken(v);
    const aria = ariaRoles[role];
    if (aria && role !== 'panel') e.setAttribute('role', aria);
    else if (v.kind === 'Frame') e.removeAttribute('role');  // a fieldset is a group already
    if (role === 'panel' && v.kind === 'PictureBox') e.setAttribute('role', aria);
    // A label's text is its name already; ARIA gives a plain element no name of its own.
    if (name && role !== 'label') e.setAttribute('aria-label', name); else e.removeAttribute('aria-label');
    for (const attribute of ['aria-labelledby', 'aria-controls']) e.removeAttribute(attribute);
  }

  function relation(id, kind, target) {
    const v = view(id), t = view(target);
    if (!v || !t || !v.accessible) return;
    v.accessible.relations.push({kind, target: t.name});
    // A name of its own says it all; links go where a reader follows them.
    const e = spoken(v);
    if (kind === 'labelled by' && !v.caption && t.caption) {
      if (!t.caption.id) t.caption.id = 'forms-' + t.name + '-caption';
      const list = (e.getAttribute('aria-labelledby') || '').split(' ').filter(Boolean);
      e.setAttribute('aria-labelledby', [...list, t.caption.id].join(' '));
    }
    if (kind === 'controller for') {
      const list = (e.getAttribute('aria-controls') || '').split(' ').filter(Boolean);
      e.setAttribute('aria-controls', [...list, elementId(t)].join(' '));
    }
  }

  // The page's order is the runtime tree's, the order a reader meets the controls in; each keeps
  // its place on the screen, which is set apart from the order. A child goes before `before`
  // (-1: last); one already there stays, so that a focused control keeps the focus.
  function readingOrder(container, child, before) {
    const c = view(container), v = view(child), next = before >= 0 ? view(before) : null;
    if (!c || !v || !c.inner) return;
    const nextElement = next ? next.element : null;
    if (v.element.parentNode === c.inner && v.element.nextElementSibling === nextElement) return;
    c.inner.insertBefore(v.element, nextElement);
  }

  // What the page was told, for tests.
  function told() {
    return views.filter((v) => v && v.accessible).map((v) => ({
      name: v.name, kind: v.kind, role: v.accessible.role, label: v.accessible.name,
      checked: v.accessible.states.has('checked'),
      enabled: v.accessible.states.has('enabled'),
      focusable: v.accessible.states.has('focusable'),
      showing: v.accessible.states.has('showing'),
      relations: v.accessible.relations,
    }));
  }

  // The program's polite messages (what a handler's change did), said once each after what the
  // reader is saying: one live region inside the window, each message added to it. The last few
  // stay; a reader says what is added, not what is removed.
  function announce(id, text) {
    const v = view(id);
    if (!v || v.kind !== 'Form') return;
    if (!v.announcements) {
      v.announcements = page.element('div', 'forms-announcements', v.element);
      v.announcements.setAttribute('aria-live', 'polite');
      v.announcements.setAttribute('aria-relevant', 'additions');
    }
    page.element('p', '', v.announcements).textContent = text;
    while (v.announcements.childElementCount > 8) v.announcements.firstElementChild.remove();
  }

  return {accessible, relation, readingOrder, told, announce};
};

// What screen readers are told: the runtime's accessible tree, given to the page's elements as
// their roles, names and relations. `page` has the views by control number and view(id).
var formsAccessible = (page) => {
  const views = page.views, view = page.view;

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

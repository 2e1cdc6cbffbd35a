// What a screen reader and a keyboard meet on the page: a hidden mirror of the
// game's open dialog (its title and a real button for each of its controls,
// role="dialog"; the board's controls while no dialog is open) and a polite
// live region that reads each new toast. The game is asked four times a
// second; pressing a mirrored button (Tab and Enter, or a reader's own press)
// presses the game's control of that name.
(function () {
  var style = document.createElement('style');
  // Out of sight but in the page: readers and Tab still reach what is here.
  style.textContent = '.mr-hidden { position: fixed; left: 0; top: 0; width: 1px; height: 1px; overflow: hidden; ' +
      'clip-path: inset(50%); white-space: nowrap; }';
  document.head.appendChild(style);
  var mirror = document.createElement('div');
  mirror.id = 'a11y';
  mirror.className = 'mr-hidden';
  var live = document.createElement('div');
  live.id = 'announce';
  live.className = 'mr-hidden';
  live.setAttribute('aria-live', 'polite');
  live.setAttribute('role', 'status');
  // First in the page, so that Tab from the page itself reaches the mirror before the hidden form.
  document.body.insertBefore(mirror, document.body.firstChild);
  document.body.appendChild(live);

  var shown = '', toast = '', keyFocus = '';
  var fields = document.getElementById('fields');
  function build(d) {
    var inMirror = mirror.contains(document.activeElement);
    var focused = inMirror ? document.activeElement.dataset.name : null;
    var wasDialog = mirror.firstChild && mirror.firstChild.getAttribute('role') === 'dialog';
    var box = document.createElement('div');
    if (d.dialog) {
      box.setAttribute('role', 'dialog');
      box.setAttribute('aria-modal', 'true');
      box.setAttribute('aria-labelledby', 'a11y-title');
      var title = document.createElement('h2');
      title.id = 'a11y-title';
      title.textContent = d.title;
      box.appendChild(title);
    } else {
      box.setAttribute('role', 'region');
      box.setAttribute('aria-label', 'Merge Road');
    }
    var again = null, first = null;
    d.controls.forEach(function (c) {
      if (c.kind === 'field') return;  // the page's own hidden inputs stand in for the game's fields
      var b = document.createElement('button');
      b.type = 'button';
      b.dataset.name = c.name;
      b.textContent = c.label;
      if (c.kind === 'switch') {
        b.setAttribute('role', 'switch');
        b.setAttribute('aria-checked', c.state === 'on' ? 'true' : 'false');
      }
      if (c.kind === 'slider') b.setAttribute('aria-label', c.label + ', ' + c.state);
      b.addEventListener('click', function () { Module.ccall('mr_press', 'number', ['string'], [c.name]); });
      // The game's ring follows the page's focus.
      b.addEventListener('focus', function () {
        keyFocus = c.name;
        Module.ccall('mr_focus', 'number', ['string'], [c.name]);
      });
      box.appendChild(b);
      if (c.name === focused) again = b;
      if (!first) first = b;
    });
    mirror.replaceChildren(box);
    // The focus stays on the same control; a dialog that has just opened takes it.
    if (again) again.focus();
    else if (d.dialog && !wasDialog && first && inMirror) first.focus();
  }
  function poll() {
    if (!window.Module || !Module.ccall || !Module.calledRun) return;
    var text = Module.ccall('mr_a11y', 'string', [], []);
    if (text === shown) return;
    shown = text;
    var d = JSON.parse(text);
    build(d);
    // Tab in a game's text field moves the game's focus: onto a control, the page's focus follows it here.
    if (d.focus !== keyFocus) {
      keyFocus = d.focus;
      var target = d.focus && mirror.querySelector('[data-name="' + d.focus + '"]');
      if (target && !(fields && fields.contains(document.activeElement))) target.focus();
    }
    if (d.toast && d.toast !== toast) live.textContent = d.toast;
    toast = d.toast;
  }
  // Escape closes the open dialog, as in the game's own window.
  mirror.addEventListener('keydown', function (e) {
    if (e.key === 'Escape') Module.ccall('mr_key', null, ['string'], ['Escape']);
  });
  setInterval(poll, 250);
})();

// The reader's keys, mouse and touches, sent to the engine as PC keys and mouse moves. The mouse follows
// the reader's pointer over the picture (one cursor, the program's own; a click lands where it was
// made); in fullscreen the pointer is captured, Esc stays the magazine's through the keyboard lock, and
// Ctrl+F10 gives the mouse and the keyboard back to the page.
'use strict';
window.zebInput = (function () {
  const input = { running: false, captured: false, lastTouch: 0 };
  // The browser keeps these for itself: reload, fullscreen, its tools.
  const browserKeys = new Set(['F5', 'F11', 'F12']);
  const RELEASE = { code: 'F10', ctrl: true, name: 'Ctrl+F10' };
  let codeBuffer = 0;

  const key = (code, typed, down) => {
    if (!input.running) return;
    if (!codeBuffer) codeBuffer = Module._malloc(64);
    Module.stringToUTF8(code, codeBuffer, 64);
    Module._zeb_web_key(codeBuffer, typed, down ? 1 : 0);
  };
  input.key = key;

  input.attach = (page) => {
    const canvas = page.canvas;
    const magazineHasKeys = () => {
      const active = document.activeElement;
      return !active || active === document.body || active === canvas || active.id === 'typing';
    };
    const releaseToPage = () => {
      if (document.pointerLockElement) document.exitPointerLock();
      if (navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
      document.getElementById('fullscreen').focus();
    };
    input.releaseName = RELEASE.name;

    const sendKey = (event, down) => {
      if (!input.running || browserKeys.has(event.code) || !event.code || !magazineHasKeys()) return;
      if (down && event.code === RELEASE.code && event.ctrlKey === RELEASE.ctrl) {
        event.preventDefault();
        releaseToPage();
        return;
      }
      event.preventDefault();
      if (down && event.repeat) return;  // the PC keyboard repeats a held key itself
      const altGr = event.getModifierState && event.getModifierState('AltGraph');
      const chars = [...event.key];
      const typed = down && chars.length === 1 && (altGr || !(event.ctrlKey || event.altKey || event.metaKey))
        ? event.key.codePointAt(0) : 0;
      key(event.code, typed, down);
    };
    window.addEventListener('keydown', (e) => sendKey(e, true));
    window.addEventListener('keyup', (e) => sendKey(e, false));
    window.addEventListener('blur', () => input.running && Module._zeb_web_focus_lost());

    // Where the pointer is over the picture, 0..1 across and down.
    const place = (event) => {
      const box = canvas.getBoundingClientRect();
      if (box.width <= 0 || box.height <= 0) return;
      const fx = (event.clientX - box.left) / box.width, fy = (event.clientY - box.top) / box.height;
      Module._zeb_web_mouse_place(Math.min(Math.max(fx, 0), 0.9999), Math.min(Math.max(fy, 0), 0.9999));
    };
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    canvas.addEventListener('pointerdown', (e) => {
      if (!input.running) return;
      canvas.focus({ preventScroll: true });
      if (e.pointerType === 'touch') input.lastTouch = performance.now();
      if (document.pointerLockElement !== canvas) {
        place(e);
        if (document.fullscreenElement && e.pointerType === 'mouse' && canvas.requestPointerLock) {
          const asked = canvas.requestPointerLock();
          if (asked && asked.catch) asked.catch(() => {});
        }
      }
      e.preventDefault();
      const button = e.button === 2 ? 2 : 0;
      held.add(button);
      Module._zeb_web_mouse_button(button, 1);
    });
    // A button pressed over the picture is let go wherever the pointer is by then.
    const held = new Set();
    const letGo = (button) => {
      if (!held.delete(button)) return;
      if (input.running) Module._zeb_web_mouse_button(button, 0);
    };
    window.addEventListener('pointerup', (e) => letGo(e.button === 2 ? 2 : 0));
    window.addEventListener('pointercancel', () => { letGo(0); letGo(2); });
    window.addEventListener('pointermove', (e) => {
      if (!input.running) return;
      const locked = document.pointerLockElement === canvas;
      if (!locked && e.target !== canvas) return;
      // Mickeys for what counts motion (the viewer scrolls by it); the place, uncaptured, for the cursor.
      Module._zeb_web_mouse_move(e.movementX || 0, e.movementY || 0, canvas.getBoundingClientRect().width);
      if (!locked) place(e);
    });
    document.addEventListener('pointerlockchange', () => {
      input.captured = document.pointerLockElement === canvas;
      page.showHint();
    });

    // The key strip: a key held while the finger is on it.
    const strip = document.getElementById('keys');
    for (const button of strip.querySelectorAll('button[data-code]')) {
      const code = button.dataset.code;
      let held = false;
      const up = () => { if (held) { held = false; key(code, 0, false); } };
      button.addEventListener('pointerdown', (e) => {
        e.preventDefault();
        held = true;
        const typed = code === 'Space' ? 32 : code === 'Enter' ? 13 : code === 'Escape' ? 27 : 0;
        key(code, typed, true);
      });
      for (const type of ['pointerup', 'pointerleave', 'pointercancel']) button.addEventListener(type, up);
      // A keyboard user on the strip: Enter or Space on a button is one press of its key.
      button.addEventListener('click', (e) => {
        if (e.detail !== 0) return;
        key(code, 0, true);
        key(code, 0, false);
      });
    }
    // Letters and digits from the phone's own keyboard, which sends text rather than keys.
    const typing = document.getElementById('typing');
    document.getElementById('letters').addEventListener('click', () => typing.focus());
    typing.addEventListener('input', (e) => {
      for (const ch of e.data || typing.value) {
        const upper = ch.toUpperCase();
        const code = /[A-Z]/.test(upper) ? 'Key' + upper : /[0-9]/.test(ch) ? 'Digit' + ch : ch === ' ' ? 'Space' : '';
        if (!code) continue;
        key(code, ch.codePointAt(0), true);
        key(code, 0, false);
      }
      typing.value = '';
    });
  };
  return input;
})();

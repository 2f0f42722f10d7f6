// The page's side of the web backend (WebApp.cpp): the canvas, the timer, the
// mouse, touch and keys, Web Audio and the message box; a hidden page holds the game, M
// mutes, and the service worker (sw.js) keeps the game for offline visits. The game's code
// runs in wasm; this script only carries events and pixels.
'use strict';

var Module = (function () {
  const canvas = document.getElementById('screen');
  const status = document.getElementById('status');
  const hint = document.getElementById('sound-hint');
  const box = document.getElementById('box');
  const touchHelp = document.getElementById('touch-help');
  const touchScreen = navigator.maxTouchPoints > 0 || window.matchMedia('(pointer: coarse)').matches;
  const settingsKey = 'wispvire.settings';
  let context = null, image = null, imageBuffer = null, imagePtr = 0;
  let width = 0, height = 0, running = false, audio = null, timer = 0;
  const boxes = [];
  // Figures the tests and the README read: the game's ticks so far, whether it is muted, the
  // state of its Web Audio, the loudest sample of the last block it played, and the logical
  // screen the game lays out for.
  const stats = {
    startMs: performance.now(), firstFrameMs: null, paints: 0, peak: 0, gameWidth: 0, gameHeight: 0,
    ticks: () => Module._wv_tick_count(),
    muted: () => Module._wv_muted() !== 0,
    sound: () => (audio ? audio.state : 'not started'),
  };

  // The screen in device pixels and the device pixels a CSS pixel takes; the game chooses
  // the logical screen it lays out for.
  function screenSize() {
    const ratio = window.devicePixelRatio || 1;
    return [Math.round(window.innerWidth * ratio), Math.round(window.innerHeight * ratio), ratio];
  }

  function showStatus(text) {
    status.textContent = text;
    status.hidden = false;
  }

  // The game's pixel under the mouse: the canvas keeps its first size, shown whole.
  function gamePoint(e) {
    const r = canvas.getBoundingClientRect();
    const scale = Math.min(r.width / width, r.height / height);
    const x = (e.clientX - r.left - (r.width - width * scale) / 2) / scale;
    const y = (e.clientY - r.top - (r.height - height * scale) / 2) / scale;
    return [Math.min(width - 1, Math.max(0, Math.floor(x))), Math.min(height - 1, Math.max(0, Math.floor(y)))];
  }

  function modifiers(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0);
  }

  function virtualKey(e) {
    if (e.key === 'Escape') return 27;
    const f = /^F([0-9]{1,2})$/.exec(e.key);
    if (f && +f[1] >= 1 && +f[1] <= 12) return 111 + +f[1];
    if (/^Key[A-Z]$/.test(e.code)) return e.code.charCodeAt(3);
    if (/^Digit[0-9]$/.test(e.code)) return e.code.charCodeAt(5);
    if (e.key === ' ') return 32;
    if (e.key === 'Enter') return 13;
    return 0;
  }

  // Browsers let sound start only from a click, a tap or a key.
  function startSound() {
    hint.hidden = true;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (audio || !Context || !running) return;
    audio = new Context({sampleRate: WispvireMedia.sampleRate});
    const node = audio.createScriptProcessor(2048, 0, 2);
    node.onaudioprocess = (e) => {
      const out = e.outputBuffer, frames = out.length;
      if (!running) return;
      const at = Module._wv_audio_mix(frames) >> 1;
      const samples = Module.HEAP16;
      const left = out.getChannelData(0), right = out.getChannelData(1);
      let peak = 0;
      for (let i = 0; i < frames; ++i) {
        left[i] = samples[at + 2 * i] / 32768;
        right[i] = samples[at + 2 * i + 1] / 32768;
        peak = Math.max(peak, Math.abs(left[i]), Math.abs(right[i]));
      }
      stats.peak = peak;
    };
    node.connect(audio.destination);
    audio.resume();
  }

  function tick() {
    const delay = Module._wv_timer();
    if (delay >= 0) timer = setTimeout(tick, delay);
  }

  function showNextBox() {
    if (boxes.length === 0) {
      box.hidden = true;
      return;
    }
    box.querySelector('.caption').textContent = boxes[0][1];
    box.querySelector('.text').textContent = boxes[0][0];
    box.hidden = false;
    box.querySelector('button').focus();
  }

  box.querySelector('button').addEventListener('click', () => {
    boxes.shift();
    showNextBox();
  });

  window.addEventListener('mousemove', (e) => {
    if (!running || boxes.length) return;
    const [x, y] = gamePoint(e);
    Module._wv_mouse_move(x, y, e.buttons, modifiers(e));
  });

  // A button pressed where the player points: the game shoots where its cursor is.
  function press(button, e, buttons) {
    if (!running || boxes.length) return;
    const [x, y] = gamePoint(e);
    Module._wv_mouse_move(x, y, 0, 0);
    Module._wv_mouse_down(button, x, y, buttons, modifiers(e));
  }

  // On a phone or a tablet: full screen and landscape where the browser allows them.
  function takeScreen() {
    const page = document.documentElement;
    if (document.fullscreenElement || !page.requestFullscreen) return;
    page.requestFullscreen({navigationUI: 'hide'})
      .then(() => screen.orientation && screen.orientation.lock && screen.orientation.lock('landscape'))
      .catch(() => {});
  }

  // A tap is the left button where it lands; a tap of two fingers is the right button,
  // which on the menu starts the game of two ducks. Both act when the fingers lift, as a
  // browser's click follows a tap; the mouse events a browser makes of a tap are cancelled.
  let fingers = 0, touchAt = null;
  // A touch the browser already scrolls with cannot be cancelled: asking only says so in the
  // console.
  function cancel(e) {
    if (e.cancelable) e.preventDefault();
  }
  canvas.addEventListener('touchstart', (e) => {
    cancel(e);
    if (!touchAt) {
      fingers = 0;
      touchAt = e.touches[0];
    }
    fingers = Math.max(fingers, e.touches.length);
  }, {passive: false});
  canvas.addEventListener('touchmove', (e) => {
    cancel(e);
    if (fingers === 1) touchAt = e.touches[0];
  }, {passive: false});
  canvas.addEventListener('touchend', (e) => {
    cancel(e);
    if (e.touches.length || !touchAt) return;
    startSound();
    takeScreen();
    touchHelp.hidden = true;
    if (fingers >= 2) press(2, touchAt, 2);
    else press(0, touchAt, 1);
    touchAt = null;
  }, {passive: false});
  canvas.addEventListener('touchcancel', () => (touchAt = null));
  canvas.addEventListener('pointerdown', (e) => canvas.setPointerCapture(e.pointerId));
  canvas.addEventListener('mousedown', (e) => {
    e.preventDefault();
    startSound();
    if (!running || boxes.length) return;
    const [x, y] = gamePoint(e);
    const bit = [1, 4, 2][e.button] || 0;
    Module._wv_mouse_down(e.button, x, y, e.buttons | bit, modifiers(e));
  });
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  window.addEventListener('keydown', (e) => {
    const key = virtualKey(e);
    if (key === 27 || (key >= 112 && key <= 123)) e.preventDefault();
    if (boxes.length) return;
    startSound();
    // The system's and the browser's shortcuts stay theirs.
    if (!running || e.metaKey) return;
    if (key) Module._wv_key_down(key, 0, modifiers(e), e.repeat ? 1 : 0);
  });

  // A hidden page holds the game and its sound; shown again, both go on where they were.
  document.addEventListener('visibilitychange', () => {
    if (!running) return;
    Module._wv_set_away(document.hidden ? 1 : 0);
    // The hidden page's timer looks in seldom: back, the game goes on at once.
    if (!document.hidden) {
      clearTimeout(timer);
      tick();
    }
    if (!audio) return;
    if (document.hidden) audio.suspend();
    else audio.resume();
  });

  // The service worker (sw.js) keeps this build for visits without the network. It is
  // registered once every file has come, so that it fetches none of them a second time.
  function keepOffline() {
    if (!('serviceWorker' in navigator)) return;
    WispvireMedia.loaded.then(() => navigator.serviceWorker.register('sw.js')).catch((error) =>
      console.warn('Wispvire: no offline play: ' + error));
  }

  const wvApp = {
    stats,
    screenSize,
    openScreen(w, h, caption) {
      width = w;
      height = h;
      stats.gameWidth = w;
      stats.gameHeight = h;
      canvas.width = w;
      canvas.height = h;
      // Whole blocks stay sharp; a screen below the game's floor shows it shrunk, smoothed.
      canvas.style.imageRendering = w > screenSize()[0] ? 'auto' : 'pixelated';
      document.title = caption;
      context = canvas.getContext('2d', {alpha: false});
      canvas.hidden = false;
      status.hidden = true;
      running = true;
      if (touchScreen) touchHelp.hidden = false;
      if (document.hidden) Module._wv_set_away(1);
    },
    // Copies the given rectangles of the frame, RGBA bytes at pixels in wasm memory.
    present(pixels, w, h, rects, count) {
      const buffer = Module.HEAPU8.buffer;
      if (!image || imageBuffer !== buffer || imagePtr !== pixels || image.width !== w || image.height !== h) {
        image = new ImageData(new Uint8ClampedArray(buffer, pixels, w * h * 4), w, h);
        imageBuffer = buffer;
        imagePtr = pixels;
      }
      const r = Module.HEAP32, at = rects >> 2;
      for (let i = 0; i < count; ++i)
        context.putImageData(image, 0, 0, r[at + 4 * i], r[at + 4 * i + 1], r[at + 4 * i + 2], r[at + 4 * i + 3]);
      if (stats.firstFrameMs === null) stats.firstFrameMs = performance.now() - stats.startMs;
      ++stats.paints;
    },
    showCursor(shown) {
      canvas.style.cursor = shown ? 'default' : 'none';
    },
    startTimer(delay) {
      timer = setTimeout(tick, delay);
    },
    programEnded(exitCode) {
      running = false;
      canvas.hidden = true;
      hint.hidden = true;
      touchHelp.hidden = true;
      if (audio) audio.close();
      showStatus('Wispvire has ended' + (exitCode ? ' (code ' + exitCode + ')' : '') + '. Reload the page to play again.');
    },
    messageBox(text, caption) {
      boxes.push([text, caption]);
      if (boxes.length === 1) showNextBox();
    },
    messageBoxOpen() {
      return boxes.length > 0;
    },
    // The settings' text (platform/system/Settings.h), kept in the page's local storage;
    // storage the browser refuses gives the defaults and keeps nothing.
    readSettings() {
      try {
        return localStorage.getItem(settingsKey) || '';
      } catch (error) {
        return '';
      }
    },
    writeSettings(text) {
      try {
        localStorage.setItem(settingsKey, text);
      } catch (error) {
        console.warn('Wispvire: cannot keep the settings: ' + error);
      }
    },
  };

  if (touchScreen) hint.textContent = 'Sound starts with your first tap.';

  const module = {
    wvApp,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort: (what) => showStatus('Wispvire stopped: ' + what),
  };
  WispvireMedia.attach(module, '', (error) => {
    console.error('Wispvire: cannot load the media: ' + error);
    showStatus('Wispvire cannot load its media: ' + error);
  });
  keepOffline();
  return module;
})();

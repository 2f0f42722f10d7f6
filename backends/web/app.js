// The page's side of the web backend (WebApp.cpp): the canvas, the timer, the
// mouse, touch and keys, Web Audio and the message box; a hidden page holds the game, M
// mutes, and the service worker (sw.js) keeps the game for offline visits. The game's code
// runs in wasm; this script only carries events and pixels. On a touch screen the page adds
// a way back (a corner button and the phone's Back), asks for landscape, and an ended
// program can be played again without a reload.
'use strict';

var Module = (function () {
  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const status = document.getElementById('status');
  const hint = document.getElementById('sound-hint');
  const box = document.getElementById('box');
  const touchHelp = document.getElementById('touch-help');
  const loader = document.getElementById('loader');
  const touchScreen = navigator.maxTouchPoints > 0 || window.matchMedia('(pointer: coarse)').matches;
  const settingsKey = 'wispvire.settings';
  let context = null, image = null, imageBuffer = null, imagePtr = 0;
  let width = 0, height = 0, running = false, audio = null, timer = 0;
  const boxes = [];
  // Figures the tests and the README read: the game's ticks so far, whether it is muted, the
  // state of its Web Audio, how far its sound lags the mix, the loudest sample of the last
  // block it played, and the logical screen the game lays out for.
  const stats = {
    startMs: performance.now(), firstFrameMs: null, paints: 0, peak: 0, gameWidth: 0, gameHeight: 0,
    ticks: () => Module._wv_tick_count(),
    muted: () => Module._wv_muted() !== 0,
    sound: () => (audio ? audio.state : 'not started'),
    // Frames handed to the sound worklet and not yet played: how far the sound lags the mix.
    soundAhead: () => soundSent - soundPlayed,
  };

  // The screen in device pixels and the device pixels a CSS pixel takes; the game chooses
  // the logical screen it lays out for.
  function screenSize() {
    const ratio = window.devicePixelRatio || 1;
    return [Math.round(window.innerWidth * ratio), Math.round(window.innerHeight * ratio), ratio];
  }

  // The canvas holds the game's logical screen.
  function sizeCanvas(w, h) {
    width = w;
    height = h;
    stats.gameWidth = w;
    stats.gameHeight = h;
    canvas.width = w;
    canvas.height = h;
  }

  function showStatus(text) {
    status.textContent = text;
    status.hidden = false;
  }

  // The game's pixel under the mouse: the canvas shows the whole frame with its shape kept;
  // outside it, the nearest pixel at its edge.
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

  // ---- Sound: the game's mixer feeds an AudioWorklet -------------------------------------
  // The worklet plays, off the page's thread, the blocks the page mixes (wv_audio_mix) and
  // says how far it has played; the page keeps soundLead frames ahead of it, topping up at
  // each report and each tick. A block not there in time is silence, not a stall.
  const soundLead = 2048;
  const worklet = URL.createObjectURL(new Blob([`
    class WispvireSound extends AudioWorkletProcessor {
      constructor() {
        super();
        this.blocks = [];
        this.at = 0;
        this.played = 0;
        this.quanta = 0;
        this.port.onmessage = (e) => this.blocks.push(e.data);
      }
      process(inputs, outputs) {
        const [left, right] = outputs[0];
        let i = 0;
        while (i < left.length && this.blocks.length) {
          const [l, r] = this.blocks[0], n = Math.min(left.length - i, l.length - this.at);
          left.set(l.subarray(this.at, this.at + n), i);
          right.set(r.subarray(this.at, this.at + n), i);
          i += n;
          this.at += n;
          this.played += n;
          if (this.at === l.length) {
            this.blocks.shift();
            this.at = 0;
          }
        }
        left.fill(0, i);
        right.fill(0, i);
        if (++this.quanta % 4 === 0) this.port.postMessage(this.played);
        return true;
      }
    }
    registerProcessor('wispvire-sound', WispvireSound);`], {type: 'text/javascript'}));
  let soundNode = null, soundSent = 0, soundPlayed = 0;

  // The next frames of the mix, as the two channels of Web Audio; their loudest sample.
  function mixSound(frames, left, right) {
    const at = Module._wv_audio_mix(frames) >> 1;
    const samples = Module.HEAP16;
    let peak = 0;
    for (let i = 0; i < frames; ++i) {
      left[i] = samples[at + 2 * i] / 32768;
      right[i] = samples[at + 2 * i + 1] / 32768;
      peak = Math.max(peak, Math.abs(left[i]), Math.abs(right[i]));
    }
    stats.peak = peak;
  }

  function feedSound() {
    if (!soundNode || !running || audio.state !== 'running') return;
    const frames = Math.ceil((soundLead - (soundSent - soundPlayed)) / 128) * 128;
    if (frames <= 0) return;
    const left = new Float32Array(frames), right = new Float32Array(frames);
    mixSound(frames, left, right);
    soundNode.port.postMessage([left, right], [left.buffer, right.buffer]);
    soundSent += frames;
  }

  // A page that is no secure context (plain http from another machine, a phone on the
  // local network) has no worklets: its sound comes from a script processor instead.
  function startScriptSound() {
    const node = audio.createScriptProcessor(2048, 0, 2);
    node.onaudioprocess = (e) => {
      const out = e.outputBuffer;
      if (running) mixSound(out.length, out.getChannelData(0), out.getChannelData(1));
    };
    node.connect(audio.destination);
  }

  // Browsers let sound start only from a click, a tap or a key.
  function startSound() {
    hint.hidden = true;
    WispvireMedia.wantSound();
    const Context = window.AudioContext || window.webkitAudioContext;
    if (audio || !Context || !running) return;
    audio = new Context({sampleRate: WispvireMedia.sampleRate, latencyHint: 'interactive'});
    const context = audio;
    if (!audio.audioWorklet) startScriptSound();
    else {
      audio.audioWorklet.addModule(worklet).then(() => {
        if (audio !== context) return;  // the program ended meanwhile
        soundNode = new AudioWorkletNode(audio, 'wispvire-sound', {numberOfInputs: 0, outputChannelCount: [2]});
        soundSent = soundPlayed = 0;
        soundNode.port.onmessage = (e) => {
          soundPlayed = e.data;
          feedSound();
        };
        soundNode.connect(audio.destination);
        feedSound();
      }, (error) => console.warn('Wispvire: no sound: ' + error));
    }
    audio.resume();
  }

  function stopSound() {
    if (audio) audio.close();
    audio = null;
    soundNode = null;
  }

  function tick() {
    const delay = Module._wv_timer();
    if (delay >= 0) timer = setTimeout(tick, delay);
    followScene();
    feedSound();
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
    // A player at a mouse moves it before the first click: the sounds are decoded from
    // then, so that the tune is ready when the click lets it play.
    WispvireMedia.wantSound();
    if (!running || boxes.length) return;
    const [x, y] = gamePoint(e);
    Module._wv_mouse_move(x, y, e.buttons, modifiers(e));
  });

  // A button pressed where the player points: the game shoots where its cursor is.
  function press(button, e, buttons) {
    if (!running || boxes.length) return;
    const [x, y] = gamePoint(e);
    whenPicturesIn(() => {
      Module._wv_mouse_move(x, y, 0, 0);
      Module._wv_mouse_down(button, x, y, buttons, modifiers(e));
      followScene();
    });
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
  stage.addEventListener('touchstart', (e) => {
    cancel(e);
    WispvireMedia.wantSound();
    if (!touchAt) {
      fingers = 0;
      touchAt = e.touches[0];
    }
    fingers = Math.max(fingers, e.touches.length);
  }, {passive: false});
  stage.addEventListener('touchmove', (e) => {
    cancel(e);
    if (fingers === 1) touchAt = e.touches[0];
  }, {passive: false});
  stage.addEventListener('touchend', (e) => {
    cancel(e);
    if (e.touches.length || !touchAt) return;
    startSound();
    takeScreen();
    if (fingers >= 2) press(2, touchAt, 2);
    else press(0, touchAt, 1);
    touchAt = null;
  }, {passive: false});
  stage.addEventListener('touchcancel', () => (touchAt = null));
  stage.addEventListener('pointerdown', (e) => stage.setPointerCapture(e.pointerId));
  stage.addEventListener('mousedown', (e) => {
    e.preventDefault();
    startSound();
    if (!running || boxes.length) return;
    const [x, y] = gamePoint(e);
    const bit = [1, 4, 2][e.button] || 0;
    const buttons = e.buttons | bit, shift = modifiers(e);
    whenPicturesIn(() => {
      Module._wv_mouse_down(e.button, x, y, buttons, shift);
      followScene();
    });
  });
  stage.addEventListener('contextmenu', (e) => e.preventDefault());
  window.addEventListener('keydown', (e) => {
    const key = virtualKey(e);
    if (key === 27 || (key >= 112 && key <= 123)) e.preventDefault();
    if (boxes.length) return;
    startSound();
    // The system's and the browser's shortcuts stay theirs.
    if (!running || e.metaKey) return;
    if (key) Module._wv_key_down(key, 0, modifiers(e), e.repeat ? 1 : 0);
    followScene();
  });

  // A hidden page, or a phone held upright, holds the game and its sound; shown again, or
  // turned back, both go on where they were.
  let away = false;
  function followAway() {
    const now = document.hidden || turned();
    if (!running || now === away) return;
    away = now;
    Module._wv_set_away(away ? 1 : 0);
    // The hidden page's timer looks in seldom: back, the game goes on at once.
    if (!away) {
      clearTimeout(timer);
      tick();
    }
    if (!audio) return;
    if (away) audio.suspend();
    else audio.resume();
  }
  document.addEventListener('visibilitychange', followAway);

  // The service worker (sw.js) keeps this build for visits without the network. It is
  // registered once every file has come, so that it fetches none of them a second time.
  function keepOffline() {
    if (!('serviceWorker' in navigator)) return;
    WispvireMedia.fetched.then(() => navigator.serviceWorker.register('sw.js')).catch((error) =>
      console.warn('Wispvire: no offline play: ' + error));
  }

  // The loading screen: the bytes of what the first frame needs, as a bar.
  function showProgress(received, total) {
    const bar = loader.querySelector('.bar');
    const share = total > 0 ? Math.min(1, received / total) : 0;
    bar.style.width = (100 * share).toFixed(1) + '%';
    loader.querySelector('.track').setAttribute('aria-valuenow', Math.round(100 * share));
    loader.querySelector('.bytes').textContent =
      Math.round(received / 1024) + ' KB of ' + Math.round(total / 1024) + ' KB';
  }

  // A file that cannot be fetched: a message and a button that fetches it again; files
  // failing together wait for the same press.
  let retrying = null;
  function askRetry(url, error) {
    console.warn('Wispvire: cannot load ' + url + ': ' + error);
    if (!retrying) {
      const button = loader.querySelector('button');
      retrying = new Promise((resolve) => {
        button.onclick = () => {
          retrying = null;
          button.hidden = true;
          loader.querySelector('.failure').hidden = true;
          if (running) loader.hidden = true;
          resolve();
        };
      });
      loader.querySelector('.failure').textContent = 'Wispvire could not load ' + url.replace(/^.*\//, '') +
        ' (' + error.message + '). Check the connection, then retry.';
      loader.querySelector('.failure').hidden = false;
      loader.classList.toggle('failed', running);
      loader.hidden = false;
      button.hidden = false;
      button.focus();
    }
    return retrying;
  }

  // The playfield's pictures come behind the menu: a press before they are in (which can
  // only start a game) waits for them; the latest such press is kept.
  let heldPress = null;
  function whenPicturesIn(action) {
    if (WispvireMedia.picturesIn) return action();
    if (!heldPress) {
      WispvireMedia.pictures.then(() => {
        const held = heldPress;
        heldPress = null;
        if (running && !boxes.length) held();
      });
    }
    heldPress = action;
  }

  const wvApp = {
    stats,
    screenSize,
    openScreen(w, h, caption) {
      sizeCanvas(w, h);
      document.title = caption;
      context = canvas.getContext('2d', {alpha: false});
      canvas.hidden = false;
      status.hidden = true;
      if (!retrying) loader.hidden = true;
      running = true;
      away = false;
      fitCanvas();
    },
    // Copies the given rectangles of the frame, RGBA bytes at pixels in wasm memory.
    present(pixels, w, h, rects, count) {
      // A new scene laid out for another logical screen: its first frame is whole.
      if (w !== width || h !== height) {
        sizeCanvas(w, h);
        fitCanvas();
      }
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
    // Once the game's loop is there: its first frame, in a task of its own after the
    // program's start; then the timer. A page hidden or upright from the start holds it.
    startTimer(delay) {
      clearTimeout(timer);
      timer = setTimeout(() => {
        Module._wv_paint();
        if (!running) return;
        timer = setTimeout(tick, delay);
        followAway();
        followScene();
      }, 0);
    },
    programEnded(exitCode) {
      running = false;
      clearTimeout(timer);
      canvas.hidden = true;
      loader.hidden = true;
      hint.hidden = true;
      stopSound();
      followScene();
      showEnd(exitCode);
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

  // The first read of the page's storage loads it, here rather than in the program's start.
  wvApp.readSettings();

  if (touchScreen) hint.textContent = 'Sound starts with your first tap.';

  // ---- The frame fitted to the window, as the desktop's window shows it ------------------
  // The window's size in device pixels, through the game's fit rule (wv_fit): in whole
  // blocks where the window holds the frame, smoothed where it does not or where it holds it
  // a third larger (a 2x phone's 480 lines, 1.5 times). The browser's zoom and a move to
  // another screen come as a resize too.
  function fitCanvas() {
    if (!width) return;
    const [w, h, ratio] = screenSize();
    const at = Module._wv_fit(width, height, w, h) >> 2, place = Module.HEAP32;
    canvas.style.left = place[at] / ratio + 'px';
    canvas.style.top = place[at + 1] / ratio + 'px';
    canvas.style.width = place[at + 2] / ratio + 'px';
    canvas.style.height = place[at + 3] / ratio + 'px';
    canvas.classList.toggle('smooth', place[at + 4] === 0);
  }
  window.addEventListener('resize', fitCanvas);

  // A move to a screen of another scale, or the zoom, changes the device pixel ratio: the
  // game lays out for it at its next scene. A plain resize, or a phone turned, keeps the
  // layout: the fit follows it.
  function followRatio() {
    const ratio = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    ratio.addEventListener('change', () => {
      if (running) Module._wv_screen_changed();
      followRatio();
    }, {once: true});
  }
  followRatio();

  // ---- The page around the game's scenes: hints, the way back, the end ----------------------
  // The scenes as the program reports them (platform::TScene); 0 also once it has ended.
  const SceneMenu = 1, ScenePlaying = 2, SceneEnded = 3;
  const back = document.getElementById('back');
  const goOn = document.getElementById('go-on');
  const keysHelp = document.getElementById('keys-help');
  const ended = document.getElementById('ended');
  let scene = 0, backEntry = false, dropPop = false;

  // Esc, as the keyboard sends it: back to the menu, or the end from the menu.
  function sendEscape() {
    startSound();
    if (!running || boxes.length) return;
    Module._wv_key_down(27, 0, 0, 0);
    followScene();
  }

  // The page's point (CSS pixels) that shows the game's pixel (x, y).
  function pagePoint(x, y) {
    const r = canvas.getBoundingClientRect();
    const scale = Math.min(r.width / width, r.height / height);
    return [r.left + (r.width - width * scale) / 2 + x * scale, r.top + (r.height - height * scale) / 2 + y * scale];
  }

  // Under the game over sign (128 x 64 pixels, 128 below the top, centred).
  function placeGoOn() {
    const [x, y] = pagePoint(width / 2, 128 + 64 + 12);
    goOn.style.left = x + 'px';
    goOn.style.top = y + 'px';
  }

  // While a game runs, the browser's history holds an entry of its own: the phone's Back
  // takes it and the game goes back to its menu, as Esc does. Left otherwise, the entry goes.
  function followScene() {
    const now = running ? Module._wv_scene() : 0;
    if (now === scene) return;
    scene = now;
    const inGame = now === ScenePlaying || now === SceneEnded;
    if (inGame && !backEntry) {
      history.pushState({wispvire: 'game'}, '');
      backEntry = true;
    } else if (!inGame && backEntry) {
      backEntry = false;
      dropPop = true;
      history.back();
    }
    back.hidden = !touchScreen || now === 0;
    touchHelp.hidden = !touchScreen || now !== SceneMenu;
    keysHelp.hidden = touchScreen || now !== SceneMenu;
    goOn.hidden = !touchScreen || now !== SceneEnded;
    if (!goOn.hidden) placeGoOn();
  }

  window.addEventListener('popstate', () => {
    if (dropPop) {
      dropPop = false;
    } else if (backEntry) {
      backEntry = false;
      sendEscape();
    }
  });
  back.addEventListener('click', () => {
    back.blur();  // a later Enter or space is the game's, not a second Esc
    sendEscape();
  });
  window.addEventListener('resize', () => goOn.hidden || placeGoOn());

  // The program ended (Esc in the menu): the page says so and offers a new game in the same
  // page, the program's main run again over the files it already has.
  function showEnd(exitCode) {
    status.hidden = true;
    ended.querySelector('p').textContent = 'Wispvire has ended' + (exitCode ? ' (code ' + exitCode + ').' : '.');
    ended.hidden = false;
    ended.querySelector('button').focus();
  }

  ended.querySelector('button').addEventListener('click', () => {
    ended.hidden = true;
    Module.callMain([]);
    startSound();
  });

  // A phone held upright: the page asks to turn it, and the game stands still meanwhile.
  const upright = window.matchMedia('(orientation: portrait)');
  const turn = document.getElementById('turn');
  function turned() {
    return touchScreen && upright.matches;
  }
  function followTurn() {
    turn.hidden = !turned();
    followAway();
  }
  upright.addEventListener('change', followTurn);
  followTurn();

  const module = {
    wvApp,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort: (what) => showStatus('Wispvire stopped: ' + what),
  };
  WispvireMedia.onProgress = showProgress;
  WispvireMedia.onFailure = askRetry;
  WispvireMedia.attach(module, '', (error) => {
    console.error('Wispvire: cannot load the media: ' + error);
    showStatus('Wispvire cannot load its media: ' + error);
  }, true, 'wispvire');
  keepOffline();
  return module;
})();

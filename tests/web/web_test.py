#!/usr/bin/env python3
"""The browser build's tests, in headless Chromium driven by Selenium.

  frames  the scripted game of FrameScript.cpp prints the same frame hashes natively
          and in the browser (the browser decodes the JPEG and MP3 media itself)
  play    the page loads, the menu shows, a left click opens the playfield, three
          shots use the three shells, Esc returns to the menu, every sound has come in
          behind the menu; no console errors
  touch   on a phone (Chromium's mobile emulation, touch events): a two-finger tap starts
          the game of two ducks, a tap the game of one (in full screen), one tap is one
          shot, and taps shoot a duck down; the page's hints speak of taps
  first   only what the menu shows is fetched before its first frame (the page's resource
          timing); a file that fails shows a message and its Retry fetches it again; a
          click before the playfield's pictures have come starts the game once they have
  offline a first visit installs the page (its manifest and icons) and its service worker;
          with the server gone, a reload reaches the menu and a wave plays; a new build
          takes over at a later visit, and the old build's cache is gone
  hidden  a page hidden for three seconds mid-wave holds the game: no tick, sound
          suspended, the same shells and ducks, and no burst of ticks once it is back
  mute    the menu tune comes in behind the menu; M silences it and brings it back; the
          page remembers the mute at the next visit, and a damaged stored text gives the
          defaults
  phone   a phone held sideways (844 x 390, 3 device pixels a pixel, touch, a phone's
          browser): the page's corner button and the phone's Back each bring a wave back to
          the menu; held upright the page asks to turn the phone and the game stands still,
          turned back it goes on; the corner button in the menu ends the program, and
          "Play again" gives a menu whose tap starts a game, twice, in the same memory
  scale   phones held sideways at device pixel ratios of 2, 2.625 and 3, and a laptop page at
          2: the logical screen the game lays out for, whole on the page, in whole blocks or
          smoothed as the rule says; the banner's and the status bar's letters and a duck
          measured in CSS pixels against their least sizes
  rescale the page moved to a screen of twice the scale while in the menu (2560 x 1440 at a
          device pixel ratio of 1, then 1280 x 720 at 2): the menu keeps its layout, fitted,
          the wave after it lays out for 1280 x 720, whole, and so does the menu after the wave

Exits 77 (skipped) with the reason when the web build or the browser is missing.
"""
import argparse
import functools
import http.server
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
CHROMIUM_FLAGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                  '--disable-background-networking', '--disable-component-update', '--disable-sync',
                  '--autoplay-policy=user-gesture-required']


def skip(reason):
    print('SKIPPED: ' + reason)
    sys.exit(SKIP)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, '.wasm': 'application/wasm',
                      '.js': 'text/javascript'}

    def log_message(self, *args):
        pass


class CountingHandler(QuietHandler):
    """Counts the bytes of the bodies it sends on its server's sent_bytes, and its requests;
    the server's faults, by file name, make a file fail ('fail' for its next request) or
    wait until an event is set."""

    def do_GET(self):
        with self.server.lock:
            self.server.requests += 1
            name = os.path.basename(self.path.split('?')[0])
            fault = self.server.faults.get(name)
            if fault == 'fail':
                del self.server.faults[name]
        if fault == 'fail':
            self.send_error(503)
            return
        if fault:
            fault.wait(60)
        super().do_GET()

    def copyfile(self, source, outputfile):
        start = source.tell()
        super().copyfile(source, outputfile)
        with self.server.lock:
            self.server.sent_bytes += source.tell() - start


def serve(folder, port=0):
    server = http.server.ThreadingHTTPServer(('127.0.0.1', port), functools.partial(CountingHandler, directory=folder))
    server.lock = threading.Lock()
    server.sent_bytes = 0
    server.requests = 0
    server.faults = {}
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, 'http://127.0.0.1:%d/' % server.server_address[1]


def stop(server):
    server.shutdown()
    server.server_close()


# A phone held sideways, as Chromium's device list has it.
PHONE = {'width': 915, 'height': 412, 'deviceScaleFactor': 2.625, 'mobile': True}
# A smaller phone, held sideways and upright, with a phone's browser.
SIDEWAYS = {'width': 844, 'height': 390, 'deviceScaleFactor': 3, 'mobile': True,
            'screenOrientation': {'type': 'landscapePrimary', 'angle': 90}}
UPRIGHT = {'width': 390, 'height': 844, 'deviceScaleFactor': 3, 'mobile': True,
           'screenOrientation': {'type': 'portraitPrimary', 'angle': 0}}
PHONE_AGENT = ('Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) '
               'Chrome/120.0.0.0 Mobile Safari/537.36')


def browser(width=1024, height=768, phone=None):
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError:
        skip('python3-selenium is not installed (scripts/deps.sh installs it)')
    if not (os.path.exists('/usr/bin/chromium') and os.path.exists('/usr/bin/chromedriver')):
        skip('chromium and chromium-driver are not installed (scripts/deps.sh installs them)')
    profile = tempfile.mkdtemp(prefix='wv-chromium-')
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for flag in CHROMIUM_FLAGS + ['--user-data-dir=' + profile, '--window-size=%d,%d' % (width, height)]:
        options.add_argument(flag)
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
    if phone:
        driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', phone)
        driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': True, 'maxTouchPoints': 5})
        if phone is SIDEWAYS:
            driver.execute_cdp_cmd('Emulation.setUserAgentOverride', {'userAgent': PHONE_AGENT})
    else:
        driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                               {'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': False})
    return driver, profile


def wait_for(what, test, timeout, step=0.05):
    end = time.monotonic() + timeout
    while True:
        value = test()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError('timed out waiting for ' + what)
        time.sleep(step)


def console_errors(driver):
    """The console's errors, and its warnings of a deprecated API."""
    return [e['message'] for e in driver.get_log('browser')
            if e['level'] == 'SEVERE' or (e['level'] == 'WARNING' and 'deprecat' in e['message'].lower())]


def run_frames(args, driver, url):
    native = subprocess.run([args.native_frames], cwd=args.native_dist, capture_output=True, text=True,
                            timeout=120, check=True).stdout.splitlines()
    driver.get(url + 'test/frames.html')
    wait_for('the scripted game in the browser', lambda: driver.execute_script('return window.wvDone'), 120)
    web = driver.execute_script('return window.wvLines')
    errors = console_errors(driver)
    assert not errors, 'console errors: %s' % errors
    assert len(native) > 10 and native[-1].startswith('end '), 'native run incomplete: %s' % native
    for n, w in zip(native, web):
        print('%-40s %s' % (n, 'same' if n == w else 'browser: ' + w))
    assert native == web, 'the browser drew other frames than the native build'
    print('%d frames the same in both builds' % (len(native) - 1))


# ---- the play test: what the canvas shows, read back from it ------------------------------

def read_bmp(path):
    """A 24-bit bitmap as rows of 0xRRGGBB values, top row first."""
    with open(path, 'rb') as f:
        data = f.read()
    offset, = struct.unpack_from('<I', data, 10)
    width, height, _, bits = struct.unpack_from('<iiHH', data, 18)
    assert bits == 24, path
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(abs(height)):
        at = offset + stride * (abs(height) - 1 - y if height > 0 else y)
        rows.append([data[at + 3 * x + 2] << 16 | data[at + 3 * x + 1] << 8 | data[at + 3 * x] for x in range(width)])
    return rows


class Canvas:
    """Boxes of the page's canvas as rows of 0xRRGGBB values."""

    def __init__(self, driver):
        self.driver = driver
        self.width, self.height = driver.execute_script(
            'const c = document.getElementById("screen"); return [c.width, c.height]')

    def box(self, x, y, w, h):
        flat = self.driver.execute_script(
            'const d = document.getElementById("screen").getContext("2d")'
            '.getImageData(arguments[0], arguments[1], arguments[2], arguments[3]).data;'
            'const out = new Array(d.length / 4);'
            'for (let i = 0; i < out.length; ++i) out[i] = d[4*i] << 16 | d[4*i+1] << 8 | d[4*i+2];'
            'return out;', x, y, w, h)
        return [flat[r * w:(r + 1) * w] for r in range(h)]


def luma(p):
    return (299 * (p >> 16 & 255) + 587 * (p >> 8 & 255) + 114 * (p & 255)) // 1000


def share(rows, test):
    pixels = [p for row in rows for p in row]
    return sum(1 for p in pixels if test(p)) / len(pixels)


def is_menu(c):
    r, b = c.width, c.height
    banner = c.box(r // 2 - 236, b - 101, 472, 81)
    backdrop = c.box(r // 2 - 420, b // 2 - 60, 120, 120)
    return share(banner, lambda p: luma(p) > 150) > 0.03 and share(backdrop, lambda p: luma(p) < 70) > 0.9


def is_playfield(c):
    sky = c.box(0, 0, c.width, 20)
    grass = c.box(0, c.height - 160, c.width, 40)
    blue = lambda p: (p & 255) > (p >> 16 & 255) + 40 and (p & 255) > (p >> 8 & 255)
    green = lambda p: (p >> 8 & 255) > (p >> 16 & 255) and (p >> 8 & 255) > (p & 255)
    return share(sky, blue) > 0.9 and share(grass, green) > 0.5


def sprite_shown(c, sprite, x, y):
    """Whether the canvas shows the sprite (a BMP, key colour magenta) at (x, y)."""
    box = c.box(x, y, len(sprite[0]), len(sprite))
    opaque = equal = 0
    for sy, row in enumerate(sprite):
        for sx, p in enumerate(row):
            if p == 0xFF00FF:
                continue
            opaque += 1
            q = box[sy][sx]
            equal += all(abs((q >> s & 255) - (p >> s & 255)) <= 8 for s in (0, 8, 16))
    return opaque > 0 and equal / opaque > 0.9


def status_bar(c):
    return c.width // 2 - 318, c.height - 95


def shells(c, shell):
    bar_x, bar_y = status_bar(c)
    return sum(sprite_shown(c, shell, bar_x + 27 + 10 * i, bar_y + 51) for i in range(3))


def first_kill_shown(c, marker):
    bar_x, bar_y = status_bar(c)
    return sprite_shown(c, marker, bar_x + 181, bar_y + 50)


def media_picture(args, name):
    return read_bmp(os.path.join(args.native_dist, 'MEDIA', 'GFX', name))


# Ducks in the sky: what differs from the empty sky kept at the wave's start, in cells of 8
# pixels joined into blobs; the cursor's place and the flash of a shot are left out.
FIND_DUCKS = """
const [keep, ignore] = arguments;
const canvas = document.getElementById('screen');
const w = canvas.width, h = canvas.height - 180, cell = 8;
const now = new Uint32Array(canvas.getContext('2d').getImageData(0, 0, w, h).data.buffer);
if (keep) { window.wvEmptySky = now; return []; }
const sky = window.wvEmptySky, cols = Math.ceil(w / cell), rows = Math.ceil(h / cell);
const hits = new Uint16Array(cols * rows);
for (let y = 0; y < h; y += 2)
  for (let x = 0; x < w; x += 2)
    if (now[y * w + x] !== sky[y * w + x]) ++hits[Math.floor(y / cell) * cols + Math.floor(x / cell)];
for (const [bx, by, bw, bh] of ignore)
  for (let y = Math.max(0, by); y < Math.min(h, by + bh); ++y)
    for (let x = Math.max(0, bx); x < Math.min(w, bx + bw); ++x) hits[Math.floor(y / cell) * cols + Math.floor(x / cell)] = 0;
const seen = new Uint8Array(cols * rows), blobs = [];
for (let start = 0; start < hits.length; ++start) {
  if (hits[start] < 3 || seen[start]) continue;
  let n = 0, sx = 0, sy = 0;
  const stack = [start];
  seen[start] = 1;
  while (stack.length) {
    const i = stack.pop(), cx = i % cols, cy = Math.floor(i / cols);
    ++n; sx += cx; sy += cy;
    for (const [dx, dy] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
      const x = cx + dx, y = cy + dy, j = y * cols + x;
      if (x >= 0 && y >= 0 && x < cols && y < rows && !seen[j] && hits[j] >= 3) { seen[j] = 1; stack.push(j); }
    }
  }
  if (n >= 6) blobs.push([(sx / n + 0.5) * cell, (sy / n + 0.5) * cell, n]);
}
return blobs;
"""


class Sky:
    """The ducks of a wave, seen against its empty sky; the round's sign and the places the
    cursor has been at (pressed) are not looked at."""

    def __init__(self, c, pressed):
        self.c = c
        self.ignored = [[c.width // 2 - 68, 124, 136, 72]]
        for x, y in pressed:
            self.ignore(x, y)
        c.driver.execute_script(FIND_DUCKS, True, [])

    def ignore(self, x, y, size=120):
        self.ignored.append([int(x) - size // 2, int(y) - size // 2, size, size])

    def ducks(self):
        return self.c.driver.execute_script(FIND_DUCKS, False, self.ignored)


# More than a duck flies in one tick.
DUCK_REACH_PER_TICK = 8


def distance(a, b):
    return ((a[0] - b[0]) ** 2 + (a[1] - b[1]) ** 2) ** 0.5


def flying(first, then):
    """The blobs of then that moved since first, each with the place it was at: things that
    stand still (the dog in the grass) are no ducks."""
    pairs = [(min(first, key=lambda a: distance(a, b)), b) for b in then] if first else []
    return [(a, b) for a, b in pairs if 0 < distance(a, b) < 150]


def page_point(c, x, y):
    """The page's point (CSS pixels) that shows the canvas's pixel (x, y)."""
    return c.driver.execute_script(
        'const c = document.getElementById("screen"), r = c.getBoundingClientRect();'
        'const s = Math.min(r.width / c.width, r.height / c.height);'
        'return [r.left + (r.width - c.width * s) / 2 + (arguments[0] + 0.5) * s,'
        '        r.top + (r.height - c.height * s) / 2 + (arguments[1] + 0.5) * s];', x, y)


def tap(c, x, y, fingers=1):
    """A tap of one or two fingers at the canvas's pixel (x, y), the second a little right."""
    px, py = page_point(c, x, y)
    points = [{'x': px + 30 * i, 'y': py, 'id': i} for i in range(fingers)]
    c.driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchStart', 'touchPoints': points})
    c.driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchEnd', 'touchPoints': []})


def click(driver, x, y, button='left'):
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    actions = ActionChains(driver)
    actions.w3c_actions = ActionBuilder(driver)
    actions.w3c_actions.pointer_action.move_to_location(x, y)
    if button == 'left':
        actions.w3c_actions.pointer_action.click()
    else:
        actions.w3c_actions.pointer_action.context_click()
    actions.perform()


def open_game(driver, url):
    """Loads the page up to its menu; the page's canvas."""
    driver.get(url + 'dist/index.html')
    first = wait_for('the first frame',
                     lambda: driver.execute_script('return window.Module && Module.wvApp.stats.firstFrameMs'), 30)
    print('first frame %.0f ms after the page started' % first)
    c = Canvas(driver)
    wait_for('the menu', lambda: is_menu(c), 10)
    return c


def page(driver, script):
    return driver.execute_script('return ' + script)


def start_wave(c, shell, press):
    """Begins a game with press(x, y) on the menu and waits for its first wave's three
    shells; the place pressed."""
    at = (c.width // 2, c.height // 3)
    press(*at)
    wait_for('the playfield', lambda: is_playfield(c), 5)
    wait_for('a wave with three shells', lambda: shells(c, shell) == 3, 30)
    return at


def shoot_a_duck_down(c, shell, marker, aim, pressed, waves=5):
    """Shoots at the duck of each wave, leading it by its speed, until the first kill's
    marker shows; the number of shots taken. aim(x, y) shoots at the canvas's pixel."""
    shots = 0
    pressed = list(pressed)
    for wave in range(waves):
        wait_for('wave %d' % (wave + 1), lambda: shells(c, shell) == 3, 30)
        sky = Sky(c, pressed)
        while shells(c, shell) > 0:
            t1, first = time.monotonic(), sky.ducks()
            time.sleep(0.04)
            t2, then = time.monotonic(), sky.ducks()
            moving = flying(first, then)
            if len(moving) != 1:
                continue
            (was, now), = moving
            vx, vy = [(b - a) / (t2 - t1) for a, b in zip(was[:2], now[:2])]
            lead = time.monotonic() - t2 + 0.03
            x = min(c.width - 1, max(0, now[0] + vx * lead))
            y = min(c.height - 1, max(0, now[1] + vy * lead))
            aim(x, y)
            shots += 1
            sky.ignore(x, y)
            pressed.append((x, y))
            time.sleep(0.35)
            if first_kill_shown(c, marker):
                return shots
        end = time.monotonic() + 15
        while time.monotonic() < end and shells(c, shell) != 3:
            if first_kill_shown(c, marker):
                return shots
            time.sleep(0.1)
    raise AssertionError('no duck shot down in %d waves (%d shots)' % (waves, shots))


def assert_no_console_errors(driver):
    errors = console_errors(driver)
    assert not errors, 'console errors: %s' % errors


# What the first menu frame may wait for: the page's scripts, the list, the wasm and the
# menu's pictures (and what the browser asks for by itself: the manifest and its icon).
FIRST_FRAME_FILES = {'media.js', 'app.js', 'wispvire.js.gz', 'media.json', 'wispvire.wasm.gz', 'media-first.gz',
                     'manifest.webmanifest', 'wispvire-192.png'}

# The files the page fetched, [name, body bytes, started before the first frame], once it
# has shown the first frame.
FETCHED = """
const s = Module.wvApp.stats, shown = s.startMs + s.firstFrameMs;
return performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))
  .map((e) => [e.name.replace(/^.*\\//, '') || 'index.html', e.encodedBodySize, e.startTime < shown]);
"""


def run_first(args, driver, url):
    playfield_pictures = threading.Event()
    args.server.faults.update({'media-first.gz': 'fail', 'media-later.gz': playfield_pictures})
    driver.get(url + 'dist/index.html')
    failure = wait_for('the failure message', lambda: page(
        driver, '!document.querySelector("#loader .failure").hidden && '
                'document.querySelector("#loader .failure").textContent'), 30)
    assert 'media-first.gz' in failure and '503' in failure, failure
    assert page(driver, 'Module.wvApp.stats.firstFrameMs === null'), 'a first frame without its pictures'
    if args.screenshot:
        driver.save_screenshot(args.screenshot)
    driver.find_element('css selector', '#loader button').click()
    wait_for('the first frame after Retry', lambda: page(driver, 'Module.wvApp.stats.firstFrameMs'), 30)
    c = Canvas(driver)
    wait_for('the menu', lambda: is_menu(c), 10)
    assert page(driver, 'document.getElementById("loader").hidden'), 'the loading screen stays over the menu'
    # A click on the menu while the playfield's pictures are still coming waits for them.
    click(driver, c.width // 2, c.height // 3)
    time.sleep(1)
    assert is_menu(c) and not page(driver, 'WispvireMedia.picturesIn'), 'a game without its pictures'
    playfield_pictures.set()
    wait_for('the playfield once its pictures are in', lambda: is_playfield(c), 10)
    fetched = driver.execute_script(FETCHED)
    first = [(name, size) for name, size, before in fetched if before]
    print('before the first frame: %d files, %d bytes: %s' % (len(first), sum(s for _, s in first), first))
    extra = {name for name, _ in first} - FIRST_FRAME_FILES - {'index.html'}
    assert not extra, 'fetched before the first frame: %s' % extra
    assert {'wispvire.wasm.gz', 'media-first.gz'} <= {name for name, _ in first}, first
    errors = [e for e in console_errors(driver) if 'media-first.gz' not in e or '503' not in e]
    assert not errors, 'console errors: %s' % errors
    print('Retry fetched the failed pack; a click on the menu waited for the playfield')


def run_play(args, driver, url):
    from selenium.webdriver.common.keys import Keys
    started = time.monotonic()
    c = open_game(driver, url)
    assert page(driver, '!document.getElementById("sound-hint").hidden'), 'no sound hint'
    assert page(driver, 'document.getElementById("touch-help").hidden'), 'touch help without a touch screen'
    if args.screenshot:
        time.sleep(1)
        driver.save_screenshot(args.screenshot)
    paints = page(driver, 'Module.wvApp.stats.paints')
    time.sleep(2)
    print('%.1f paints per second in the menu' % ((page(driver, 'Module.wvApp.stats.paints') - paints) / 2))
    shell = media_picture(args, 'Balle.bmp')
    start_wave(c, shell, lambda x, y: click(driver, x, y))
    assert page(driver, 'document.getElementById("sound-hint").hidden'), 'sound hint after a click'
    for left in (2, 1, 0):
        click(driver, c.width // 2 + 150 * (left - 1), c.height // 5)
        wait_for('%d shells left' % left, lambda: shells(c, shell) == left, 3)
    print('three shots used the three shells')
    # Another window size: the frame fitted as in a desktop window, smoothly shrunk or in whole
    # blocks, with its shape kept.
    for (w, h), fitted, smooth in (((1000, 1000), [0, 125, 1000, 750], True),
                                   ((2100, 1600), [26, 32, 2048, 1536], False), ((1024, 768), [0, 0, 1024, 768], False)):
        driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                               {'width': w, 'height': h, 'deviceScaleFactor': 1, 'mobile': False})
        box = lambda: driver.execute_script('const r = document.getElementById("screen").getBoundingClientRect();'
                                            'return [r.left, r.top, r.width, r.height]')
        wait_for('the frame fitted to %d x %d (%s)' % (w, h, box()), lambda: box() == fitted, 3)
        assert page(driver, 'document.getElementById("screen").classList.contains("smooth")') == smooth
    print('resized, the frame fits the window')
    wait_for('every sound loaded behind the menu', lambda: page(driver, 'WispvireMedia.pending.size === 0'), 10)
    driver.find_element('tag name', 'body').send_keys(Keys.ESCAPE)
    wait_for('the menu after Esc', lambda: is_menu(c), 5)
    assert shown(driver, 'keys-help') and not shown(driver, 'back'), "the menu's hints on a desktop"
    print('played through in %.1f s' % (time.monotonic() - started))
    # Esc in the menu ends the program: the page says so, and "Play again" brings a menu whose
    # click starts a wave, without a reload.
    driver.find_element('tag name', 'body').send_keys(Keys.ESCAPE)
    wait_for('the end', lambda: shown(driver, 'ended'), 3)
    assert not shown(driver, 'screen'), 'the canvas shows after the end'
    driver.find_element('css selector', '#ended button').click()
    c = Canvas(driver)
    wait_for('the menu played again', lambda: is_menu(c), 10)
    start_wave(c, shell, lambda x, y: click(driver, x, y))
    click(driver, 5, 5)
    wait_for('a shot in the game played again', lambda: shells(c, shell) == 2, 3)
    print('Esc in the menu ended the program; "Play again" gave a menu and a wave')
    assert_no_console_errors(driver)


def run_touch(args, driver, url):
    shell, marker = media_picture(args, 'Balle.bmp'), media_picture(args, 'LittleDuck.bmp')
    c = open_game(driver, url)
    assert page(driver, 'document.getElementById("sound-hint").textContent').endswith('first tap.')
    assert page(driver, '!document.getElementById("touch-help").hidden'), 'no touch help on a touch screen'
    if args.screenshot:
        time.sleep(1)
        driver.save_screenshot(args.screenshot)
    sky = Sky(c, [start_wave(c, shell, lambda x, y: tap(c, x, y, fingers=2))])

    def two_flying():
        first = sky.ducks()
        time.sleep(0.1)
        return len(flying(first, sky.ducks())) == 2

    wait_for('two ducks in the sky', two_flying, 10)
    print('a two-finger tap started the game of two ducks')
    driver.refresh()
    c = open_game(driver, url)
    pressed = start_wave(c, shell, lambda x, y: tap(c, x, y))
    assert page(driver, 'document.getElementById("touch-help").hidden'), 'touch help after the first tap'
    assert page(driver, 'document.fullscreenElement !== null'), 'no full screen after the first tap'
    # One tap, one shot: the browser's mouse events that follow a tap are not sent as well.
    tap(c, 5, 5)
    wait_for('a shot by a tap', lambda: shells(c, shell) == 2, 3)
    time.sleep(0.3)
    assert shells(c, shell) == 2, 'a tap shot twice'
    shots = shoot_a_duck_down(c, shell, marker, lambda x, y: tap(c, x, y), [pressed, (5, 5)])
    print('a tap started the game of one duck; %d taps shot it down' % shots)
    assert_no_console_errors(driver)


def visit_offline(driver, url, server):
    """With the server stopped, reloads the page: it reaches the menu from the service worker."""
    stop(server)
    driver.refresh()
    return open_game(driver, url)


def service_worker_ready(driver):
    return driver.execute_async_script(
        'const done = arguments[0];'
        'navigator.serviceWorker.ready.then((r) => done(r.active.scriptURL), (e) => done(String(e)));')


def only_worker_active(driver):
    """True once the page's service worker is activated, with no other installing or waiting."""
    return driver.execute_async_script(
        'navigator.serviceWorker.getRegistration().then((r) => arguments[0](!!r && !r.installing && !r.waiting'
        ' && !!r.active && r.active.state === "activated"));')


def cache_names(driver):
    return driver.execute_async_script('caches.keys().then(arguments[0])')


def check_manifest(driver):
    """The page installs as a full-screen landscape app with icons of 192 and 512 pixels, and a
    maskable one of 512."""
    reply = driver.execute_cdp_cmd('Page.getAppManifest', {})
    assert reply['data'] and not reply['errors'], 'manifest errors: %s' % reply['errors']
    manifest = reply['manifest']
    assert (manifest['display'], manifest['orientation']) == ('kFullscreen', 'LANDSCAPE'), manifest
    assert manifest['name'] == 'Wispvire' and manifest['themeColor'], manifest
    for icon in manifest['icons']:
        size = int(icon['sizes'].split('x')[0])
        shown = driver.execute_async_script(
            'const img = new Image(), done = arguments[1];'
            'img.onload = () => done([img.naturalWidth, img.naturalHeight]); img.onerror = () => done(null);'
            'img.src = arguments[0];', icon['url'])
        assert shown == [size, size], 'icon %s shows as %s' % (icon['url'], shown)
    # Chromium's parsed manifest leaves the icons' purpose out: it is read from the file.
    sizes = sorted((icon['sizes'], icon.get('purpose', 'any')) for icon in json.loads(reply['data'])['icons'])
    assert sizes == [('192x192', 'any'), ('512x512', 'any'), ('512x512', 'maskable')], sizes


def rebuild_page(folder, marker):
    """A new build in folder: the page changed, its service worker written again."""
    path = os.path.join(folder, 'index.html')
    with open(path, 'a') as f:
        f.write('<!-- %s -->\n' % marker)
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'backends', 'web')
    subprocess.run(['cmake', '-DDIST=' + folder, '-DTEMPLATE=' + os.path.join(source, 'sw.js.in'),
                    '-P', os.path.join(source, 'OfflineCache.cmake')], check=True)


def run_offline(args, driver, url):
    shell = media_picture(args, 'Balle.bmp')
    c = open_game(driver, url)
    check_manifest(driver)
    assert service_worker_ready(driver).endswith('/dist/sw.js')
    # The service worker takes the page once the page has loaded under it.
    driver.refresh()
    open_game(driver, url)
    assert page(driver, 'navigator.serviceWorker.controller !== null'), 'the page is not under its service worker'
    first_cache = cache_names(driver)
    c = visit_offline(driver, url, args.server)
    start_wave(c, shell, lambda x, y: click(driver, x, y))
    click(driver, c.width // 2, c.height // 5)
    wait_for('a shot fired offline', lambda: shells(c, shell) == 2, 3)
    print('offline: the menu and a wave from the service worker (cache %s)' % first_cache)
    # A new build: the next visit installs it while the old one plays; the one after runs it.
    rebuild_page(os.path.join(args.folder, 'dist'), 'the next build')
    args.server, url = serve(args.folder, port=args.server.server_address[1])
    open_game(driver, url)
    # The new build's cache alone, once it has taken over (a visit begun while it is still
    # activating may be answered by the old one).
    wait_for('the new build installed', lambda: len(cache_names(driver)) == 1 and cache_names(driver) != first_cache
             and only_worker_active(driver), 30)
    open_game(driver, url)
    assert 'the next build' in page(driver, 'new XMLSerializer().serializeToString(document)'), 'the old build again'
    print('a new build took over at the visit after it was installed; the old cache is gone')
    assert_no_console_errors(driver)


def hide(driver):
    """Puts another tab in front of the page; the tab's id, for show()."""
    other = driver.execute_cdp_cmd('Target.createTarget', {'url': 'about:blank'})['targetId']
    wait_for('the page hidden', lambda: page(driver, 'document.hidden'), 5)
    return other


def show(driver, other):
    me = driver.execute_cdp_cmd('Target.getTargetInfo', {})['targetInfo']['targetId']
    driver.execute_cdp_cmd('Target.activateTarget', {'targetId': me})
    driver.execute_cdp_cmd('Target.closeTarget', {'targetId': other})
    wait_for('the page shown', lambda: not page(driver, 'document.hidden'), 5)


def run_hidden(args, driver, url):
    shell = media_picture(args, 'Balle.bmp')
    c = open_game(driver, url)
    sky = Sky(c, [start_wave(c, shell, lambda x, y: click(driver, x, y))])
    wait_for('a duck in the sky', lambda: sky.ducks(), 10)
    click(driver, 5, 5)  # a shot far from the duck
    wait_for('two shells left', lambda: shells(c, shell) == 2, 3)
    sky.ignore(5, 5)
    assert page(driver, 'Module.wvApp.stats.sound()') == 'running'
    ducks = wait_for('the duck still in the sky', sky.ducks, 5)
    ticks_seen = page(driver, 'Module.wvApp.stats.ticks()')
    other = hide(driver)
    ticks = page(driver, 'Module.wvApp.stats.ticks()')
    time.sleep(3)
    assert page(driver, 'Module.wvApp.stats.ticks()') == ticks, 'the game ticked while hidden'
    assert page(driver, 'Module.wvApp.stats.sound()') == 'suspended', 'sound while hidden'
    shown_at = time.monotonic()
    show(driver, other)
    back, after = page(driver, 'Module.wvApp.stats.ticks()') - ticks, sky.ducks()
    elapsed = time.monotonic() - shown_at
    # The ticks of the time since it came back, and a few late ones: none of the 3 s away.
    assert back <= elapsed / 0.015 + 4, '%d ticks within %.0f ms of coming back' % (back, 1000 * elapsed)
    assert after, 'no duck after coming back'
    # The duck went on from where it was: as far as the ticks run since it was seen take it.
    moved = max(min(distance(a, b) for b in after) for a in ducks)
    reach = DUCK_REACH_PER_TICK * (page(driver, 'Module.wvApp.stats.ticks()') - ticks_seen) + 20
    assert moved <= reach, 'a duck jumped %.0f pixels (%s, then %s)' % (moved, ducks, after)
    assert shells(c, shell) == 2, 'the shells changed while hidden'
    wait_for('the sound back', lambda: page(driver, 'Module.wvApp.stats.sound()') == 'running', 3)
    print('hidden 3 s: no tick, sound suspended; back: %d ticks in %.0f ms, the duck %.0f pixels on'
          % (back, 1000 * elapsed, moved))
    assert_no_console_errors(driver)


def run_mute(args, driver, url):
    stored = 'localStorage.getItem("wispvire.settings")'
    heard = lambda: page(driver, 'Module.wvApp.stats.peak') > 0.01
    silent = lambda: page(driver, 'Module.wvApp.stats.peak') == 0
    open_game(driver, url)
    # The sounds come behind the menu but are decoded only once the player can hear them.
    undecoded = driver.execute_async_script(
        'WispvireMedia.fetched.then(() => setTimeout(() => arguments[0]([...WispvireMedia.pending]), 500))')
    assert 'MEDIA/SND/intro.mp3' in undecoded, 'decoded before the first key: %s' % undecoded
    body = driver.find_element('tag name', 'body')
    body.send_keys('x')  # a key the game does not use starts the sound
    wait_for('the menu tune, decoded after the first key', heard, 10)
    body.send_keys('m')
    wait_for('silence', silent, 2)
    assert page(driver, 'Module.wvApp.stats.muted()')
    assert 'muted=1' in page(driver, stored), page(driver, stored)
    driver.refresh()
    open_game(driver, url)
    body = driver.find_element('tag name', 'body')
    body.send_keys('x')
    time.sleep(1.5)
    assert page(driver, 'Module.wvApp.stats.muted()') and silent(), 'the mute was forgotten'
    body.send_keys('m')
    wait_for('the tune again', heard, 3)
    assert 'muted=0' in page(driver, stored)
    for damaged in ('muted=maybe', '\x00\x01garbage', 'muted'):
        driver.execute_script('localStorage.setItem("wispvire.settings", arguments[0])', damaged)
        driver.refresh()
        open_game(driver, url)
        assert not page(driver, 'Module.wvApp.stats.muted()'), 'muted by %r' % damaged
    assert_no_console_errors(driver)
    print('M silences the sound and brings it back, the page remembers it, a damaged text gives the defaults')


# Screens in CSS pixels at a device pixel ratio, the logical screen the game must choose (never
# under 480 lines), whether in whole blocks, and the least height of its letters and width of
# a duck in CSS pixels. A 2x phone whose whole blocks would leave the letters under 9 CSS
# pixels plays on the floor's 480 lines enlarged 1.5 times, smoothed.
SCALE_SCREENS = [
    ('phone at 3, landscape', {'width': 844, 'height': 390, 'deviceScaleFactor': 3, 'mobile': True}, (1266, 585),
     True, (9, 40)),
    ('phone at 2, landscape', {'width': 740, 'height': 360, 'deviceScaleFactor': 2, 'mobile': True}, (987, 480),
     False, (9, 40)),
    ('phone at 3, 800 x 360', {'width': 800, 'height': 360, 'deviceScaleFactor': 3, 'mobile': True}, (1200, 540),
     True, (9, 40)),
    ('phone at 2.625, 915 x 412', {'width': 915, 'height': 412, 'deviceScaleFactor': 2.625, 'mobile': True},
     (1201, 541), True, (9, 40)),
    ('laptop page at 2', {'width': 1280, 'height': 720, 'deviceScaleFactor': 2, 'mobile': False}, (1280, 720),
     True, (14, 76)),
]
DUCK_WIDTH = 76  # game pixels: the duck sheets' frame width (game/uGameDEF.h)


def bright_run(rows):
    """The tallest run of rows with a bright pixel: the height of the letters in the box."""
    best = run = 0
    for row in rows:
        run = run + 1 if any(luma(p) > 150 for p in row) else 0
        best = max(best, run)
    return best


def letter_height(c):
    """The height of the menu banner's letters in game pixels."""
    return bright_run(c.box(c.width // 2 - 236, c.height - 101, 472, 81))


def bar_letter_height(c):
    """The height of the status bar's SHOT in game pixels."""
    bar_x, bar_y = status_bar(c)
    return bright_run(c.box(bar_x + 18, bar_y + 20, 52, 25))


def run_scale(args, driver, url):
    shell = media_picture(args, 'Balle.bmp')
    for name, metrics, (width, height), whole, (least_letters, least_duck) in SCALE_SCREENS:
        driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', metrics)
        c = open_game(driver, url)
        game = page(driver, '[Module.wvApp.stats.gameWidth, Module.wvApp.stats.gameHeight]')
        assert game == [width, height], '%s: the game lays out for %s, not %dx%d' % (name, game, width, height)
        assert (c.width, c.height) == (width, height), '%s: a canvas of %dx%d' % (name, c.width, c.height)
        # The whole frame on the page: the canvas covers the viewport (to less than a block),
        # the frame fitted in it, in whole blocks, or smoothed.
        box = page(driver, 'document.getElementById("screen").getBoundingClientRect().toJSON()')
        for got, want in zip((box['left'], box['top'], box['width'], box['height']),
                             (0, 0, metrics['width'], metrics['height'])):
            assert abs(got - want) < 1, '%s: the canvas at %s' % (name, box)
        smooth = page(driver, 'document.getElementById("screen").classList.contains("smooth")')
        assert smooth != whole, '%s: %s' % (name, 'smoothed' if smooth else 'in whole blocks')
        css = min(box['width'] / width, box['height'] / height)
        letters = letter_height(c) * css
        duck = DUCK_WIDTH * css
        shot = lambda scene: args.screenshot and driver.save_screenshot(args.screenshot.replace(
            '.png', '-%dx%d-dpr%g-%s.png' % (metrics['width'], metrics['height'], metrics['deviceScaleFactor'], scene)))
        shot('menu')
        start_wave(c, shell, lambda x, y: click(driver, *page_point(c, x, y)))
        shot('wave')
        bar = bar_letter_height(c) * css
        print('%s (%dx%d CSS at %g): plays on %dx%d, %.3f device pixels a game pixel%s; letters %.1f CSS px in '
              'the banner, %.1f in the status bar; a duck %.0f CSS px wide'
              % (name, metrics['width'], metrics['height'], metrics['deviceScaleFactor'], width, height,
                 css * metrics['deviceScaleFactor'], '' if whole else ' (smoothed)', letters, bar, duck))
        assert letters >= least_letters, '%s: letters %.1f CSS pixels tall' % (name, letters)
        assert bar >= least_letters, '%s: the status bar\'s letters %.1f CSS pixels tall' % (name, bar)
        assert duck >= least_duck, '%s: a duck %.0f CSS pixels wide' % (name, duck)


def run_rescale(args, driver, url):
    shell = media_picture(args, 'Balle.bmp')
    game = lambda: page(driver, '[Module.wvApp.stats.gameWidth, Module.wvApp.stats.gameHeight]')
    shot = lambda scene: args.screenshot and driver.save_screenshot(args.screenshot.replace('.png', '-%s.png' % scene))
    low = {'width': 2560, 'height': 1440, 'deviceScaleFactor': 1, 'mobile': False}
    driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', low)
    c = open_game(driver, url)
    assert game() == [2560, 1440], 'at a ratio of 1 the game lays out for %s' % game()
    # The same device pixels at twice the scale, as a window moved to the other screen has.
    driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', dict(low, width=1280, height=720, deviceScaleFactor=2))
    wait_for('the new ratio', lambda: page(driver, 'window.devicePixelRatio') == 2, 5)
    time.sleep(0.5)
    assert game() == [2560, 1440], 'the menu laid out again at once: %s' % game()
    box = page(driver, 'document.getElementById("screen").getBoundingClientRect().toJSON()')
    assert abs(box['width'] - 1280) < 1 and abs(box['height'] - 720) < 1, 'the menu not fitted: %s' % box
    assert is_menu(Canvas(driver)), 'the menu is gone before the scene changed'
    shot('menu-moved')
    click(driver, *page_point(c, c.width // 2, c.height // 3))
    wait_for('the wave laid out for the new screen', lambda: game() == [1280, 720], 5)
    c = Canvas(driver)
    assert (c.width, c.height) == (1280, 720), 'a canvas of %dx%d' % (c.width, c.height)
    wait_for('the playfield', lambda: is_playfield(c), 5)
    wait_for('a wave with three shells', lambda: shells(c, shell) == 3, 30)
    shot('wave')
    from selenium.webdriver.common.keys import Keys
    driver.find_element('tag name', 'body').send_keys(Keys.ESCAPE)
    wait_for('the menu', lambda: is_menu(c), 5)
    assert game() == [1280, 720], 'the menu after the wave lays out for %s' % game()
    shot('menu-after')
    print('a ratio of 1 then 2: the menu stayed on 2560x1440, fitted; the wave and the menu after it on 1280x720')
    assert_no_console_errors(driver)


def shown(driver, element_id):
    """Whether the page's element takes room on the screen (hidden ones take none)."""
    return page(driver, 'document.getElementById("%s").getClientRects().length > 0' % element_id)


def tap_element(driver, selector):
    """A tap of one finger in the middle of the page's element."""
    x, y = driver.execute_script('const r = document.querySelector("%s").getBoundingClientRect();'
                                 'return [r.left + r.width / 2, r.top + r.height / 2]' % selector)
    point = [{'x': x, 'y': y, 'id': 0}]
    driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchStart', 'touchPoints': point})
    driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchEnd', 'touchPoints': []})


def ticks(driver):
    return page(driver, 'Module.wvApp.stats.ticks()')


def run_phone(args, driver, url):
    shell = media_picture(args, 'Balle.bmp')

    def snap(name):
        if args.shots:
            os.makedirs(args.shots, exist_ok=True)
            driver.save_screenshot(os.path.join(args.shots, 'phone-%s.png' % name))

    c = open_game(driver, url)
    size = page(driver, '[innerWidth, innerHeight, devicePixelRatio, navigator.maxTouchPoints]')
    assert size == [844, 390, 3, 5], size
    assert shown(driver, 'back') and shown(driver, 'touch-help') and not shown(driver, 'turn')
    corner = driver.execute_script('const r = document.getElementById("back").getBoundingClientRect();'
                                   'return [r.width, r.height, innerWidth - r.right, r.top]')
    assert min(corner[:2]) >= 44 and max(corner[2:]) <= 24, 'the corner button: %s' % corner
    snap('menu')
    entries = page(driver, 'history.length')
    # The corner button and the phone's Back each bring a wave back to the menu.
    for way, leave in (('corner button', lambda: tap_element(driver, '#back')), ('Back', driver.back)):
        start_wave(c, shell, lambda x, y: tap(c, x, y))
        assert page(driver, 'history.state && history.state.wispvire') == 'game', 'no history entry in a game'
        assert not shown(driver, 'touch-help')
        snap('wave')
        leave()
        wait_for('the menu after the %s' % way, lambda: is_menu(c), 5)
        wait_for('the history entry gone', lambda: page(driver, 'history.state') is None, 3)
        assert shown(driver, 'touch-help'), 'no touch hint back in the menu'
        print('mid-wave, the %s brought the menu back' % way)
    assert page(driver, 'history.length') == entries + 1, 'history entries pile up'
    # Upright, the page asks to turn the phone and the game stands still.
    start_wave(c, shell, lambda x, y: tap(c, x, y))
    driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', UPRIGHT)
    wait_for('the turn cover', lambda: shown(driver, 'turn'), 3)
    held = ticks(driver)
    time.sleep(1.5)
    assert ticks(driver) == held, 'the game ticked while upright (%d ticks)' % (ticks(driver) - held)
    snap('upright')
    driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', SIDEWAYS)
    wait_for('the cover gone', lambda: not shown(driver, 'turn'), 3)
    wait_for('the game going on', lambda: ticks(driver) > held + 20, 3)
    assert is_playfield(c) and shells(c, shell) == 3, 'the wave changed while upright'
    print('upright: the turn cover and no tick in 1.5 s; sideways again the wave goes on')
    tap_element(driver, '#back')
    wait_for('the menu', lambda: is_menu(c), 5)
    # The corner button in the menu ends the program; "Play again" starts it afresh.
    heap = []
    for again in range(2):
        tap_element(driver, '#back')
        wait_for('the end', lambda: shown(driver, 'ended'), 3)
        assert not shown(driver, 'screen') and not shown(driver, 'back'), 'the game shows after its end'
        assert page(driver, 'history.state') is None
        snap('ended')
        tap_element(driver, '#ended button')
        c = Canvas(driver)
        wait_for('the menu played again', lambda: is_menu(c), 10)
        heap.append(page(driver, 'Module.HEAPU8.length'))
        assert not shown(driver, 'ended') and shown(driver, 'back')
    snap('again')
    assert heap[0] == heap[1], 'the memory grew from one run to the next: %s' % heap
    start_wave(c, shell, lambda x, y: tap(c, x, y))
    tap(c, 5, 5)
    wait_for('a shot', lambda: shells(c, shell) == 2, 3)
    print('the program ended and played again twice in %d MB; a tap started a wave and shot' % (heap[1] >> 20))
    assert_no_console_errors(driver)


CASES = {'first': run_first, 'frames': run_frames, 'play': run_play, 'touch': run_touch,
         'offline': run_offline, 'hidden': run_hidden, 'mute': run_mute, 'phone': run_phone,
         'scale': run_scale, 'rescale': run_rescale}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('case', choices=sorted(CASES))
    parser.add_argument('--web-build', required=True)
    parser.add_argument('--native-frames', required=True)
    parser.add_argument('--native-dist', required=True)
    parser.add_argument('--screenshot', help='where the play and touch tests save a screenshot of the menu (the scale '
                        'test one of the menu and of a wave for each screen, named after it)')
    parser.add_argument('--shots', help='a folder where the phone test saves a screenshot of each state')
    parser.add_argument('--size', default='1024x768', help='the browser window, WIDTHxHEIGHT')
    args = parser.parse_args()
    if not os.path.exists(os.path.join(args.web_build, 'dist', 'wispvire.wasm.gz')):
        skip('no web build in %s: run "make web" to build it and test it' % args.web_build)
    # The offline test builds again: it serves a copy of the page.
    args.folder = tempfile.mkdtemp(prefix='wv-web-')
    if args.case == 'offline':
        shutil.copytree(os.path.join(args.web_build, 'dist'), os.path.join(args.folder, 'dist'))
    args.server, url = serve(args.folder if args.case == 'offline' else args.web_build)
    phone = {'touch': PHONE, 'phone': SIDEWAYS}.get(args.case)
    driver, profile = browser(*map(int, args.size.split('x')), phone=phone)
    try:
        CASES[args.case](args, driver, url)
    finally:
        driver.quit()
        stop(args.server)
        shutil.rmtree(profile, ignore_errors=True)
        shutil.rmtree(args.folder, ignore_errors=True)
    print('1 passed, 0 failed')


if __name__ == '__main__':
    main()

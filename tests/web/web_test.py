#!/usr/bin/env python3
"""The browser build's tests, in headless Chromium driven by Selenium.

  frames  the scripted game of FrameScript.cpp prints the same frame hashes natively
          and in the browser (the browser decodes the JPEG and MP3 media itself)
  play    the page loads, the menu shows, a left click opens the playfield, three
          shots use the three shells, Esc returns to the menu; no console errors

Exits 77 (skipped) with the reason when the web build or the browser is missing.
"""
import argparse
import functools
import http.server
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


def serve(folder):
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(QuietHandler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, 'http://127.0.0.1:%d/' % server.server_address[1]


def browser(width=1024, height=768):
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
    return [e['message'] for e in driver.get_log('browser') if e['level'] == 'SEVERE']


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


def shells(c, shell):
    bar_x, bar_y = c.width // 2 - 318, c.height - 95
    count = 0
    for i in range(3):
        box = c.box(bar_x + 27 + 10 * i, bar_y + 51, len(shell[0]), len(shell))
        opaque = equal = 0
        for sy, row in enumerate(shell):
            for sx, p in enumerate(row):
                if p == 0xFF00FF:
                    continue
                opaque += 1
                q = box[sy][sx]
                equal += all(abs((q >> s & 255) - (p >> s & 255)) <= 8 for s in (0, 8, 16))
        count += opaque > 0 and equal / opaque > 0.9
    return count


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


def run_play(args, driver, url):
    from selenium.webdriver.common.keys import Keys
    started = time.monotonic()
    driver.get(url + 'dist/index.html')
    first = wait_for('the first frame',
                     lambda: driver.execute_script('return window.Module && Module.wvApp.stats.firstFrameMs'), 30)
    print('first frame %.0f ms after the page started' % first)
    c = Canvas(driver)
    wait_for('the menu', lambda: is_menu(c), 10)
    assert driver.execute_script('return !document.getElementById("sound-hint").hidden'), 'no sound hint'
    if args.screenshot:
        time.sleep(1)
        driver.save_screenshot(args.screenshot)
    paints = driver.execute_script('return Module.wvApp.stats.paints')
    time.sleep(2)
    print('%.1f paints per second in the menu' % ((driver.execute_script('return Module.wvApp.stats.paints') - paints) / 2))
    click(driver, c.width // 2, c.height // 3)
    wait_for('the playfield', lambda: is_playfield(c), 5)
    assert driver.execute_script('return document.getElementById("sound-hint").hidden'), 'sound hint after a click'
    shell = read_bmp(os.path.join(args.native_dist, 'MEDIA', 'GFX', 'Balle.bmp'))
    wait_for('a wave with three shells', lambda: shells(c, shell) == 3, 30)
    for left in (2, 1, 0):
        click(driver, c.width // 2 + 150 * (left - 1), c.height // 5)
        wait_for('%d shells left' % left, lambda: shells(c, shell) == left, 3)
    print('three shots used the three shells')
    driver.find_element('tag name', 'body').send_keys(Keys.ESCAPE)
    wait_for('the menu after Esc', lambda: is_menu(c), 5)
    errors = console_errors(driver)
    assert not errors, 'console errors: %s' % errors
    print('played through in %.1f s' % (time.monotonic() - started))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('case', choices=['frames', 'play'])
    parser.add_argument('--web-build', required=True)
    parser.add_argument('--native-frames', required=True)
    parser.add_argument('--native-dist', required=True)
    parser.add_argument('--screenshot', help='where the play test saves a screenshot of the menu')
    parser.add_argument('--size', default='1024x768', help='the browser window, WIDTHxHEIGHT')
    args = parser.parse_args()
    if not os.path.exists(os.path.join(args.web_build, 'dist', 'wispvire.wasm')):
        skip('no web build in %s: run "make web" to build it and test it' % args.web_build)
    server, url = serve(args.web_build)
    driver, profile = browser(*map(int, args.size.split('x')))
    try:
        {'frames': run_frames, 'play': run_play}[args.case](args, driver, url)
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
    print('1 passed, 0 failed')


if __name__ == '__main__':
    main()

#!/usr/bin/env python3
"""The browser build's figures, in headless Chromium as the browser tests run it
(tests/web/web_test.py), from python's server, which compresses nothing: the first visit
and the offline second visit to the first menu frame, the bytes and requests each fetched
from the server, those the first menu frame waited for, the first menu frame on a phone
over a slow link (1.6 Mbit/s, 150 ms round trip), the share of a core Chromium's processes
use in the menu and in play against a bare page that puts a rectangle into a canvas, and
Lighthouse's performance scores, mobile and desktop (once scripts/test-tools.sh has
installed it).

Prints what it measures, then "Summary" and one `name: value` line per figure; exits 77
when there is no web build or no browser.
"""
import argparse
import json
import os
import subprocess
import tempfile
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'web'))
import web_test  # noqa: E402

ROUNDS = 3
CPU_SECONDS = 5
SIZE = (1920, 1080)


def first_frame_ms(driver):
    """From the page's navigation to its first menu frame."""
    return driver.execute_script('const s = Module.wvApp.stats; return s.startMs + s.firstFrameMs')


def visit(driver, url, server):
    """A visit to the menu; its time and the bytes the server sent for it."""
    before = server.sent_bytes
    web_test.open_game(driver, url)
    return first_frame_ms(driver), server.sent_bytes - before


def visits(web_build):
    """One round: a first visit, with what its service worker stores; a second visit online
    for its bytes; a third with the server stopped, for its time. The first visit's bytes
    and requests before its first frame, from the page's resource timing."""
    server, url = web_test.serve(web_build)
    driver, profile = web_test.browser(*SIZE)
    try:
        first_ms, _ = visit(driver, url, server)
        web_test.service_worker_ready(driver)
        # The last sound in: every fetch of the page has its entry.
        web_test.wait_for('every sound', lambda: web_test.page(driver, 'WispvireMedia.pending.size === 0'), 30)
        before = [size for _, size, early in driver.execute_script(web_test.FETCHED) if early]
        first_bytes, first_requests = server.sent_bytes, server.requests
        _, second_bytes = visit(driver, url, server)
        web_test.visit_offline(driver, url, server)
        return (first_ms, first_bytes, first_frame_ms(driver), second_bytes, sum(before), len(before),
                first_requests)
    finally:
        driver.quit()
        web_test.stop(server)
        web_test.shutil.rmtree(profile, ignore_errors=True)


def slow_phone_first_frame_ms(web_build):
    """A first visit on a phone over a slow link, to the first menu frame."""
    server, url = web_test.serve(web_build)
    driver, profile = web_test.browser(phone=True)
    try:
        driver.execute_cdp_cmd('Network.enable', {})
        driver.execute_cdp_cmd('Network.emulateNetworkConditions', {
            'offline': False, 'latency': 150, 'downloadThroughput': 1.6e6 / 8, 'uploadThroughput': 0.75e6 / 8})
        driver.get(url + 'dist/index.html')
        web_test.wait_for('the first frame', lambda: web_test.page(driver, 'window.Module && Module.wvApp.stats.firstFrameMs'),
                          120, step=0.2)
        return first_frame_ms(driver)
    finally:
        driver.quit()
        web_test.stop(server)
        web_test.shutil.rmtree(profile, ignore_errors=True)


LIGHTHOUSE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'build', 'test-tools', 'node_modules',
                          '.bin', 'lighthouse')


def lighthouse_scores(web_build):
    """Lighthouse's performance, accessibility and best-practices scores, mobile then desktop;
    None without Lighthouse."""
    if not os.path.exists(LIGHTHOUSE):
        print('Lighthouse figures skipped: scripts/test-tools.sh installs Lighthouse')
        return None
    server, url = web_test.serve(os.path.join(web_build, 'dist'))
    scores = {}
    try:
        for form in ('mobile', 'desktop'):
            out = tempfile.mktemp(suffix='.json')
            subprocess.run([LIGHTHOUSE, url, '--quiet', '--output=json', '--output-path=' + out,
                            '--only-categories=performance,accessibility,best-practices',
                            '--chrome-flags=--headless=new --no-sandbox --disable-gpu']
                           + (['--preset=desktop'] if form == 'desktop' else []),
                           env=dict(os.environ, CHROME_PATH='/usr/bin/chromium'), check=True, timeout=300)
            with open(out) as f:
                report = json.load(f)
            os.remove(out)
            categories = report['categories']
            scores[form] = {name: round(100 * categories[name]['score']) for name in categories}
            audits = report['audits']
            print('Lighthouse %s: %s; largest paint %s, blocking time %s, total weight %s'
                  % (form, scores[form], audits['largest-contentful-paint']['displayValue'],
                     audits['total-blocking-time']['displayValue'], audits['total-byte-weight']['displayValue']))
    finally:
        web_test.stop(server)
    return scores


def process_tree_cpu(root):
    """CPU seconds used so far by the process root and all its descendants."""
    children = {}
    for pid in filter(str.isdigit, os.listdir('/proc')):
        try:
            with open('/proc/%s/stat' % pid) as f:
                fields = f.read().rsplit(')', 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append((int(pid), int(fields[11]) + int(fields[12])))
    total, todo = 0, [root]
    while todo:
        for pid, ticks in children.get(todo.pop(), []):
            total += ticks
            todo.append(pid)
    return total / os.sysconf('SC_CLK_TCK')


def cpu_share(driver):
    """The share of one core Chromium's processes use over CPU_SECONDS."""
    root = driver.service.process.pid
    start, t0 = process_tree_cpu(root), time.monotonic()
    time.sleep(CPU_SECONDS)
    return (process_tree_cpu(root) - start) / (time.monotonic() - t0)


def cpu_figures(web_build, shell):
    """Chromium's share of a core on the bare page, in the game's menu and in play."""
    server, url = web_test.serve(web_build)
    bare_server, bare_url = web_test.serve(os.path.dirname(os.path.abspath(__file__)))
    driver, profile = web_test.browser(*SIZE)
    try:
        driver.get(bare_url + 'bare_canvas.html')
        time.sleep(1)
        bare = cpu_share(driver)
        c = web_test.open_game(driver, url)
        # Once the sounds are in and the offline copy is made: the menu alone.
        web_test.service_worker_ready(driver)
        time.sleep(1)
        menu = cpu_share(driver)
        web_test.start_wave(c, shell, lambda x, y: web_test.click(driver, x, y))
        play = cpu_share(driver)
        return bare, menu, play
    finally:
        driver.quit()
        web_test.stop(server)
        web_test.stop(bare_server)
        web_test.shutil.rmtree(profile, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--web-build', required=True)
    parser.add_argument('--native-dist', required=True)
    args = parser.parse_args()
    if not os.path.exists(os.path.join(args.web_build, 'dist', 'wispvire.wasm.gz')):
        web_test.skip('no web build in %s' % args.web_build)
    rounds = [visits(args.web_build) for _ in range(ROUNDS)]
    (first_ms, first_bytes, offline_ms, second_bytes, frame_bytes, frame_requests,
     first_requests) = [statistics.median(r[i] for r in rounds) for i in range(7)]
    print('first visit to the menu: %.0f ms, %.0f bytes in %d requests fetched (with the offline copy), '
          '%.0f bytes in %d requests before the first frame; second visit: %.0f bytes fetched; '
          'offline: %.0f ms (medians of %d)'
          % (first_ms, first_bytes, first_requests, frame_bytes, frame_requests, second_bytes, offline_ms, ROUNDS))
    slow_ms = slow_phone_first_frame_ms(args.web_build)
    print('a phone at 1.6 Mbit/s and 150 ms: the first menu frame after %.0f ms' % slow_ms)
    scores = lighthouse_scores(args.web_build)
    shell = web_test.read_bmp(os.path.join(args.native_dist, 'MEDIA', 'GFX', 'Balle.bmp'))
    bare, menu, play = cpu_figures(args.web_build, shell)
    print('Chromium at %dx%d: bare canvas %.1f %% of a core, menu %.1f %%, play %.1f %%'
          % (SIZE + (100 * bare, 100 * menu, 100 * play)))
    print('\nSummary')
    figures = [('web_first_visit_ms', first_ms), ('web_second_visit_ms', offline_ms),
               ('web_first_frame_bytes', frame_bytes), ('web_first_frame_requests', frame_requests),
               ('web_first_visit_bytes', first_bytes), ('web_first_visit_requests', first_requests),
               ('web_second_visit_bytes', second_bytes), ('web_first_frame_ms_slow', slow_ms),
               ('web_cpu_menu_vs_bare_canvas', menu / bare), ('web_cpu_play_vs_bare_canvas', play / bare)]
    if scores:
        figures += [('web_lighthouse_%s_%s' % (form, name.replace('-', '_')), score)
                    for form in scores for name, score in scores[form].items()]
    for name, value in figures:
        print('%s: %.4g' % (name, value))


if __name__ == '__main__':
    main()

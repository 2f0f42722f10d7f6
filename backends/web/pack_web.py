#!/usr/bin/env python3
"""Writes what the page loads into the served folder, small on the wire whatever serves it:

  wispvire.js.gz       the loader Emscripten wrote, gzip-compressed
  wispvire.wasm.gz     the program, the same way
  media-first.gz       the pictures the menu shows, packed and gzip-compressed
  media-later.gz       every other picture, the same way
  MEDIA/SND/...        the sounds, as they are (MP3 is compressed already), the music in
                       the smaller copies mediagen wrote for the browser
  media.json           the list of all of the above, with their sizes, for the page

The page unpacks the .gz files with the browser's own DecompressionStream, so a server that
compresses nothing still sends the compressed bytes. Each pack holds its files one after the
other; media.json gives each file's offset and size inside it. The output depends on the
inputs only (no time stamps), so an unchanged build keeps its service worker's cache.
"""
import argparse
import gzip
import json
import os
import shutil


def write_if_changed(path, data):
    try:
        with open(path, 'rb') as f:
            if f.read() == data:
                return
    except OSError:
        pass
    with open(path + '.new', 'wb') as f:
        f.write(data)
    os.replace(path + '.new', path)


def gzipped(data):
    return gzip.compress(data, compresslevel=9, mtime=0)


def pack(dist, name, media_root, paths):
    """One gzip-compressed pack of the files at paths (relative to media_root's parent)."""
    body, files = bytearray(), []
    for path in paths:
        with open(os.path.join(media_root, '..', path), 'rb') as f:
            data = f.read()
        files.append([path, len(body), len(data)])
        body += data
    compressed = gzipped(bytes(body))
    write_if_changed(os.path.join(dist, name), compressed)
    return {'path': name, 'bytes': len(compressed), 'files': files}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--dist', required=True, help='the served folder')
    parser.add_argument('--media', required=True, help="the native build's MEDIA folder")
    parser.add_argument('--program', required=True, help="Emscripten's output, NAME.js beside NAME.wasm")
    parser.add_argument('--web-sounds', help='smaller copies of some sounds, by the same names')
    parser.add_argument('--first', nargs='*', default=[], help='the pictures the menu shows, as MEDIA/GFX/NAME')
    args = parser.parse_args()
    media = os.path.abspath(args.media)
    if not os.path.isdir(media):
        raise SystemExit('no MEDIA tree in %s: build the native game first (make build)' % media)

    listed = sorted(os.path.relpath(os.path.join(folder, name), os.path.dirname(media)).replace(os.sep, '/')
                    for folder, _, names in os.walk(media) for name in names)
    missing = [path for path in args.first if path not in listed]
    if missing:
        raise SystemExit('the first frame names pictures the MEDIA tree lacks: %s' % missing)
    sounds = [path for path in listed if path.lower().endswith('.mp3')]
    first = [path for path in listed if path in args.first]
    later = [path for path in listed if path not in args.first and path not in sounds]

    os.makedirs(args.dist, exist_ok=True)
    program = os.path.splitext(args.program)[0]
    name = os.path.basename(program)
    sizes = {}
    for part in ('.js', '.wasm'):
        # An older build served them as they are: the service worker would keep them too.
        if os.path.exists(os.path.join(args.dist, name + part)):
            os.remove(os.path.join(args.dist, name + part))
        with open(program + part, 'rb') as f:
            data = gzipped(f.read())
        write_if_changed(os.path.join(args.dist, name + part + '.gz'), data)
        sizes[part] = {'path': name + part + '.gz', 'bytes': len(data)}

    shutil.rmtree(os.path.join(args.dist, 'MEDIA'), ignore_errors=True)
    items = []
    for path in sounds:
        os.makedirs(os.path.join(args.dist, os.path.dirname(path)), exist_ok=True)
        smaller = args.web_sounds and os.path.join(args.web_sounds, os.path.basename(path))
        source = smaller if smaller and os.path.exists(smaller) else os.path.join(media, '..', path)
        shutil.copyfile(source, os.path.join(args.dist, path))
        items.append({'path': path, 'bytes': os.path.getsize(os.path.join(args.dist, path))})
    listing = {
        'program': [sizes['.js'], sizes['.wasm']],
        'first': [pack(args.dist, 'media-first.gz', media, first)],
        'later': [pack(args.dist, 'media-later.gz', media, later)],
        'sounds': items,
    }
    write_if_changed(os.path.join(args.dist, 'media.json'), (json.dumps(listing, separators=(',', ':')) + '\n').encode())


if __name__ == '__main__':
    main()

// Loads what media.json lists (pack_web.py writes it) into the program's file system: the
// pictures the menu shows (and the program itself, for the game's page) before its main
// runs; the other pictures and the sounds behind the menu, each sound announced to the
// program as it arrives (wv_sound_arrived); until then an empty file holds its place. The
// program and the pictures come gzip-compressed whatever the server does, and are unpacked
// here with the browser's DecompressionStream. The browser decodes what our wasm cannot:
// each JPEG picture's pixels are left beside its file as "<name>.pixels" and each MP3 sound as
// "<name>.pcm" (see JpegBrowser.cpp and Mp3Browser.cpp). A file the browser cannot decode
// gets no such neighbour, and the game treats it as it treats a broken file.
'use strict';

// Width and height (32-bit little-endian), then the rows as the browser decodes them, in
// the program's byte order: B, G, R, 0 (JpegBrowser.cpp). It runs on the page or, as its own
// source, in a worker.
async function decodeJpegPixels(bytes) {
  const blob = new Blob([bytes], {type: 'image/jpeg'});
  const bitmap = await createImageBitmap(blob, {colorSpaceConversion: 'none', premultiplyAlpha: 'none'});
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext('2d', {willReadFrequently: true});
  context.drawImage(bitmap, 0, 0);
  const pixels = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
  const out = new Uint8Array(8 + pixels.length);
  const header = new DataView(out.buffer);
  header.setUint32(0, bitmap.width, true);
  header.setUint32(4, bitmap.height, true);
  for (let from = 0, to = 8; from < pixels.length; from += 4, to += 4) {
    out[to] = pixels[from + 2];
    out[to + 1] = pixels[from + 1];
    out[to + 2] = pixels[from];
  }
  bitmap.close();
  return out;
}

var WispvireMedia = {
  sampleRate: 44100,
  maxSeconds: 600,  // a sound plays its first ten minutes at most (kMaxSeconds)
  sliceFrames: 1 << 15,  // the frames of sound converted in one go (kSliceFrames)
  pending: new Set(),  // sounds listed but not yet written
  fetched: null,  // settles once every file has been fetched, or has failed to be
  loaded: null,  // settles once every file is in, the sounds decoded
  pictures: null,  // settles once every picture is in
  picturesIn: false,
  // Told of the bytes of what the first frame needs as they come: (received, total).
  onProgress: () => {},
  // Asked what to do when a file the game needs cannot be fetched: a promise that settles
  // when the page wants it fetched again, or rejects to give up.
  onFailure: (url, error) => Promise.reject(error),

  async fetchOnce(url, counted) {
    const response = await fetch(url);
    if (!response.ok) throw new Error('HTTP ' + response.status);
    if (!counted || !response.body) return new Uint8Array(await response.arrayBuffer());
    const reader = response.body.getReader(), chunks = [];
    let size = 0;
    for (;;) {
      const {done, value} = await reader.read();
      if (done) break;
      chunks.push(value);
      size += value.length;
      counted(value.length);
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return bytes;
  },

  // The file at url, fetched again each time the page asks after a failure (when retry);
  // counted(n) is told of the bytes as they come (taken back when an attempt fails).
  async fetchBytes(url, counted, retry = true) {
    for (;;) {
      let got = 0;
      const count = counted && ((n) => {
        got += n;
        counted(n);
      });
      try {
        return await this.fetchOnce(url, count);
      } catch (error) {
        if (got) counted(-got);
        if (!retry) throw error;
        await this.onFailure(url, error);
      }
    }
  },

  // A server may have sent a .gz file already decoded (as its Content-Encoding): only bytes
  // that start as gzip does are unpacked. The packed bytes go in a piece at a time, with the
  // page free between pieces: a pack's pictures unpack to 35 times their size.
  async gunzip(bytes) {
    if (bytes.length < 2 || bytes[0] !== 0x1f || bytes[1] !== 0x8b) return bytes;
    const piece = 8192;
    let at = 0;
    const packed = new ReadableStream({
      pull: async (into) => {
        if (at) await this.breath();
        into.enqueue(bytes.subarray(at, at + piece));
        at += piece;
        if (at >= bytes.length) into.close();
      },
    });
    return new Uint8Array(await new Response(packed.pipeThrough(new DecompressionStream('gzip'))).arrayBuffer());
  },

  // The JPEG's pixels (decodeJpegPixels), decoded in a worker of its own where the browser
  // has one that draws (an OffscreenCanvas), as the backdrop's decoding and reading back
  // would hold the page for a long while; on the page itself otherwise.
  jpegWorker: undefined,
  jpegCalls: new Map(),
  jpegCallCount: 0,
  async decodeJpeg(bytes) {
    if (this.jpegWorker === undefined) {
      this.jpegWorker = null;
      if (typeof Worker !== 'undefined' && typeof OffscreenCanvas !== 'undefined') {
        const source = decodeJpegPixels.toString() + `
          onmessage = (e) => decodeJpegPixels(e.data[1]).then(
            (out) => postMessage([e.data[0], out], [out.buffer]), (error) => postMessage([e.data[0], null, String(error)]));`;
        try {
          this.jpegWorker = new Worker(URL.createObjectURL(new Blob([source], {type: 'text/javascript'})));
          this.jpegWorker.onmessage = (e) => {
            const [id, out, error] = e.data, call = this.jpegCalls.get(id);
            this.jpegCalls.delete(id);
            if (out) call.resolve(out);
            else call.reject(new Error(error));
          };
          // A worker that cannot run: its pictures, and the later ones, are decoded here.
          this.jpegWorker.onerror = () => {
            this.jpegWorker = null;
            for (const call of this.jpegCalls.values()) decodeJpegPixels(call.bytes).then(call.resolve, call.reject);
            this.jpegCalls.clear();
          };
        } catch (error) {
          this.jpegWorker = null;
        }
      }
    }
    if (!this.jpegWorker) return decodeJpegPixels(bytes);
    const id = ++this.jpegCallCount, own = bytes.slice();
    return new Promise((resolve, reject) => {
      this.jpegCalls.set(id, {resolve, reject, bytes});
      this.jpegWorker.postMessage([id, own], [own.buffer]);
    });
  },

  // Lets the browser run (paint, take input, play) between slices of long work; unlike a
  // timer, not slowed in a hidden page.
  breath() {
    return new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve();
      channel.port2.postMessage(0);
    });
  },

  // The program's start fills megabytes of fresh memory (the pictures, the frame), where the
  // first write to each page costs a fault of the system's: writing each page of the memory
  // above what the program uses once beforehand, a slice at a time with the page free between,
  // keeps those faults out of the start, one long task. Those pages hold zeros, as before.
  warmBytes: 32 << 20,
  async warmMemory(Module) {
    if (!Module._wv_memory_top) return;
    const memory = Module.HEAPU8, page = 4096, slice = 1 << 18;
    const to = Math.min(memory.length, Module._wv_memory_top() + this.warmBytes);
    for (let at = Module._wv_memory_top(); at < to; await this.breath()) {
      for (const end = Math.min(to, at + slice); at < end; at += page) memory[at] = 0;
    }
  },

  // Interleaved 16-bit stereo at the mixer's rate, no more than a sound plays, handed to
  // take(bytes, total bytes) a slice at a time.
  async decodePcm(bytes, take) {
    const context = new OfflineAudioContext(2, 1, this.sampleRate);
    const buffer = await context.decodeAudioData(bytes.slice().buffer);
    const left = buffer.getChannelData(0);
    const right = buffer.numberOfChannels > 1 ? buffer.getChannelData(1) : left;
    const frames = Math.min(buffer.length, this.maxSeconds * this.sampleRate);
    const toS16 = (v) => Math.max(-32768, Math.min(32767, Math.round(v * 32768)));
    for (let from = 0; from < frames; from += this.sliceFrames) {
      if (from) await this.breath();
      const out = new Int16Array(2 * Math.min(this.sliceFrames, frames - from));
      for (let i = 0; i < out.length / 2; ++i) {
        out[2 * i] = toS16(left[from + i]);
        out[2 * i + 1] = toS16(right[from + i]);
      }
      take(new Uint8Array(out.buffer), 4 * frames);
    }
  },

  async decodePcmWhole(bytes) {
    const parts = [];
    await this.decodePcm(bytes, (part) => parts.push(part));
    const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
    let at = 0;
    for (const part of parts) {
      out.set(part, at);
      at += part.length;
    }
    return out;
  },

  async decoded(path, bytes) {
    const lower = path.toLowerCase();
    try {
      if (lower.endsWith('.jpg') || lower.endsWith('.jpeg')) return [[path + '.pixels', await this.decodeJpeg(bytes)]];
      if (lower.endsWith('.mp3')) return [[path + '.pcm', await this.decodePcmWhole(bytes)]];
    } catch (error) {
      console.warn('Wispvire: the browser cannot decode ' + path + ': ' + error);
    }
    return [];
  },

  async list(base) {
    return JSON.parse(new TextDecoder().decode(await this.fetchBytes(base + 'media.json')));
  },

  // The files of one item of the list (a pack, or one file as it is) and what the browser
  // decoded of them, as [path, bytes] pairs.
  async loadItem(base, item, counted, retry = true) {
    let bytes = await this.fetchBytes(base + item.path, counted, retry);
    if (item.path.endsWith('.gz')) bytes = await this.gunzip(bytes);
    const files = item.files ? item.files.map(([path, at, size]) => [path, bytes.subarray(at, at + size)])
      : [[item.path, bytes]];
    const decoded = await Promise.all(files.map(([path, data]) => this.decoded(path, data)));
    return files.concat(decoded.flat());
  },

  async loadAll(base, items, counted) {
    return (await Promise.all(items.map((item) => this.loadItem(base, item, counted)))).flat();
  },

  // True while the sound at path is still on its way.
  coming(path) {
    return this.pending.has(path);
  },

  // The browser decodes a sound on the page's thread (the tune alone holds it for a third of
  // a second) and plays none before the player's first click, tap or key: the sounds are
  // decoded once the player is there (the first move of the mouse, touch or key), not while
  // the menu is still coming.
  soundWanted: null,
  wantSound: () => {},

  // Writes each sound as it comes, a slice at a time, and tells the program of each slice,
  // so that a long tune starts with its first; one that cannot be fetched or decoded
  // arrives empty, as a broken file does. fetches: [path, promise of its bytes] for each.
  async loadSounds(Module, fetches) {
    const arrived = (path, complete) => Module.ccall('wv_sound_arrived', 'number', ['string', 'number'],
      [path, complete ? 1 : 0]);
    await Promise.all(fetches.map(async ([path, fetched]) => {
      let file = null;
      try {
        const bytes = await fetched;
        Module.FS.writeFile('/' + path, bytes);
        await this.soundWanted;
        await this.decodePcm(bytes, (part, total) => {
          file = file || Module.FS.open('/' + path + '.pcm', 'w');
          Module.FS.write(file, part, 0, part.length);
          this.makeRoom(file, total);
          arrived(path, false);
        });
      } catch (error) {
        console.warn('Wispvire: cannot load ' + path + ': ' + error);
      }
      if (file) Module.FS.close(file);
      while (arrived(path, true)) await this.breath();
      this.pending.delete(path);
    }));
  },

  // Gives a file being written in pieces room for total bytes at once: MEMFS would grow a
  // large file by an eighth at a time, copying it whole each time.
  makeRoom(file, total) {
    const node = file.node;
    if (!node || !(node.contents instanceof Uint8Array) || node.contents.length >= total) return;
    const contents = new Uint8Array(total);
    contents.set(node.contents.subarray(0, node.usedBytes));
    node.contents = contents;
  },

  // The files keep the bytes they are given (nothing else writes to them): copying megabytes
  // of pictures into fresh memory is slow where page faults are.
  install(Module, files) {
    for (const [path, bytes] of files) {
      const folder = path.substring(0, path.lastIndexOf('/'));
      if (folder) Module.FS.mkdirTree('/' + folder);
      Module.FS.writeFile('/' + path, bytes, {canOwn: true});
    }
  },

  // Makes the program wait for the media it needs first; with soundsLater, the other
  // pictures and then the sounds follow once it runs, else everything comes first. With a
  // program name, its loader and wasm come too, compressed (NAME.js.gz and NAME.wasm.gz,
  // fetched at once, beside the list), counted with the first frame's bytes: the loader
  // runs as a script of the page, the wasm through Emscripten's instantiateWasm.
  attach(Module, base, onError, soundsLater = true, program = null) {
    const listed = this.list(base);
    let received = 0, total = 0;
    const counted = (n) => {
      received += n;
      this.onProgress(received, total);
    };
    listed.then((list) => {
      total = list.first.concat(program ? list.program : []).reduce((sum, item) => sum + item.bytes, 0);
      this.onProgress(received, total);
    }, () => {});
    if (program) {
      const part = (name) => this.loadItem(base, {path: program + name}, counted).then(([[, bytes]]) => bytes);
      const wasm = part('.wasm.gz');
      Module.instantiateWasm = (imports, receive) => {
        wasm.then((bytes) => WebAssembly.instantiate(bytes, imports))
          .then((result) => receive(result.instance, result.module), onError);
        return {};
      };
      part('.js.gz').then((bytes) => {
        const script = document.createElement('script');
        script.src = URL.createObjectURL(new Blob([bytes], {type: 'text/javascript'}));
        document.body.appendChild(script);
      }, onError);
    }
    const first = listed.then((list) =>
      this.loadAll(base, soundsLater ? list.first : list.first.concat(list.later, list.sounds), counted));
    let ready;
    const running = new Promise((resolve) => (ready = resolve));
    const later = Promise.all([listed, running]).then(([list]) => (soundsLater ? list : null));
    this.pictures = later.then((list) => list && this.loadAll(base, list.later)).then((files) => {
      if (files) this.install(Module, files);
      this.picturesIn = true;
    });
    this.soundWanted = new Promise((resolve) => (this.wantSound = resolve));
    const sounds = Promise.all([later, this.pictures]).then(([list]) =>
      (list ? list.sounds.map((item) => [item.path, this.fetchBytes(base + item.path, null, false)]) : []));
    this.fetched = sounds.then((fetches) => Promise.allSettled(fetches.map(([, bytes]) => bytes)));
    this.loaded = sounds.then((fetches) => this.loadSounds(Module, fetches));
    Module.preRun = (Module.preRun || []).concat([() => {
      Module.addRunDependency('wispvire-media');
      // The program starts in a task of its own, after the page has shown what came; its
      // memory is written meanwhile, while the menu's pictures may still be coming.
      const warmed = this.warmMemory(Module);
      Promise.all([first, listed, warmed]).then(async ([files, list]) => {
        this.install(Module, files);
        if (soundsLater) {
          for (const item of list.sounds) this.pending.add(item.path);
          this.install(Module, list.sounds.map((item) => [item.path, new Uint8Array(0)]));
        }
        await this.breath();
        Module.removeRunDependency('wispvire-media');
      }).catch(onError);
    }]);
    // The program's main runs in a task of its own after the runtime's set-up, and after the
    // menu's pictures, each decoded in a task of its own. The rest follows the first frame,
    // which the page paints in a timer's task queued during main: a timer queued after it
    // runs after it.
    Module.noInitialRun = true;
    Module.postRun = (Module.postRun || []).concat([async () => {
      try {
        const list = await listed;
        for (const [path] of list.first.flatMap((item) => item.files || [[item.path]])) {
          await this.breath();
          const jpeg = /\.jpe?g$/i.test(path);
          if (Module._wv_decode_picture && (jpeg || /\.bmp$/i.test(path)))
            Module.ccall('wv_decode_picture', null, ['string', 'number'], [path, jpeg ? 1 : 0]);
        }
        await this.breath();
      } finally {
        Module.callMain(Module.arguments || []);
        setTimeout(ready, 0);
      }
    }]);
  },
};

// Loads the MEDIA tree listed in media.json into the program's file
// system: the pictures before its main runs, the sounds behind the menu (the first frame
// waits for no tune), each announced to the program as it arrives (wv_sound_arrived); until
// then an empty file holds its place. The browser decodes what our wasm cannot: each JPEG
// picture is left beside its file as "<name>.rgba" and each MP3 sound as "<name>.pcm"
// (see JpegBrowser.cpp and Mp3Browser.cpp). A file the browser cannot
// decode gets no such neighbour, and the game treats it as it treats a broken file.
'use strict';

var WispvireMedia = {
  sampleRate: 44100,
  maxSeconds: 600,  // a sound plays its first ten minutes at most (kMaxSeconds)
  pending: new Set(),  // sounds listed but not yet written
  loaded: null,  // settles once every file is in

  async fetchBytes(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ': HTTP ' + response.status);
    return new Uint8Array(await response.arrayBuffer());
  },

  // Width and height (32-bit little-endian), then RGBA rows, as the browser decodes them.
  async decodeJpeg(bytes) {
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
    out.set(pixels, 8);
    bitmap.close();
    return out;
  },

  // Interleaved 16-bit stereo at the mixer's rate, no more than a sound plays.
  async decodePcm(bytes) {
    const context = new OfflineAudioContext(2, 1, this.sampleRate);
    const buffer = await context.decodeAudioData(bytes.slice().buffer);
    const left = buffer.getChannelData(0);
    const right = buffer.numberOfChannels > 1 ? buffer.getChannelData(1) : left;
    const frames = Math.min(buffer.length, this.maxSeconds * this.sampleRate);
    const out = new Int16Array(frames * 2);
    const toS16 = (v) => Math.max(-32768, Math.min(32767, Math.round(v * 32768)));
    for (let i = 0; i < frames; ++i) {
      out[2 * i] = toS16(left[i]);
      out[2 * i + 1] = toS16(right[i]);
    }
    return new Uint8Array(out.buffer);
  },

  async decoded(path, bytes) {
    const lower = path.toLowerCase();
    try {
      if (lower.endsWith('.jpg') || lower.endsWith('.jpeg')) return [[path + '.rgba', await this.decodeJpeg(bytes)]];
      if (lower.endsWith('.mp3')) return [[path + '.pcm', await this.decodePcm(bytes)]];
    } catch (error) {
      console.warn('Wispvire: the browser cannot decode ' + path + ': ' + error);
    }
    return [];
  },

  async list(base) {
    return JSON.parse(new TextDecoder().decode(await this.fetchBytes(base + 'media.json')));
  },

  // The file and what the browser decoded of it, as [path, bytes] pairs.
  async loadFile(base, path) {
    const bytes = await this.fetchBytes(base + path);
    return [[path, bytes]].concat(await this.decoded(path, bytes));
  },

  async loadAll(base, paths) {
    return (await Promise.all(paths.map((path) => this.loadFile(base, path)))).flat();
  },

  isSound(path) {
    return path.toLowerCase().endsWith('.mp3');
  },

  // True while the sound at path is still on its way.
  coming(path) {
    return this.pending.has(path);
  },

  // Writes each sound as it comes and tells the program; one that cannot be fetched
  // arrives empty, as a file the browser cannot decode.
  async loadLater(Module, base, paths) {
    await Promise.all(paths.map(async (path) => {
      let files = [];
      try {
        files = await this.loadFile(base, path);
      } catch (error) {
        console.warn('Wispvire: cannot load ' + path + ': ' + error);
      }
      this.install(Module, files);
      this.pending.delete(path);
      Module.ccall('wv_sound_arrived', null, ['string'], [path]);
    }));
  },

  install(Module, files) {
    for (const [path, bytes] of files) {
      const folder = path.substring(0, path.lastIndexOf('/'));
      if (folder) Module.FS.mkdirTree('/' + folder);
      Module.FS.writeFile('/' + path, bytes);
    }
  },

  // Makes the program wait for the media it needs first, loaded in parallel with its wasm;
  // with soundsLater, the sounds follow once it runs.
  attach(Module, base, onError, soundsLater = true) {
    const listed = this.list(base);
    const later = listed.then((list) => soundsLater ? list.filter((path) => this.isSound(path)) : []);
    const first = Promise.all([listed, later]).then(([list, sounds]) =>
      this.loadAll(base, list.filter((path) => !sounds.includes(path))));
    let ready;
    const running = new Promise((resolve) => (ready = resolve));
    this.loaded = Promise.all([later, running]).then(([sounds]) => this.loadLater(Module, base, sounds));
    Module.preRun = (Module.preRun || []).concat([() => {
      Module.addRunDependency('wispvire-media');
      Promise.all([first, later]).then(([files, sounds]) => {
        this.install(Module, files);
        for (const path of sounds) this.pending.add(path);
        this.install(Module, sounds.map((path) => [path, new Uint8Array(0)]));
        Module.removeRunDependency('wispvire-media');
      }, onError);
    }]);
    Module.postRun = (Module.postRun || []).concat([ready]);
  },
};

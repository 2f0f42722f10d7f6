// Loads the MEDIA tree listed in media.json, and the font, into the program's file
// system before its main runs. The browser decodes what our wasm cannot: each JPEG
// picture is left beside its file as "<name>.rgba" and each MP3 sound as "<name>.pcm"
// (see JpegBrowser.cpp and Mp3Browser.cpp). A file the browser cannot
// decode gets no such neighbour, and the game treats it as it treats a broken file.
'use strict';

var WispvireMedia = {
  sampleRate: 44100,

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

  // Interleaved 16-bit stereo at the mixer's rate.
  async decodePcm(bytes) {
    const context = new OfflineAudioContext(2, 1, this.sampleRate);
    const buffer = await context.decodeAudioData(bytes.slice().buffer);
    const left = buffer.getChannelData(0);
    const right = buffer.numberOfChannels > 1 ? buffer.getChannelData(1) : left;
    const out = new Int16Array(buffer.length * 2);
    const toS16 = (v) => Math.max(-32768, Math.min(32767, Math.round(v * 32768)));
    for (let i = 0; i < buffer.length; ++i) {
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

  // Every file to write, as [path, bytes] pairs; base is the URL of the served folder.
  async load(base) {
    const list = JSON.parse(new TextDecoder().decode(await this.fetchBytes(base + 'media.json')));
    list.push('fonts/DejaVuSans.ttf');
    const parts = await Promise.all(list.map(async (path) => {
      const bytes = await this.fetchBytes(base + path);
      return [[path, bytes]].concat(await this.decoded(path, bytes));
    }));
    return parts.flat();
  },

  install(Module, files) {
    for (const [path, bytes] of files) {
      const folder = path.substring(0, path.lastIndexOf('/'));
      if (folder) Module.FS.mkdirTree('/' + folder);
      Module.FS.writeFile('/' + path, bytes);
    }
  },

  // Makes the program wait for the media, loaded in parallel with its wasm.
  attach(Module, base, onError) {
    const pending = this.load(base);
    Module.preRun = (Module.preRun || []).concat([() => {
      Module.addRunDependency('wispvire-media');
      pending.then((files) => {
        this.install(Module, files);
        Module.removeRunDependency('wispvire-media');
      }, onError);
    }]);
  },
};

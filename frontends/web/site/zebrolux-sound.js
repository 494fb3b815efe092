// The page's sound: one AudioContext, the engine's samples sent to an AudioWorklet (zebrolux-worklet.js)
// as they are mixed, a gain for the volume and mute. Browsers start sound only after the reader did
// something on the page: the first key, click or touch resumes it.
'use strict';
window.zebSound = (function () {
  const sound = {
    context: null, node: null, gain: null, waiting: [], volume: 0.8, muted: false, unlocked: false,
    resting: false, silentSamples: 0,
    stats: { started: false, posted: 0, nonSilent: 0, dropouts: 0 },
  };
  const VOLUME_KEY = 'zebrolux-volume', MUTED_KEY = 'zebrolux-muted';
  try {
    const v = parseFloat(localStorage.getItem(VOLUME_KEY));
    if (!Number.isNaN(v)) sound.volume = Math.min(1, Math.max(0, v));
    sound.muted = localStorage.getItem(MUTED_KEY) === '1';
  } catch (e) { /* storage refused: the defaults */ }

  const applyGain = () => { if (sound.gain) sound.gain.gain.value = sound.muted ? 0 : sound.volume; };

  // Made once, at the engine's rate, as soon as the page runs; it stays suspended until a gesture.
  sound.create = (rate) => {
    if (sound.context) return sound.context;
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return null;
    // 'playback' asks for about 21 ms a callback, as the window's device does: every callback wakes the
    // audio thread, the output device and the audio service, and half as many halve what sound costs.
    const context = sound.context = new AudioContextClass({ sampleRate: rate, latencyHint: 'playback' });
    sound.gain = context.createGain();
    sound.gain.connect(context.destination);
    applyGain();
    if (context.audioWorklet) {
      context.audioWorklet.addModule('zebrolux-worklet.js').then(() => {
        sound.node = new AudioWorkletNode(context, 'zebrolux-sound', { numberOfInputs: 0, outputChannelCount: [1] });
        sound.node.connect(sound.gain);
        sound.node.port.onmessage = () => { sound.stats.dropouts++; };
        for (const chunk of sound.waiting) sound.node.port.postMessage(chunk, [chunk.buffer]);
        sound.waiting = [];
      }).catch(() => { sound.waiting = null; });
    }
    return context;
  };
  sound.unlock = () => {
    if (!sound.context || sound.resting || sound.muted) return;
    if (sound.context.state !== 'running') sound.context.resume().then(() => { sound.unlocked = true; }).catch(() => {});
    else sound.unlocked = true;
  };
  // A running audio output costs the browser a few percent of a core even when it plays nothing: while
  // the magazine is silent for a second, or muted, it rests, and wakes at the next sound.
  const REST_AFTER = 48000;
  const rest = (on) => {
    if (!sound.context || on === sound.resting) return;
    sound.resting = on;
    if (on) sound.context.suspend().catch(() => {});
    else if (sound.unlocked || sound.context.state !== 'running') sound.context.resume().catch(() => {});
  };
  sound.running = () => !!sound.context && sound.context.state === 'running';

  // The engine's samples (16-bit, mono) as it mixed them; sent on to the audio thread.
  sound.samples = (view) => {
    if (!sound.context || sound.waiting === null) return;
    const chunk = new Int16Array(view);
    sound.stats.started = true;
    sound.stats.posted += chunk.length;
    let heard = false;
    for (let i = 0; i < chunk.length; ++i) if (chunk[i] !== 0) { heard = true; break; }
    if (heard) {
      for (let i = 0; i < chunk.length; i += 16) if (chunk[i] !== 0) sound.stats.nonSilent += 16;
      sound.silentSamples = 0;
    } else {
      sound.silentSamples += chunk.length;
    }
    rest(sound.muted || sound.silentSamples > REST_AFTER);
    if (sound.resting) return;  // what a resting output would hear late is dropped, not queued
    if (sound.node) sound.node.port.postMessage(chunk, [chunk.buffer]);
    else if (sound.waiting.length < 64) sound.waiting.push(chunk);
  };

  sound.setVolume = (v) => {
    sound.volume = Math.min(1, Math.max(0, v));
    applyGain();
    try { localStorage.setItem(VOLUME_KEY, String(sound.volume)); } catch (e) {}
  };
  sound.setMuted = (m) => {
    sound.muted = m;
    applyGain();
    rest(m);
    try { localStorage.setItem(MUTED_KEY, m ? '1' : '0'); } catch (e) {}
  };
  return sound;
})();

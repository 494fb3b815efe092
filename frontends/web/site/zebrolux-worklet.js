// The page's sound on the audio thread: plays what the engine mixed, in the order it came, from a short
// queue. The engine runs up to a few tens of milliseconds ahead of the wall clock and sends its samples
// before every sleep, so the queue is let fill that far before it starts and is cut back when it grows.
class ZebroluxSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.chunks = [];
    this.offset = 0;
    this.queued = 0;
    this.playing = false;
    // Enough for the engine's longest sleep (its whole lead, 40 ms) and one output callback with time to
    // spare for a late timer, and no more: with the output's own delay the sound stays within about
    // 125 ms of its picture (which is drawn when due, not early), where a lag goes unnoticed.
    this.startAt = Math.round(sampleRate * 0.08);
    this.cutAbove = Math.round(sampleRate * 0.25);
    this.port.onmessage = (event) => {
      this.chunks.push(event.data);
      this.queued += event.data.length;
      // Far behind (the tab was hidden, the machine stalled): what is old is dropped, not played late.
      while (this.queued > this.cutAbove && this.chunks.length > 1) {
        const old = this.chunks.shift();
        this.queued -= old.length - this.offset;
        this.offset = 0;
      }
    };
  }
  process(inputs, outputs) {
    const out = outputs[0][0];
    if (!this.playing && this.queued >= this.startAt) this.playing = true;
    let i = 0;
    while (this.playing && i < out.length && this.chunks.length) {
      const chunk = this.chunks[0];
      const n = Math.min(out.length - i, chunk.length - this.offset);
      for (let k = 0; k < n; ++k) out[i + k] = chunk[this.offset + k] / 32768;
      i += n;
      this.offset += n;
      this.queued -= n;
      if (this.offset === chunk.length) { this.chunks.shift(); this.offset = 0; }
    }
    if (i < out.length) {
      out.fill(0, i);
      if (this.playing && this.queued === 0) {
        this.playing = false;  // ran dry: fill up again first
        this.port.postMessage('ran dry');
      }
    }
    return true;
  }
}
registerProcessor('zebrolux-sound', ZebroluxSound);

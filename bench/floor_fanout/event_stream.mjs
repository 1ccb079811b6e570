// Reads the floor server's live stream as a phone's EventSource would: the HTTP head, then the
// chunked body, then server-sent events ("event:" and "data:" lines up to a blank line), whatever
// pieces the bytes arrive in.

const HEAD_END = '\r\n\r\n';

export class EventStreamReader {
  /** The response's status, once its head has arrived. */
  status = null;
  #head = '';
  #chunked = true;
  /** Body bytes not yet split into chunks. */
  #raw = '';
  /** Chunk data not yet split into events. */
  #text = '';
  #ended = false;

  /** Takes the next piece of the response; returns the events completed by it, in order. */
  push(piece) {
    let body = piece;
    if (this.status === null) {
      this.#head += piece;
      const end = this.#head.indexOf(HEAD_END);
      if (end < 0) return [];
      const head = this.#head.slice(0, end);
      this.status = Number(head.slice(9, 12));
      this.#chunked = /\r\ntransfer-encoding: chunked/i.test(head);
      body = this.#head.slice(end + HEAD_END.length);
      this.#head = '';
    }
    if (this.#chunked) this.#unchunk(body);
    else this.#text += body;
    return this.#events();
  }

  /** Whether the body's last chunk has come. */
  get ended() {
    return this.#ended;
  }

  #unchunk(body) {
    if (this.#ended) return;  // the last chunk's closing line, or a response the server had no business sending
    this.#raw += body;
    for (;;) {
      const line = this.#raw.indexOf('\r\n');
      if (line < 0) return;
      const size = parseInt(this.#raw.slice(0, line), 16);
      if (Number.isNaN(size)) throw new Error(`not a chunk size: ${JSON.stringify(this.#raw.slice(0, 20))}`);
      if (size === 0) {
        this.#ended = true;
        this.#raw = '';
        return;
      }
      // The size counts bytes; this reader keeps text, which the stream's ASCII framing allows
      // as long as sizes are compared in bytes.
      const start = line + 2;
      const data = sliceBytes(this.#raw.slice(start), size);
      if (data === null || this.#raw.length < start + data.length + 2) return;
      this.#text += data;
      this.#raw = this.#raw.slice(start + data.length + 2);
    }
  }

  #events() {
    const events = [];
    let end;
    while ((end = this.#text.indexOf('\n\n')) >= 0) {
      const block = this.#text.slice(0, end);
      this.#text = this.#text.slice(end + 2);
      const event = { event: 'message', data: [] };
      for (const line of block.split('\n')) {
        const colon = line.indexOf(':');
        const field = colon < 0 ? line : line.slice(0, colon);
        const value = colon < 0 ? '' : line.slice(colon + 1).replace(/^ /, '');
        if (field === 'event') event.event = value;
        else if (field === 'data') event.data.push(value);
      }
      events.push({ event: event.event, data: event.data.join('\n') });
    }
    return events;
  }
}

/** The first `bytes` bytes of `text` (UTF-8), or null when it holds fewer. */
function sliceBytes(text, bytes) {
  let count = 0;
  for (let i = 0; i < text.length; i += 1) {
    if (count === bytes) return text.slice(0, i);
    const code = text.codePointAt(i);
    count += code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    if (code >= 0x10000) i += 1;
  }
  return count === bytes ? text : null;
}

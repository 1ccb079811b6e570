import { describe, expect, it } from 'vitest';

import { EventStreamReader } from './event_stream.mjs';

const chunk = (text) => `${Buffer.byteLength(text).toString(16)}\r\n${text}\r\n`;
const events = [
  'event: snapshot\ndata: {"serverNow":1,"snapshot":{"label":"メインタイマー"}}\n\n',
  'event: ping\ndata: {"serverNow":2}\n\n',
  'event: end\ndata: {}\n\n',
];
const response =
  'HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n' +
  events.map(chunk).join('') +
  '0\r\n\r\n';
const expected = [
  { event: 'snapshot', data: '{"serverNow":1,"snapshot":{"label":"メインタイマー"}}' },
  { event: 'ping', data: '{"serverNow":2}' },
  { event: 'end', data: '{}' },
];

describe('EventStreamReader', () => {
  it('reads the same events however the response is cut', () => {
    for (let cut = 1; cut < response.length; cut += 1) {
      const reader = new EventStreamReader();
      const read = [...reader.push(response.slice(0, cut)), ...reader.push(response.slice(cut))];
      expect(read, `cut at ${cut}`).toEqual(expected);
      expect(reader.status).toBe(200);
      expect(reader.ended).toBe(true);
    }
  });

  it('reads a refusal as a status with no events', () => {
    const reader = new EventStreamReader();
    expect(reader.push('HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n')).toEqual([]);
    expect(reader.status).toBe(503);
  });
});

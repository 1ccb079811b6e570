// CPU time of a browser's processes by kind (the browser itself, its tabs' renderers, the GPU and
// utility processes), read from /proc over the browser's whole process tree.

import { readFileSync } from 'node:fs';
import { CLOCK_TICKS, treeTicks } from '../alert_lateness/process_cpu.mjs';

/** The kind of a Chromium process from its command line: its `--type=`, or "browser". */
export function processKind(cmdline) {
  // Chromium rewrites its processes' titles, joining the arguments with spaces.
  const type = cmdline.split(/[\0 ]/).find((arg) => arg.startsWith('--type='));
  return type ? type.slice('--type='.length) : 'browser';
}

function kindOf(pid) {
  try {
    return processKind(readFileSync(`/proc/${pid}/cmdline`, 'utf8'));
  } catch {
    return 'gone';
  }
}

/** pid → { kind, ticks } for every process under the browser. */
export function browserTicks(root) {
  const tree = new Map();
  for (const [pid, { ticks }] of treeTicks(root)) tree.set(pid, { kind: kindOf(pid), ticks });
  return tree;
}

const percentOf = (ticks, seconds, ticksPerSecond) => Math.round((ticks / ticksPerSecond / seconds) * 100 * 100) / 100;

/**
 * Percent of one core between two readings of `browserTicks`: in all, for the renderers (the
 * tabs and the service worker, which runs in its page's renderer) and by kind.
 */
export function browserCpu(before, after, seconds, ticksPerSecond = CLOCK_TICKS) {
  const byKind = {};
  let all = 0;
  for (const [pid, { kind, ticks }] of after) {
    const used = ticks - (before.get(pid)?.ticks ?? 0);
    all += used;
    byKind[kind] = (byKind[kind] ?? 0) + used;
  }
  return {
    seconds: Math.round(seconds),
    percent: percentOf(all, seconds, ticksPerSecond),
    renderers: percentOf(byKind.renderer ?? 0, seconds, ticksPerSecond),
    byKind: Object.fromEntries(Object.entries(byKind).map(([kind, ticks]) => [kind, percentOf(ticks, seconds, ticksPerSecond)])),
  };
}

// CPU time of a whole process tree, read from /proc: the program and everything it started
// (WebKitWebProcess, WebKitNetworkProcess, the web process sandbox's bwrap and xdg-dbus-proxy).

import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';

function clockTicksPerSecond() {
  try {
    return Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim()) || 100;
  } catch {
    return 100;
  }
}

export const CLOCK_TICKS = clockTicksPerSecond();

/**
 * The fields of /proc/<pid>/stat that matter here. The command name may hold spaces and
 * parentheses; the fields after the last ')' do not.
 */
export function parseStat(text) {
  const rest = text.slice(text.lastIndexOf(')') + 2).split(' ');
  // rest[0] is field 3 (state): ppid is field 4, utime 14, stime 15.
  return { ppid: Number(rest[1]), utime: Number(rest[11]), stime: Number(rest[12]) };
}

function readStat(pid) {
  try {
    return parseStat(readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return null;
  }
}

function processName(pid) {
  // comm is cut at 15 characters ("WebKitNetworkPr"); argv[0] has the whole name.
  try {
    const argv0 = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0', 1)[0];
    if (argv0) return path.basename(argv0);
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '?';
  }
}

/** Every living process of the tree under `root` (root included): pid → { name, ticks }. */
export function treeTicks(root) {
  const stats = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = readStat(Number(entry));
    if (stat) stats.set(Number(entry), stat);
  }
  const children = new Map();
  for (const [pid, { ppid }] of stats) {
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(pid);
  }
  const tree = new Map();
  const queue = stats.has(root) ? [root] : [];
  while (queue.length) {
    const pid = queue.shift();
    if (tree.has(pid)) continue;
    const { utime, stime } = stats.get(pid);
    tree.set(pid, { name: processName(pid), ticks: utime + stime });
    queue.push(...(children.get(pid) ?? []));
  }
  return tree;
}

/**
 * CPU use between two readings of `treeTicks`, in percent of one core, in all and by process
 * name. A process that started in between counts with all its time; one that ended in between
 * is lost, and named in `ended`.
 */
export function cpuBetween(before, after, seconds, ticksPerSecond = CLOCK_TICKS) {
  const byName = {};
  let ticks = 0;
  for (const [pid, { name, ticks: now }] of after) {
    const used = now - (before.get(pid)?.ticks ?? 0);
    ticks += used;
    byName[name] = (byName[name] ?? 0) + used;
  }
  const percent = (t) => Math.round(((t / ticksPerSecond / seconds) * 100) * 100) / 100;
  return {
    percent: percent(ticks),
    byName: Object.fromEntries(Object.entries(byName).map(([name, t]) => [name, percent(t)])),
    ended: [...before.keys()].filter((pid) => !after.has(pid)).map((pid) => before.get(pid).name),
  };
}

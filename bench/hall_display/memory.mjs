// Memory of a whole process tree, read from /proc: proportional set size and private dirty
// pages, summed over the program and everything it started.

import { readFileSync } from 'node:fs';

/** Pss and Private_Dirty of one process in KiB, from its smaps_rollup; null once it is gone. */
export function parseRollup(text) {
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(text)?.[1] ?? 0);
  return { pssKiB: field('Pss'), dirtyKiB: field('Private_Dirty') };
}

function rollup(pid) {
  try {
    return parseRollup(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
  } catch {
    return null;
  }
}

/** Sums over the pids of a tree (from `treeTicks`): { pssMiB, dirtyMiB, byName } */
export function treeMemory(tree) {
  let pss = 0;
  let dirty = 0;
  const byName = {};
  for (const [pid, { name }] of tree) {
    const memory = rollup(pid);
    if (!memory) continue;
    pss += memory.pssKiB;
    dirty += memory.dirtyKiB;
    byName[name] = Math.round(((byName[name] ?? 0) + memory.pssKiB / 1024) * 10) / 10;
  }
  const mib = (kib) => Math.round((kib / 1024) * 10) / 10;
  return { pssMiB: mib(pss), dirtyMiB: mib(dirty), byName };
}

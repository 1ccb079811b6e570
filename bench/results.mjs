// Where the benchmarks keep their figures: bench/results/<name>-<day>.json. Paths go into a result
// as they stand in the checkout, so that a file says nothing of the machine it was measured on.
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

/** A path relative to the checkout, or the file's name alone for a file outside it. */
export function recordedPath(file, root = repoRoot) {
  const absolute = path.resolve(file);
  const relative = path.relative(root, absolute);
  const outside = relative === '' || relative === '..' || relative.startsWith(`..${path.sep}`) || path.isAbsolute(relative);
  return outside ? path.basename(absolute) : relative;
}

/** Writes the record as the day's result file of the named benchmark and says where it went. */
export function saveResult(name, record, date = new Date()) {
  const dir = path.join(repoRoot, 'bench', 'results');
  mkdirSync(dir, { recursive: true });
  const file = path.join(dir, `${name}-${date.toISOString().slice(0, 10)}.json`);
  writeFileSync(file, `${JSON.stringify(record, null, 2)}\n`);
  console.log(`saved ${path.relative(repoRoot, file)}`);
}

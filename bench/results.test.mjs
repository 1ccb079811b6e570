import path from 'node:path';
import { describe, expect, it } from 'vitest';

import { recordedPath } from './results.mjs';

describe('paths in result files', () => {
  const root = '/home/someone/quillet';
  it.each([
    ['/home/someone/quillet/out/quillet', 'out/quillet'],
    ['/home/someone/quillet/out/bundle/quillet_app_bundle/app_bundle.bin', 'out/bundle/quillet_app_bundle/app_bundle.bin'],
    ['/opt/builds/quillet', 'quillet'],
    ['/home/someone/quillet-old/out/quillet', 'quillet'],
    ['/home/someone/quillet/../elsewhere/floor', 'floor'],
    ['/home/someone/quillet', 'quillet'],
  ])('records %s as %s', (file, recorded) => {
    expect(recordedPath(file, root)).toBe(recorded);
  });

  it('takes a path given relative to the working folder', () => {
    expect(recordedPath('out/quillet', process.cwd())).toBe(path.join('out', 'quillet'));
  });
});

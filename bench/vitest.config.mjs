// Unit tests of the benchmarks' own logic: npx vitest run --config bench/vitest.config.mjs
// They import the UI's timer modules, so that the bench's idea of a round is checked against
// the program's.
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  root: fileURLToPath(new URL('..', import.meta.url)),
  resolve: { alias: { $lib: fileURLToPath(new URL('../ui/lib', import.meta.url)) } },
  test: {
    include: ['bench/**/*.test.mjs'],
    environment: 'node',
  },
});

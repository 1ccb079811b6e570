import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { before, describe, it } from 'node:test';

import { buildDir, inlineScripts, listFiles, sha256Base64, sharedApp, withOutput } from './harness.mjs';

const directiveOrder = [
  'default-src',
  'script-src',
  'style-src',
  'img-src',
  'font-src',
  'connect-src',
  'frame-src',
  'media-src',
  'worker-src',
  'manifest-src',
  'frame-ancestors',
];

/** Fetches a path of the app origin from inside the page. */
function fetchFromPage(app, requestPath) {
  return app.browser.executeAsync((url, done) => {
    fetch(url).then(
      async (response) =>
        done({
          status: response.status,
          type: response.headers.get('content-type'),
          policy: response.headers.get('content-security-policy'),
          body: await response.text(),
        }),
      (error) => done({ error: String(error) }),
    );
  }, requestPath);
}

function parsePolicy(header) {
  return header
    .split(';')
    .map((part) => part.trim())
    .filter(Boolean)
    .map((part) => {
      const [name, ...sources] = part.split(/\s+/);
      return { name, sources };
    });
}

const withoutNonces = (html) => html.replace(/nonce="[^"]*"/g, 'nonce=""').replace(/'nonce-[^']*'/g, "'nonce-'");

describe('entry page', () => {
  const shared = sharedApp();
  let environment;
  let app;
  before(() => ({ environment, app } = shared));
  const check = (name, body) =>
    it(name, () => body().catch((error) => Promise.reject(withOutput(error, app))));

  check('carries the content security policy with every script hash', async () => {
    const entry = await fetchFromPage(app, '/');
    assert.equal(entry.error, undefined);
    assert.equal(entry.status, 200);
    assert.match(entry.type ?? '', /^text\/html/);
    assert.ok(entry.policy, 'the response to "/" has no Content-Security-Policy header');

    const directives = parsePolicy(entry.policy);
    assert.deepEqual(
      directives.map((d) => d.name),
      directiveOrder,
    );
    const scriptSources = directives.find((d) => d.name === 'script-src').sources;
    assert.equal(scriptSources[0], "'self'");

    const bundleHashes = [];
    for (const file of await listFiles(buildDir)) {
      if (file.endsWith('.js')) bundleHashes.push(`'sha256-${sha256Base64(await readFile(file))}'`);
    }
    assert.ok(bundleHashes.length > 0, 'build/ holds no .js file');
    const indexHtml = await readFile(path.join(buildDir, 'index.html'), 'utf8');
    const pageHashes = inlineScripts(indexHtml).map((script) => `'sha256-${sha256Base64(script)}'`);
    // The redirect of native hosts, the theme script, the one that links the text faces' sheet in a
    // plain browser, the structured data and the start.
    assert.equal(pageHashes.length, 5, 'build/index.html should have five inline scripts');

    const listed = scriptSources.filter((source) => source.startsWith("'sha256-"));
    assert.deepEqual(listed.slice(-pageHashes.length), pageHashes, 'inline-script hashes, last and in page order');
    assert.deepEqual(new Set(listed), new Set([...bundleHashes, ...pageHashes]));

    // The served page is the built one, so its inline scripts are the ones hashed.
    assert.deepEqual(inlineScripts(entry.body), inlineScripts(indexHtml));

    assert.deepEqual(directives.find((d) => d.name === 'frame-ancestors').sources, ["'none'"]);
  });

  check('answers an unknown path with the fallback page', async () => {
    const fallback = await readFile(path.join(buildDir, '404.html'), 'utf8');
    const unknown = await fetchFromPage(app, '/no/such/deep/path');
    assert.equal(unknown.error, undefined);
    assert.equal(unknown.status, 200);
    assert.match(unknown.type ?? '', /^text\/html/);
    assert.ok(unknown.policy, 'the fallback page has no Content-Security-Policy header');
    assert.equal(withoutNonces(unknown.body), withoutNonces(fallback));
  });
});

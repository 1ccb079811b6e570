import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:https';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { Environment, delay, programPath, repoRoot, testProgramPath, withApp } from './harness.mjs';

// The test build's updater asks https://127.0.0.1:47125 and trusts only out/updater-test-ca.pem,
// a certificate authority made here for this run.
const updatePort = 47125;
const manifestPath = '/downloads/desktop-latest.json';
const archivePath = '/downloads/quillet_2026.10.0_linux-x86_64.tar.gz';
const keys = path.join(repoRoot, 'tests', 'fixtures', 'updater');
const sha = (data) => createHash('sha256').update(data).digest('hex');

function makeCertificates(dir) {
  const run = (...args) => execFileSync('openssl', args, { cwd: dir, stdio: 'pipe' });
  run('req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '2', '-subj', '/CN=Quillet test CA', '-keyout', 'ca.key', '-out', 'ca.pem');
  run('req', '-newkey', 'rsa:2048', '-nodes', '-subj', '/CN=127.0.0.1', '-keyout', 'server.key', '-out', 'server.csr');
  writeFileSync(path.join(dir, 'san.ext'), 'subjectAltName=IP:127.0.0.1\n');
  run('x509', '-req', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial', '-days', '2', '-extfile', 'san.ext', '-out', 'server.pem');
  return { ca: path.join(dir, 'ca.pem'), key: readFileSync(path.join(dir, 'server.key')), cert: readFileSync(path.join(dir, 'server.pem')) };
}

/** The update: a stand-in program that records that it started, and says which version it is. */
function makeRelease(dir) {
  const staging = path.join(dir, 'staging');
  mkdirSync(staging);
  writeFileSync(path.join(staging, 'quillet'), '#!/bin/sh\necho "2026.10.0 $*" > "$QUILLET_E2E_STARTED"\n', { mode: 0o755 });
  const archive = path.join(dir, 'update.tar.gz');
  execFileSync('tar', ['--format=ustar', '-czf', archive, '-C', staging, 'quillet']);
  const signatureBy = (key) => {
    const out = path.join(dir, `${key}.minisig`);
    execFileSync('minisign', ['-S', '-s', path.join(keys, `${key}.key`), '-m', archive, '-x', out, '-t', 'quillet 2026.10.0'], { stdio: 'pipe' });
    return readFileSync(out).toString('base64');
  };
  return { archive: readFileSync(archive), signatures: { good: signatureBy('test-key'), other: signatureBy('other-key') } };
}

class UpdateSite {
  requests = [];
  manifest = null;
  constructor(tls, archive) {
    this.archive = archive;
    this.server = createServer(tls, (request, response) => {
      this.requests.push(request.url);
      if (request.url === manifestPath && this.manifest) {
        response.writeHead(200, { 'content-type': 'application/json' }).end(JSON.stringify(this.manifest));
      } else if (request.url === archivePath) {
        response.writeHead(200, { 'content-type': 'application/gzip', 'content-length': this.archive.length }).end(this.archive);
      } else {
        response.writeHead(404).end();
      }
    });
  }
  offer(signature) {
    this.requests = [];
    this.manifest = {
      version: '2026.10.0',
      notes: 'Faster timer',
      pub_date: '2026-10-01T09:00:00Z',
      platforms: { 'linux-x86_64': { url: `https://127.0.0.1:${updatePort}${archivePath}`, signature } },
    };
  }
  start() {
    return new Promise((resolve, reject) => {
      this.server.once('error', reject);
      this.server.listen(updatePort, '127.0.0.1', resolve);
    });
  }
  stop() {
    this.server.closeAllConnections();
    return new Promise((resolve) => this.server.close(resolve));
  }
}

async function bannerText(app, ms) {
  const banner = await app.browser.$('[data-update-banner]');
  await banner.waitForDisplayed({ timeout: ms, timeoutMsg: 'no update banner' });
  return (await banner.$('p').getText()).trim();
}

describe('self-update of the test build', () => {
  let environment;
  let site;
  let dir;
  let release;
  const caPath = path.join(repoRoot, 'out', 'updater-test-ca.pem');

  before(async () => {
    dir = mkdtempSync(path.join(tmpdir(), 'quillet-update-'));
    const tls = makeCertificates(dir);
    copyFileSync(tls.ca, caPath);
    release = makeRelease(dir);
    site = new UpdateSite(tls, release.archive);
    await site.start();
    environment = await Environment.start();
  });
  after(async () => {
    await environment?.stop();
    await site?.stop();
    rmSync(caPath, { force: true });
    rmSync(dir, { recursive: true, force: true });
  });

  /** A copy of the test build that an update may replace. */
  function installedCopy(name) {
    const bin = path.join(dir, name);
    mkdirSync(bin);
    const program = path.join(bin, 'quillet-test');
    copyFileSync(testProgramPath, program);
    chmodSync(program, 0o755);
    return { bin, program, started: path.join(dir, `${name}.started`) };
  }

  it('offers 2026.10.0 after 5 s, installs it with 更新 and restarts as the new version', async () => {
    site.offer(release.signatures.good);
    const copy = installedCopy('good');
    await withApp(environment, null, async (app) => {
      // The page that counts is the one loaded again by skipping the onboarding: its 5 s start
      // after this instant, and somewhat before the reload is seen to have finished.
      const reloading = Date.now();
      await app.skipOnboarding();
      await delay(3500);
      assert.equal(await (await app.browser.$('[data-update-banner]')).isExisting(), false, 'the banner came early');
      assert.equal(await bannerText(app, 10_000), '新しいバージョン v2026.10.0 が利用できます');
      assert.ok(Date.now() - reloading >= 5000);
      // The program may quit for its restart before the driver answers the click: what follows
      // checks that the click took effect.
      await (await (await app.browser.$('[data-update-banner]')).$('button=更新')).click().catch(() => {});
      const exit = await app.waitForExit(30_000);
      assert.deepEqual(exit, { code: 0, signal: null });
      for (let i = 0; i < 100 && !existsSync(copy.started); i++) await delay(100);
      assert.equal(readFileSync(copy.started, 'utf8'), '2026.10.0 --automation\n');
      assert.equal(sha(readFileSync(copy.program)), sha(execFileSync('tar', ['-xzOf', '-', 'quillet'], { input: release.archive })));
      assert.deepEqual(readdirSync(copy.bin), ['quillet-test']);
      assert.deepEqual(site.requests, [manifestPath, archivePath]);
    }, { program: copy.program, env: { QUILLET_E2E_STARTED: copy.started } });
  });

  it('refuses an update signed with another key: the banner closes and the old program keeps running', async () => {
    site.offer(release.signatures.other);
    const copy = installedCopy('other');
    const before = sha(readFileSync(copy.program));
    await withApp(environment, null, async (app) => {
      await app.skipOnboarding();
      assert.equal(await bannerText(app, 15_000), '新しいバージョン v2026.10.0 が利用できます');
      await (await (await app.browser.$('[data-update-banner]')).$('button=更新')).click();
      // Asked in the page: the banner may close between a driver's lookup of it and its use.
      await app.browser.waitUntil(async () => app.browser.execute(() => document.querySelector('[data-update-banner]') === null), {
        timeout: 30_000,
        interval: 100,
        timeoutMsg: 'the banner stayed',
      });
      assert.ok(app.running());
      assert.equal(await app.browser.execute(() => document.title.length > 0), true);
      assert.equal(sha(readFileSync(copy.program)), before);
      assert.deepEqual(readdirSync(copy.bin), ['quillet-test']);
      assert.equal(existsSync(copy.started), false);
      assert.deepEqual(site.requests, [manifestPath, archivePath]);
    }, { program: copy.program, env: { QUILLET_E2E_STARTED: copy.started } });
  });

  it('the packaged build shows no banner and asks nothing', async () => {
    site.offer(release.signatures.good);
    await withApp(environment, null, async (app) => {
      await app.skipOnboarding();
      await delay(6500);
      assert.equal(await (await app.browser.$('[data-update-banner]')).isExisting(), false);
      await app.browser.url('quillet://localhost/app?page=settings');
      await app.waitForPage('quillet://localhost/app?page=settings');
      await (await app.browser.$('button=アップデートを確認')).click();
      const line = await app.browser.$('p=自動更新はまだ利用できません');
      await line.waitForDisplayed({ timeout: 5_000 });
      // Even asked directly, its updater refuses.
      const answer = await app.browser.executeAsync((done) => {
        window.__QUILLET__.invoke('plugin:updater|check', {}).then(
          (value) => done(['resolved', value]),
          (error) => done(['rejected', String(error?.message ?? error)]),
        );
      });
      assert.deepEqual(answer, ['rejected', 'self-update is not available in this build']);
      assert.deepEqual(site.requests, []);
    }, { program: programPath });
  });
});

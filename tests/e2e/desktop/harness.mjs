// Desktop end-to-end harness: drives the real out/quillet under Xvfb, on a private
// D-Bus session bus with a notification-daemon mock, through WebKitWebDriver in
// attach mode. Every process it starts is killed when the test process ends,
// whether the tests pass, fail or throw.
//
// Each test file starts one Environment (display, bus, mock, driver); each test
// gets a Profile (its own XDG directories) and an App (the program, attached).
// QUILLET_E2E_PROGRAM points the tests at another build of the program.

import assert from 'node:assert/strict';
import { spawn, execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, readFileSync } from 'node:fs';
import { chmod, mkdir, mkdtemp, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { after, before } from 'node:test';
import { remote } from 'webdriverio';

import { treeTicks } from '../../../bench/alert_lateness/process_cpu.mjs';

const execFileP = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));

export const repoRoot = path.resolve(here, '../../..');
export const programPath = process.env.QUILLET_E2E_PROGRAM ?? path.join(repoRoot, 'out', 'quillet');
// The same program built with the test settings: product web site on 127.0.0.1:47123,
// card-database frames from 127.0.0.1:47124.
export const testProgramPath = path.join(repoRoot, 'out', 'quillet-test');
export const testSiteOrigin = 'http://127.0.0.1:47123';
export const testFrameOrigin = 'http://127.0.0.1:47124';
export const buildDir = path.join(repoRoot, 'build');
export const appOrigin = 'quillet://localhost';
export const screen = { width: 1920, height: 1080 };

const settings = JSON.parse(await readFile(path.join(repoRoot, 'config', 'settings.json'), 'utf8'));
export const identifier = settings.identifier;
export const windowTitle = 'クイレット';

const python = '/usr/bin/python3';
const busTool = path.join(here, 'bus_tool.py');
const x11Tool = path.join(here, 'x11_tool.py');

// ---------------------------------------------------------------------------
// Child processes

const live = new Set();

function killEverything() {
  for (const child of live) {
    try {
      child.kill('SIGKILL');
    } catch {
      // already gone
    }
  }
}

process.once('exit', killEverything);
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.once(signal, () => {
    killEverything();
    process.exit(128 + os.constants.signals[signal]);
  });
}

/** Spawns a child that the harness kills at the latest when this process exits. */
function start(command, args, options = {}) {
  const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'], ...options });
  live.add(child);
  child.output = '';
  const keep = (chunk) => {
    child.output += chunk.toString();
    if (child.output.length > 64 * 1024) child.output = child.output.slice(-48 * 1024);
  };
  child.stdout?.on('data', keep);
  child.stderr?.on('data', keep);
  child.exited = new Promise((resolve) => {
    child.once('error', (error) => {
      live.delete(child);
      resolve({ code: null, signal: null, error });
    });
    child.once('exit', (code, signal) => {
      live.delete(child);
      resolve({ code, signal });
    });
  });
  child.running = () => child.exitCode === null && child.signalCode === null && live.has(child);
  return child;
}

function describeExit({ code, signal, error }) {
  if (error) return `failed to start: ${error.message}`;
  return signal ? `killed by ${signal}` : `exited with status ${code}`;
}

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Resolves with the promise's value, or rejects when `ms` pass or the child exits first. */
async function raceChild(child, promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${ms} ms`)), ms);
  });
  const death = child.exited.then((exit) => {
    throw new Error(`${what}: ${path.basename(child.spawnfile)} ${describeExit(exit)}\n${child.output}`);
  });
  // The losers of the race settle later; nobody waits for them any more.
  death.catch(() => {});
  Promise.resolve(promise).catch(() => {});
  try {
    return await Promise.race([promise, timeout, death]);
  } finally {
    clearTimeout(timer);
  }
}

/**
 * Waits for a child to exit; after `ms` it runs `inspect` (if given) on the
 * hung child, kills it with SIGKILL and reports that.
 */
async function waitExit(child, ms, inspect) {
  let timer;
  const late = new Promise((resolve) => {
    timer = setTimeout(() => resolve(null), ms);
  });
  const exit = await Promise.race([child.exited, late]);
  clearTimeout(timer);
  if (exit) return exit;
  const report = inspect ? await inspect().catch((error) => String(error)) : undefined;
  child.kill('SIGKILL');
  return { ...(await child.exited), hung: true, ...(report ? { report } : {}) };
}

/** Every thread's stack of a running process, when gdb is installed; for failure reports. */
async function backtrace(pid) {
  if (!existsSync('/usr/bin/gdb')) return '(no gdb for a backtrace)';
  const { stdout } = await execFileP('/usr/bin/gdb', ['-p', String(pid), '-batch', '-nx', '-ex', 'thread apply all bt 25'], {
    timeout: 60_000,
    maxBuffer: 16 * 1024 * 1024,
  }).catch((error) => ({ stdout: `${error.stdout ?? ''}${error.message}` }));
  return stdout
    .split('\n')
    .filter((line) => /^(Thread|#)/.test(line))
    .join('\n');
}

async function stopChild(child, ms = 3000) {
  if (!child || !child.running()) return child ? child.exited : undefined;
  child.kill('SIGTERM');
  return waitExit(child, ms);
}

function firstLine(stream, child, ms, what) {
  return raceChild(
    child,
    new Promise((resolve) => {
      let text = '';
      stream.on('data', (chunk) => {
        text += chunk.toString();
        const end = text.indexOf('\n');
        if (end >= 0) resolve(text.slice(0, end).trim());
      });
    }),
    ms,
    what,
  );
}

export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function canConnect(port) {
  return new Promise((resolve) => {
    const socket = net.connect({ host: '127.0.0.1', port });
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });
}

/** Polls until `check()` holds; fails once `child` has exited or `ms` have passed. */
async function pollWhile(child, ms, check) {
  const deadline = Date.now() + ms;
  while (child.running() && Date.now() < deadline) {
    if (await check()) return;
    await delay(50);
  }
  throw new Error(child.running() ? `gave up after ${ms} ms` : `${path.basename(child.spawnfile)} ended`);
}

const untilListening = (child, port, ms) => pollWhile(child, ms, () => canConnect(port));

// ---------------------------------------------------------------------------
// The shared environment: display, bus, notification mock, driver

// A session bus that starts no services by itself, so nothing outlives the run.
const busConfig = (socketDir) => `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=${socketDir}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;

/** Variables every program of the run gets; XDG directories come from the profile. */
function baseEnvironment() {
  const env = { ...process.env };
  for (const name of Object.keys(env)) {
    if (name.startsWith('XDG_') || name.startsWith('WEBKIT_') || name.startsWith('GTK_')) delete env[name];
  }
  delete env.WAYLAND_DISPLAY;
  delete env.DBUS_SESSION_BUS_ADDRESS;
  delete env.DBUS_SYSTEM_BUS_ADDRESS;
  delete env.SESSION_MANAGER;
  return env;
}

export class Environment {
  /** Starts Xvfb, a session bus, the notification mock and WebKitWebDriver. */
  static async start() {
    const environment = new Environment();
    try {
      await environment.#start();
    } catch (error) {
      await environment.stop();
      throw error;
    }
    return environment;
  }

  root;
  display;
  busAddress;
  driverPort;
  #xvfb;
  #bus;
  #mock;
  #driver;
  #windowManager;

  async #start() {
    this.root = await mkdtemp(path.join(os.tmpdir(), 'quillet-e2e-'));
    this.runtimeDir = path.join(this.root, 'runtime');
    await mkdir(this.runtimeDir, { mode: 0o700 });

    this.#xvfb = start(
      'Xvfb',
      ['-displayfd', '3', '-screen', '0', `${screen.width}x${screen.height}x24`, '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] },
    );
    this.display = `:${await firstLine(this.#xvfb.stdio[3], this.#xvfb, 10_000, 'Xvfb')}`;

    const busDir = path.join(this.root, 'bus');
    await mkdir(busDir, { mode: 0o700 });
    const busConfigFile = path.join(this.root, 'bus.conf');
    await writeFile(busConfigFile, busConfig(busDir));
    this.#bus = start('dbus-daemon', [
      `--config-file=${busConfigFile}`,
      '--nofork',
      '--nopidfile',
      '--print-address=1',
    ]);
    this.busAddress = await firstLine(this.#bus.stdout, this.#bus, 10_000, 'dbus-daemon');

    this.#mock = start(python, ['-m', 'dbusmock', '--template', 'notification_daemon'], {
      env: this.environment(),
    });
    await raceChild(
      this.#mock,
      this.#busTool(['wait-name', 'org.freedesktop.Notifications', '10']),
      12_000,
      'notification mock',
    );

    await this.#startDriver();
  }

  async #startDriver() {
    this.driverPort = await freePort();
    this.#driver = start('/usr/bin/WebKitWebDriver', [`--port=${this.driverPort}`], {
      env: this.environment(),
    });
    await raceChild(this.#driver, untilListening(this.#driver, this.driverPort, 10_000), 10_000, 'WebKitWebDriver');
  }

  /** A driver whose session request went unanswered may be stuck: replace it. */
  async restartDriver() {
    await stopChild(this.#driver);
    await this.#startDriver();
    this.driverNeedsRestart = false;
  }

  /** Set when a session ended with its program rather than by being deleted. */
  driverNeedsRestart = false;

  get driverOutput() {
    return this.#driver?.output ?? '';
  }

  /** Variables for a program of this run; pass a profile for its own XDG directories. */
  environment(profile) {
    const env = {
      ...baseEnvironment(),
      DISPLAY: this.display,
      DBUS_SESSION_BUS_ADDRESS: this.busAddress,
      XDG_RUNTIME_DIR: this.runtimeDir,
      NO_AT_BRIDGE: '1',
      WEBKIT_DISABLE_DMABUF_RENDERER: '1',
      GSETTINGS_BACKEND: 'memory',
      LANG: 'C.UTF-8',
    };
    if (profile) {
      env.HOME = profile.root;
      env.XDG_DATA_HOME = profile.dataHome;
      env.XDG_CONFIG_HOME = profile.configHome;
      env.XDG_CACHE_HOME = profile.cacheHome;
    }
    return env;
  }

  /**
   * Starts a mock of the time-date service on the test's bus, synchronised or not, and returns
   * the variables that make a program take that bus for its system bus, where it looks for the
   * service. Ended with the environment.
   */
  async startTimeService(synchronized) {
    const mock = start(
      python,
      ['-m', 'dbusmock', '--session', '--template', 'timedated', '--parameters', JSON.stringify({ NTP: synchronized })],
      { env: this.environment() },
    );
    this.#extraMocks.push(mock);
    await raceChild(mock, this.#busTool(['wait-name', 'org.freedesktop.timedate1', '10']), 12_000, 'time-date mock');
    return { DBUS_SYSTEM_BUS_ADDRESS: this.busAddress };
  }

  #extraMocks = [];

  async #busTool(args) {
    const { stdout } = await execFileP(python, [busTool, ...args], {
      env: this.environment(),
      timeout: 15_000,
    });
    return stdout;
  }

  /** Calls the notification mock has received: [{ time, method, args }]. */
  async notificationCalls() {
    return JSON.parse(await this.#busTool(['calls']));
  }

  /** Notify calls only, as { appName, replacesId, icon, summary, body, actions, hints, timeout }. */
  async notifications() {
    return (await this.notificationCalls())
      .filter((call) => call.method === 'Notify')
      .map(({ args: [appName, replacesId, icon, summary, body, actions, hints, timeout] }) => ({
        appName,
        replacesId,
        icon,
        summary,
        body,
        actions,
        hints,
        timeout,
      }));
  }

  async clearNotifications() {
    await this.#busTool(['clear']);
  }

  /** Every mapped window of the display, with its title and absolute geometry. */
  async windows() {
    // xwininfo fails when a window goes away while it walks the tree (a window closing as the
    // test looks): a fresh walk then sees the tree without it.
    for (let attempt = 1; ; attempt++) {
      try {
        const { stdout } = await execFileP('xwininfo', ['-root', '-tree'], {
          env: this.environment(),
          timeout: 10_000,
        });
        return parseWindowTree(stdout);
      } catch (error) {
        if (attempt >= 5 || !/Bad (Window|Drawable)|Can't query window tree/.test(String(error.stderr ?? error.message))) throw error;
        await delay(50);
      }
    }
  }

  async isViewable(windowId) {
    const { stdout } = await execFileP('xwininfo', ['-id', windowId], { env: this.environment(), timeout: 10_000 });
    return /Map State:\s+IsViewable/.test(stdout);
  }

  /** The process that owns a window, from its _NET_WM_PID (0 if it has none). */
  async windowPid(windowId) {
    const { stdout } = await execFileP('xprop', ['-id', windowId, '_NET_WM_PID'], { env: this.environment(), timeout: 10_000 });
    return Number(/= (\d+)/.exec(stdout)?.[1] ?? 0);
  }

  /** The window the window manager has made active (its _NET_ACTIVE_WINDOW), or null. */
  async activeWindow() {
    const { stdout } = await execFileP('xprop', ['-root', '_NET_ACTIVE_WINDOW'], { env: this.environment(), timeout: 10_000 });
    const id = /window id # (0x[0-9a-f]+)/.exec(stdout)?.[1];
    return id && Number(id) !== 0 ? id : null;
  }

  /** Starts a window manager (only for what cannot work without one, such as maximizing). */
  async startWindowManager() {
    if (this.#windowManager?.running()) return;
    const configHome = path.join(this.root, 'wm-config');
    await mkdir(configHome, { recursive: true });
    const env = { ...this.environment(), XDG_CONFIG_HOME: configHome, XDG_CACHE_HOME: configHome, HOME: configHome };
    this.#windowManager = start('openbox', ['--sm-disable'], { env });
    // Ready once it has announced itself on the root window.
    const announced = async () => {
      const { stdout } = await execFileP('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { env, timeout: 5_000 }).catch(
        () => ({ stdout: '' }),
      );
      return /window id # 0x/.test(stdout);
    };
    await raceChild(this.#windowManager, pollWhile(this.#windowManager, 10_000, announced), 10_000, 'openbox');
  }

  async stopWindowManager() {
    await stopChild(this.#windowManager);
    this.#windowManager = undefined;
  }

  async #x11Tool(args) {
    const { stdout } = await execFileP(python, [x11Tool, ...args], { env: this.environment(), timeout: 10_000 });
    return stdout;
  }

  /** Sends WM_DELETE_WINDOW to a window, as a window manager does for its close button. */
  async requestClose(windowId) {
    await this.#x11Tool(['close', windowId]);
  }

  /** Asks the window manager to take a window out of the maximized state. */
  async requestUnmaximize(windowId) {
    await this.#x11Tool(['unmaximize', windowId]);
  }

  /** Asks the window manager to minimize (iconify) a window. */
  async requestMinimize(windowId) {
    await this.#x11Tool(['minimize', windowId]);
  }

  /** Focuses a window and types one key through the X server (a keysym name: F11, Escape). */
  async typeKey(windowId, keysym) {
    await this.#x11Tool(['key', windowId, keysym]);
  }

  /** Double-clicks the primary button in the middle of a window through the X server. */
  async doubleClick(windowId) {
    await this.#x11Tool(['dblclick', windowId]);
  }

  /** Clicks the primary button at (x, y) of a window's area through the X server. */
  async click(windowId, x, y) {
    await this.#x11Tool(['click', windowId, String(Math.round(x)), String(Math.round(y))]);
  }

  /** The window's _NET_WM_STATE atoms, e.g. _NET_WM_STATE_MAXIMIZED_VERT. */
  async windowStates(windowId) {
    return (await this.#x11Tool(['state', windowId])).split('\n').filter(Boolean);
  }

  async stop() {
    await stopChild(this.#windowManager);
    await stopChild(this.#driver);
    await stopChild(this.#mock);
    for (const mock of this.#extraMocks.splice(0)) await stopChild(mock);
    await stopChild(this.#bus);
    await stopChild(this.#xvfb);
    if (this.root) await rm(this.root, { recursive: true, force: true });
  }
}

/** Asserts that a window (from `windows()`) sits in the middle of the screen, give or take a few pixels. */
export function assertCentred(window, tolerance = 4) {
  const x = (screen.width - window.width) / 2;
  const y = (screen.height - window.height) / 2;
  assert.ok(
    Math.abs(window.x - x) <= tolerance && Math.abs(window.y - y) <= tolerance,
    `window at ${window.x},${window.y} is not centred (expected about ${x},${y})`,
  );
}

/**
 * Parses `xwininfo -root -tree` lines such as
 *   0x1000003 "クイレット": ("quillet" "Quillet")  1280x800+320+140  +320+140
 * into { id, title, width, height, x, y } with x, y absolute on the screen.
 */
export function parseWindowTree(text) {
  const windows = [];
  const line = /^\s*(0x[0-9a-f]+) (?:"((?:[^"\\]|\\.)*)"|\(has no name\)):?.*?\s(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+?(-?\d+)\+?(-?\d+)\s*$/;
  for (const row of text.split('\n')) {
    const match = line.exec(row);
    if (!match) continue;
    windows.push({
      id: match[1],
      title: match[2] ?? null,
      width: Number(match[3]),
      height: Number(match[4]),
      x: Number(match[5]),
      y: Number(match[6]),
    });
  }
  return windows;
}

// ---------------------------------------------------------------------------
// Per-test profile: XDG directories and the recording URL handler

const recordedSchemes = ['http', 'https', 'mailto', 'tel'];
const recorderId = 'quillet-test-recorder.desktop';

export class Profile {
  /** Creates fresh XDG directories under the environment's root. */
  static async create(environment) {
    const root = await mkdtemp(path.join(environment.root, 'profile-'));
    const profile = new Profile(root);
    await profile.#write();
    return profile;
  }

  constructor(root) {
    this.root = root;
    this.dataHome = path.join(root, 'data');
    this.configHome = path.join(root, 'config');
    this.cacheHome = path.join(root, 'cache');
    this.openedLog = path.join(root, 'opened.log');
    this.dataDir = path.join(this.dataHome, identifier);
    this.windowStateFile = path.join(this.dataDir, '.window-state.json');
  }

  async #write() {
    const applications = path.join(this.dataHome, 'applications');
    await mkdir(applications, { recursive: true });
    await mkdir(this.configHome, { recursive: true });
    await mkdir(this.cacheHome, { recursive: true });

    const recorder = path.join(this.root, 'record-open.sh');
    await writeFile(recorder, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${this.openedLog}'\n`);
    await chmod(recorder, 0o755);
    const mimeTypes = recordedSchemes.map((scheme) => `x-scheme-handler/${scheme}`);
    await writeFile(
      path.join(applications, recorderId),
      [
        '[Desktop Entry]',
        'Type=Application',
        'Name=Opened URL recorder',
        `Exec=${recorder} %u`,
        'NoDisplay=true',
        `MimeType=${mimeTypes.join(';')};`,
        '',
      ].join('\n'),
    );
    await writeFile(
      path.join(this.configHome, 'mimeapps.list'),
      ['[Default Applications]', ...mimeTypes.map((type) => `${type}=${recorderId}`), ''].join('\n'),
    );
  }

  /** URLs that the default handler was asked to open, in order. */
  async openedUrls() {
    const text = await readFile(this.openedLog, 'utf8').catch((error) => {
      if (error.code === 'ENOENT') return '';
      throw error;
    });
    return text.split('\n').filter(Boolean);
  }

  async forgetOpenedUrls() {
    await rm(this.openedLog, { force: true });
  }

  async readWindowState() {
    return JSON.parse(await readFile(this.windowStateFile, 'utf8'));
  }

  async writeWindowState(contents) {
    await mkdir(this.dataDir, { recursive: true });
    const raw = typeof contents === 'string' || Buffer.isBuffer(contents) ? contents : JSON.stringify(contents);
    await writeFile(this.windowStateFile, raw);
  }
}

// ---------------------------------------------------------------------------
// The program under test

/** Whether a process still exists and is not just waiting to be reaped. */
function isAlive(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) !== 'Z';
  } catch {
    return false;
  }
}

const sessionTimeoutMs = 20_000;

export class App {
  /**
   * Starts out/quillet (or `options.program`) in the profile, with `options.env` added to
   * its environment, and attaches a WebDriver session to it.
   */
  static async launch(environment, profile, options = {}) {
    const app = new App(environment, profile, options);
    await app.#spawn();
    return app;
  }

  /** @type {import('webdriverio').Browser | undefined} */
  browser;
  child;

  constructor(environment, profile, { program = programPath, env = {} } = {}) {
    this.environment = environment;
    this.profile = profile;
    this.program = program;
    this.extraEnv = env;
  }

  async #spawn() {
    if (!existsSync(this.program)) throw new Error(`${this.program} is missing: build the program first`);
    if (this.environment.driverNeedsRestart) await this.environment.restartDriver();
    const inspectorPort = await freePort();
    const targetAddress = `127.0.0.1:${inspectorPort}`;
    this.child = start(this.program, ['--automation'], {
      env: {
        ...this.environment.environment(this.profile),
        ...this.extraEnv,
        WEBKIT_INSPECTOR_SERVER: targetAddress,
      },
    });
    try {
      await raceChild(
        this.child,
        untilListening(this.child, inspectorPort, sessionTimeoutMs),
        sessionTimeoutMs,
        'inspector server',
      );
      // POST /session never answers if the program does not take part in automation.
      this.browser = await raceChild(
        this.child,
        remote({
          hostname: '127.0.0.1',
          port: this.environment.driverPort,
          logLevel: 'silent',
          connectionRetryTimeout: sessionTimeoutMs,
          connectionRetryCount: 0,
          capabilities: {
            'webkitgtk:browserOptions': { targetAddress },
            'wdio:enforceWebDriverClassic': true,
          },
        }),
        sessionTimeoutMs,
        'WebDriver session',
      );
    } catch (error) {
      this.browser = undefined;
      await stopChild(this.child);
      await this.environment.restartDriver();
      throw error;
    }
  }

  get output() {
    return this.child?.output ?? '';
  }

  get pid() {
    return this.child.pid;
  }

  running() {
    return this.child?.running() ?? false;
  }

  /** Resolves with { code, signal } when the program exits (kills it after `ms`). */
  async waitForExit(ms = 10_000) {
    const exit = await waitExit(this.child, ms, () => this.#hangReport());
    if (this.browser) this.environment.driverNeedsRestart = true;
    this.browser = undefined;
    return exit;
  }

  async #endSession() {
    const browser = this.browser;
    this.browser = undefined;
    if (!browser) return;
    const deleted =
      this.running() &&
      (await Promise.race([
        browser.deleteSession().then(
          () => true,
          () => false,
        ),
        delay(5_000).then(() => false),
      ]));
    if (!deleted) this.environment.driverNeedsRestart = true;
  }

  /** Ends the session and the program with SIGTERM; resolves with its exit. */
  async terminate() {
    await this.#endSession();
    if (!this.running()) return this.child.exited;
    this.child.kill('SIGTERM');
    return waitExit(this.child, 10_000, () => this.#hangReport());
  }

  async #hangReport() {
    const windows = (await this.environment.windows()).filter((w) => w.title);
    return `windows: ${JSON.stringify(windows)}\n${await backtrace(this.child.pid)}`;
  }

  /** Quits (SIGTERM) and starts again in the same profile; resolves with the first run's exit. */
  async restart() {
    const exit = await this.terminate();
    await this.#spawn();
    return exit;
  }

  /** Kills the program outright (SIGKILL, no chance to save) and starts it again in the same profile. */
  async crashAndRestart() {
    this.browser = undefined;
    this.environment.driverNeedsRestart = true;
    if (this.running()) {
      this.child.kill('SIGKILL');
      await waitExit(this.child, 10_000, () => this.#hangReport());
    }
    await this.#spawn();
  }

  /** The program and every process it started (WebKit's processes and their sandbox): pid → { name }. */
  processTree() {
    return this.running() ? treeTicks(this.child.pid) : new Map();
  }

  /**
   * Kills the program and everything it started at one instant, as a power cut or an
   * out-of-memory kill would: the whole tree is stopped first, so no process can write
   * anything after another one is gone, then killed with SIGKILL. Resolves once all are gone.
   */
  async killTree() {
    this.browser = undefined;
    this.environment.driverNeedsRestart = true;
    const pids = [...this.processTree().keys()];
    const signal = (pid, name) => {
      try {
        process.kill(pid, name);
      } catch {
        // already gone
      }
    };
    for (const pid of pids) signal(pid, 'SIGSTOP');
    for (const pid of pids) signal(pid, 'SIGKILL');
    await waitExit(this.child, 10_000);
    const deadline = Date.now() + 10_000;
    while (pids.some(isAlive) && Date.now() < deadline) await delay(50);
    const left = pids.filter(isAlive);
    if (left.length) throw new Error(`processes ${left.join(', ')} outlived SIGKILL`);
  }

  /** Kills the whole tree (see `killTree`) and starts the program again in the same profile. */
  async crashTreeAndRestart() {
    await this.killTree();
    await this.#spawn();
  }

  /** Waits until the page has reached `url` and finished loading. */
  async waitForPage(url = `${appOrigin}/app`, ms = 15_000) {
    await this.browser.waitUntil(
      async () =>
        (await this.browser.getUrl()) === url &&
        // Loaded, the UI mounted (the window opens straight at the app's address, so the address
        // alone says nothing about the UI having started: the router's announcer appears once
        // the whole first page is mounted), the frame built (on a first start it follows the
        // onboarding's first paint), and the page shown, not the placeholder of one whose code is
        // still loading.
        (await this.browser.execute(
          () =>
            document.readyState === 'complete' &&
            document.getElementById('svelte-announcer') !== null &&
            document.querySelector('main') !== null &&
            document.querySelector('[data-page-loading]') === null,
        )),
      { timeout: ms, interval: 100, timeoutMsg: `page did not reach ${url}` },
    );
  }

  /** Marks the first-run introduction as done and reloads, so that it covers nothing. */
  async skipOnboarding() {
    // The first document must have finished loading before it is reloaded, and the wait after
    // the reload must see the new document: a mark left on the old one tells them apart.
    await this.waitForPage();
    await this.browser.execute(() => {
      localStorage.setItem('quillet-onboarding-completed', '1');
      window.__quilletBeforeReload = true;
    });
    await this.browser.refresh();
    await this.browser.waitUntil(async () => (await this.browser.execute(() => window.__quilletBeforeReload !== true)), {
      timeout: 15_000,
      interval: 100,
      timeoutMsg: 'the page was not reloaded',
    });
    await this.waitForPage();
  }

  /** The program's mapped top-level window as the X server has it. */
  async nativeWindow({ title = windowTitle, ms = 10_000 } = {}) {
    const deadline = Date.now() + ms;
    let seen = [];
    while (Date.now() < deadline) {
      seen = await this.environment.windows();
      for (const candidate of seen.filter((w) => w.title === title)) {
        if (await this.environment.isViewable(candidate.id)) return candidate;
      }
      await delay(100);
    }
    throw new Error(`no window titled ${title}; windows: ${JSON.stringify(seen.filter((w) => w.title))}`);
  }

  /** Ends everything this app started; for after-hooks, never throws. */
  async dispose() {
    await this.#endSession().catch(() => {});
    await stopChild(this.child).catch(() => {});
  }
}

/**
 * Starts the program in a profile without automation, as from the menu; `env` is added to its
 * environment. Resolves with the child, which the harness ends with the test process at the latest;
 * `waitForExit()` waits for it (killing it after `ms`) and resolves with { code, signal, output }.
 */
export function startProgram(environment, profile, { program = programPath, env = {} } = {}) {
  const child = start(program, [], { env: { ...environment.environment(profile), ...env } });
  child.waitForExit = async (ms = 10_000) => ({ ...(await waitExit(child, ms)), output: child.output });
  child.stop = () => stopChild(child, 10_000);
  return child;
}

/** Calls a native command from the current page; resolves with ['ok', value] or ['error', message]. */
export function invokeFromPage(app, command, args = {}) {
  return app.browser.executeAsync(
    (command, args, done) => {
      window.__QUILLET__.invoke(command, args).then(
        (value) => done(['ok', value]),
        (error) => done(['error', error.message]),
      );
    },
    command,
    args,
  );
}

/**
 * Runs `body` with the program started in a fresh profile (prepared by `setup`, if
 * given) and ends it afterwards. A failure carries the program's own output.
 */
/** Gives the profile a download folder, set the way a desktop session sets it. */
export async function downloadFolderIn(profile) {
  const folder = path.join(profile.root, 'ダウンロード');
  await writeFile(path.join(profile.configHome, 'user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/ダウンロード"\n');
  profile.downloads = folder;
}

export async function withApp(environment, setup, body, options = {}) {
  const profile = await Profile.create(environment);
  if (setup) await setup(profile);
  const app = await App.launch(environment, profile, options);
  try {
    await body(app);
  } catch (error) {
    throw withOutput(error, app);
  } finally {
    await app.dispose();
  }
}

/** Appends the program's (and the driver's) recent output to an error's message. */
export function withOutput(error, app) {
  if (error instanceof Error) {
    const tail = (text) => text.trim().split('\n').slice(-40).join('\n');
    error.message += `\n--- program output ---\n${tail(app.output)}\n--- driver output ---\n${tail(app.environment.driverOutput)}`;
  }
  return error;
}

// ---------------------------------------------------------------------------
// Build output

export async function listFiles(dir) {
  const out = [];
  for (const entry of await readdir(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) out.push(...(await listFiles(full)));
    else if (entry.isFile()) out.push(full);
  }
  return out;
}

export const sha256Base64 = (data) => createHash('sha256').update(data).digest('base64');

/** Texts of the inline script elements of an HTML page, in document order. */
export function inlineScripts(html) {
  const scripts = [];
  const element = /<script\b([^>]*)>([\s\S]*?)<\/script\s*>/gi;
  for (const [, attributes, body] of html.matchAll(element)) {
    if (!/\bsrc\s*=/i.test(attributes)) scripts.push(body);
  }
  return scripts;
}

export { delay };

/**
 * For a test file whose tests share one program: starts the environment and the program
 * (in a fresh profile, on its page) before them and ends both after them.
 */
export function sharedApp({ skipOnboarding = false } = {}) {
  const shared = { environment: undefined, app: undefined };
  before(async () => {
    shared.environment = await Environment.start();
    shared.app = await App.launch(shared.environment, await Profile.create(shared.environment));
    await shared.app.waitForPage();
    if (skipOnboarding) await shared.app.skipOnboarding();
  });
  after(async () => {
    await shared.app?.dispose();
    await shared.environment?.stop();
  });
  return shared;
}

/** Puts a frame showing `url` with the id `id` into the app's page and waits for it to load. */
export function addFrame(app, url, id) {
  return app.browser.executeAsync(
    (src, frameId, done) => {
      const frame = document.createElement('iframe');
      frame.id = frameId;
      frame.src = src;
      frame.onload = () => done();
      document.body.append(frame);
    },
    url,
    id,
  );
}

// The program as a user starts it: no automation switch, no inspector server, no WebDriver
// session; only the environment's display and bus and the profile's own XDG directories.

import { spawn } from 'node:child_process';

import { windowTitle } from '../../tests/e2e/desktop/harness.mjs';
import { treeTicks } from './process_cpu.mjs';

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const live = new Set();
process.once('exit', () => {
  for (const child of live) for (const pid of [...treeTicks(child.pid).keys()].reverse()) kill(pid, 'SIGKILL');
});

function kill(pid, signal) {
  try {
    process.kill(pid, signal);
  } catch {
    // already gone
  }
}

export class PlainProgram {
  /**
   * Starts `program` (with `args`) in `profile`; resolves once its window titled `title` is
   * mapped, with { windowId }.
   */
  static async start(environment, profile, program, { args = [], title = windowTitle } = {}) {
    const started = new PlainProgram(environment, profile, program, args, title);
    await started.#spawn();
    return started;
  }

  output = '';
  windowId;
  /** Date.now() when the window was first seen mapped. */
  mappedAt;

  constructor(environment, profile, program, args = [], title = windowTitle) {
    this.environment = environment;
    this.profile = profile;
    this.program = program;
    this.args = args;
    this.title = title;
  }

  get pid() {
    return this.child.pid;
  }

  running() {
    return this.child.exitCode === null && this.child.signalCode === null;
  }

  async #spawn() {
    this.child = spawn(this.program, this.args, {
      env: this.environment.environment(this.profile),
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    live.add(this.child);
    const keep = (chunk) => {
      this.output = (this.output + chunk).slice(-32 * 1024);
    };
    this.child.stdout.on('data', keep);
    this.child.stderr.on('data', keep);
    this.exited = new Promise((resolve) => this.child.once('exit', (code, signal) => resolve({ code, signal })));
    this.exited.then(() => live.delete(this.child));

    const deadline = Date.now() + 20_000;
    while (Date.now() < deadline && this.running()) {
      // Windows come and go while the program starts; a query that meets one going fails.
      const found = await this.#mappedWindow().catch(() => null);
      if (found) {
        this.windowId = found;
        this.mappedAt = Date.now();
        return;
      }
      await delay(50);
    }
    await this.stop();
    throw new Error(`${this.program} showed no window titled ${this.title}\n${this.output.trim()}`);
  }

  async #mappedWindow() {
    for (const window of (await this.environment.windows()).filter((w) => w.title === this.title)) {
      if (await this.environment.isViewable(window.id)) return window.id;
    }
    return null;
  }

  /** SIGTERM, as a session ending; whatever of its tree is left after 10 s is killed. */
  async stop() {
    const tree = [...treeTicks(this.child.pid).keys()];
    if (this.running()) {
      this.child.kill('SIGTERM');
      await Promise.race([this.exited, delay(10_000)]);
    }
    for (const pid of tree.reverse()) kill(pid, 'SIGKILL');
    await this.exited;
  }
}

// Runs notify_monitor.py on the environment's bus and keeps every Notify call it reports.

import { spawn } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const monitorScript = path.resolve(here, '..', 'notify_monitor.py');

export class NotifyArrivals {
  static async start(environment) {
    const arrivals = new NotifyArrivals();
    await arrivals.#start(environment);
    return arrivals;
  }

  /** { t_ms, sender, app_name, summary, body, hints }, in arrival order. */
  all = [];
  #child;
  #errors = '';

  async #start(environment) {
    this.#child = spawn('/usr/bin/python3', [monitorScript], {
      env: environment.environment(),
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    this.#child.stderr.on('data', (chunk) => {
      this.#errors = (this.#errors + chunk).slice(-8 * 1024);
    });
    const exited = new Promise((resolve) => this.#child.once('exit', resolve));
    process.once('exit', () => this.#child.kill('SIGKILL'));
    let ready;
    const isReady = new Promise((resolve) => (ready = resolve));
    let buffer = '';
    this.#child.stdout.on('data', (chunk) => {
      buffer += chunk;
      let end;
      while ((end = buffer.indexOf('\n')) >= 0) {
        const line = buffer.slice(0, end);
        buffer = buffer.slice(end + 1);
        const message = JSON.parse(line);
        if (message.ready) ready();
        else this.all.push(message);
      }
    });
    const timeout = new Promise((resolve) => setTimeout(resolve, 10_000).unref());
    const outcome = await Promise.race([isReady.then(() => 'ready'), exited.then(() => 'exited'), timeout]);
    if (outcome !== 'ready') {
      this.#child.kill('SIGKILL');
      throw new Error(`the notification monitor did not start: ${this.#errors.trim()}`);
    }
  }

  /** Calls received at or after `fromMs` (Date.now() scale), and before `toMs` if given. */
  between(fromMs, toMs = Infinity) {
    return this.all.filter((n) => n.t_ms >= fromMs && n.t_ms < toMs);
  }

  async stop() {
    if (this.#child.exitCode !== null) return;
    const exited = new Promise((resolve) => this.#child.once('exit', resolve));
    this.#child.stdin.end();
    await Promise.race([exited, new Promise((resolve) => setTimeout(resolve, 3_000))]);
    this.#child.kill('SIGKILL');
  }
}

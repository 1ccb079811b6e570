// The three window states the alerts are measured in, put in place and checked through
// window_tool.py on the environment's display.

import { spawn, execFile } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const execFileP = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));
const python = '/usr/bin/python3';
export const windowTool = path.resolve(here, '..', 'window_tool.py');

export const STATES = ['visible', 'covered', 'minimised'];

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function windowState(environment, windowId) {
  const { stdout } = await execFileP(python, [windowTool, 'state', windowId], {
    env: environment.environment(),
    timeout: 10_000,
  });
  return JSON.parse(stdout);
}

/** Whether an observed window state (from `windowState`) is the named state. */
export function isInState(name, observed) {
  switch (name) {
    case 'visible':
      return observed.mapped && observed.wm_state === 'normal' && observed.covered_by === null;
    case 'covered':
      return observed.mapped && observed.covered_by !== null;
    case 'minimised':
      return !observed.mapped && observed.wm_state === 'iconic';
    default:
      throw new Error(`unknown window state ${name}`);
  }
}

async function untilInState(environment, windowId, name, ms) {
  const deadline = Date.now() + ms;
  let observed;
  do {
    observed = await windowState(environment, windowId);
    if (isInState(name, observed)) return observed;
    await delay(50);
  } while (Date.now() < deadline);
  throw new Error(`window ${windowId} did not become ${name} within ${ms} ms: ${JSON.stringify(observed)}`);
}

/** Maps a screen-sized window over everything; resolves with a function that removes it. */
async function cover(environment) {
  const child = spawn(python, [windowTool, 'cover'], {
    env: environment.environment(),
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  let errors = '';
  child.stderr.on('data', (chunk) => (errors += chunk));
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const ready = await Promise.race([
    new Promise((resolve) => {
      let text = '';
      child.stdout.on('data', (chunk) => {
        text += chunk;
        if (text.includes('\n')) resolve(true);
      });
    }),
    exited.then(() => false),
    delay(10_000).then(() => false),
  ]);
  if (!ready) {
    child.kill('SIGKILL');
    throw new Error(`the covering window did not appear: ${errors.trim()}`);
  }
  return async () => {
    child.stdin.end();
    await Promise.race([exited, delay(5_000).then(() => child.kill('SIGKILL'))]);
  };
}

/**
 * Puts the program's window `windowId` into the state `name` and waits until the X server shows
 * it so. Resolves with { observed, undo }, where undo() brings the window back to view.
 */
export async function enterState(environment, windowId, name) {
  let undo = async () => {};
  if (name === 'covered') {
    undo = await cover(environment);
  } else if (name === 'minimised') {
    await execFileP(python, [windowTool, 'iconify', windowId], { env: environment.environment(), timeout: 10_000 });
    undo = async () => {
      await execFileP(python, [windowTool, 'restore', windowId], { env: environment.environment(), timeout: 10_000 });
      await untilInState(environment, windowId, 'visible', 5_000);
    };
  }
  try {
    return { observed: await untilInState(environment, windowId, name, 5_000), undo };
  } catch (error) {
    await undo().catch(() => {});
    throw error;
  }
}

"""Reads marks from the performance timeline of the real program's page, through WebKitWebDriver
attached to a program started with `--automation` and an inspector server on 127.0.0.1.

Standard library only. The driver and the inspector listen on the loopback address alone.
"""

from __future__ import annotations

import json
import socket
import subprocess
import time
import urllib.error
import urllib.request
from dataclasses import dataclass

DRIVER = "/usr/bin/WebKitWebDriver"
LOOPBACK = "127.0.0.1"

# The absolute instant (milliseconds since the epoch) of each named mark of the page, or null.
_MARKS_SCRIPT = """
const names = arguments[0];
const origin = performance.timeOrigin;
const out = {};
for (const name of names) {
  const mark = performance.getEntriesByName(name, 'mark')[0];
  out[name] = mark ? origin + mark.startTime : null;
}
return out;
"""


def free_port() -> int:
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind((LOOPBACK, 0))
        return probe.getsockname()[1]


def _listening(port: int) -> bool:
    try:
        with socket.create_connection((LOOPBACK, port), timeout=0.2):
            return True
    except OSError:
        return False


def wait_listening(port: int, timeout_s: float) -> bool:
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        if _listening(port):
            return True
        time.sleep(0.05)
    return False


@dataclass
class Driver:
    """One WebKitWebDriver process, started with the environment of the programs it attaches to."""

    process: subprocess.Popen
    port: int

    @classmethod
    def start(cls, env: dict[str, str]) -> "Driver":
        port = free_port()
        process = subprocess.Popen([DRIVER, f"--port={port}", f"--host={LOOPBACK}"], env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        if not wait_listening(port, 10.0):
            process.kill()
            process.wait()
            raise RuntimeError("WebKitWebDriver did not start listening")
        return cls(process, port)

    def stop(self) -> None:
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def _call(self, method: str, path: str, body: dict | None, timeout_s: float) -> dict:
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(f"http://{LOOPBACK}:{self.port}{path}", data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout_s) as response:
                return json.loads(response.read() or b"{}")
        except urllib.error.HTTPError as error:
            raise RuntimeError(f"WebDriver {method} {path}: {error.code} {error.read()[:300]!r}") from error

    def mark_instants(self, inspector_port: int, names: list[str], timeout_s: float = 20.0) -> dict[str, float | None]:
        """Attaches to the program whose inspector listens on `inspector_port`, reads the marks
        and ends the session."""
        capabilities = {"webkitgtk:browserOptions": {"targetAddress": f"{LOOPBACK}:{inspector_port}"}}
        session = self._call("POST", "/session", {"capabilities": {"alwaysMatch": capabilities}}, timeout_s)
        session_id = session["value"]["sessionId"]
        try:
            result = self._call("POST", f"/session/{session_id}/execute/sync",
                                {"script": _MARKS_SCRIPT, "args": [names]}, timeout_s)
            return result["value"]
        finally:
            try:
                self._call("DELETE", f"/session/{session_id}", None, 5.0)
            except (OSError, RuntimeError):
                pass

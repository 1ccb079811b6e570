#!/usr/bin/env python3
"""Start-up time and memory of Quillet against a bare WebKitGTK floor program.

Each run starts one program under a private Xvfb and session bus, measures the time from exec
until the window shows its page's first content (text or shapes on the page, not a bare
background), waits for things to settle, reads the memory of the whole process tree (PSS, PSS as
if the tree ran alone, private dirty; PSS also by kind of mapping), reads when the page says it
became usable (its "quillet:usable" mark) and kills the tree. Quillet runs twice per round: as a
first start (fresh XDG directories) and as a returning user (a copy of a profile whose first run
is done and whose round is running). Runs alternate between the floor and the two starts so that
drift in machine load touches all alike.

Uses only the Python standard library, libX11 (through ctypes) and WebKitWebDriver, so it runs
under any python3 on a machine that has the project's GTK dependencies.
"""

from __future__ import annotations

import argparse
import ctypes
import ctypes.util
import datetime as dt
import json
import os
import platform
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from array import array
from collections import Counter
from dataclasses import asdict, dataclass, field
from pathlib import Path

from page_timeline import Driver, free_port, wait_listening

REPO = Path(__file__).resolve().parent.parent
DEFAULT_FLOOR = REPO / "out" / "bench" / "floor"
DEFAULT_QUILLET = REPO / "out" / "quillet"
RESULTS_DIR = REPO / "bench" / "results"

# The compressed asset bundle beside the real program, under the name the build gives it.
BUNDLE_NAMES = ("bundle/quillet_app_bundle/app_bundle.bin",)

PAGE_BACKGROUND = 0xF7FAFA  # the light theme's page colour, which both programs paint
SCREEN = (1920, 1080)
POLL_INTERVAL_S = 0.002
MEMORY_AT_S = 10.0
STARTUP_RATIO = 1.15
PSS_RATIO = 1.25
EXECUTABLE_OVER_BUNDLE_MIB = 3.0
# Every third row of the window is scanned for content: thin enough to catch a line of text.
CONTENT_ROW_STEP = 3
PAINT_TIMEOUT_S = 30.0
MIN_WINDOW_SIDE = 200  # smaller mapped windows of the program are not its main window


# --- X access -----------------------------------------------------------------------------


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int),
        ("y", ctypes.c_int),
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("border_width", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("visual", ctypes.c_void_p),
        ("root", ctypes.c_ulong),
        ("class_", ctypes.c_int),
        ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int),
        ("backing_store", ctypes.c_int),
        ("backing_planes", ctypes.c_ulong),
        ("backing_pixel", ctypes.c_ulong),
        ("save_under", ctypes.c_int),
        ("colormap", ctypes.c_ulong),
        ("map_installed", ctypes.c_int),
        ("map_state", ctypes.c_int),
        ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long),
        ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int),
        ("screen", ctypes.c_void_p),
    ]


_IS_VIEWABLE = 2
_Z_PIXMAP = 2
_ALL_PLANES = ctypes.c_ulong(-1 & 0xFFFFFFFFFFFFFFFF)
_XA_CARDINAL = 6
_X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


class _XImage(ctypes.Structure):
    """The leading fields of Xlib's XImage, up to the ones a row scan needs."""
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
        ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
    ]


@dataclass(frozen=True)
class Rect:
    x: int
    y: int
    width: int
    height: int

    def sample_points(self) -> list[tuple[int, int]]:
        """The centre of the page area and four points around it, a quarter of the way out."""
        cx, cy = self.x + self.width // 2, self.y + self.height // 2
        dx, dy = self.width // 4, self.height // 4
        return [(cx, cy), (cx - dx, cy - dy), (cx + dx, cy - dy), (cx - dx, cy + dy), (cx + dx, cy + dy)]


class XDisplay:
    """The few Xlib calls the benchmark needs. X errors (a window that vanished between two
    requests) are recorded instead of ending the process, and the call reports failure."""

    def __init__(self, name: str):
        path = ctypes.util.find_library("X11") or "libX11.so.6"
        x = ctypes.CDLL(path)
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XQueryTree.restype = ctypes.c_int
        x.XQueryTree.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)), ctypes.POINTER(ctypes.c_uint),
        ]
        x.XGetWindowAttributes.restype = ctypes.c_int
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_XWindowAttributes)]
        x.XGetWindowProperty.restype = ctypes.c_int
        x.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
            ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p),
        ]
        x.XGetImage.restype = ctypes.c_void_p
        x.XGetImage.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
            ctypes.c_ulong, ctypes.c_int,
        ]
        x.XGetPixel.restype = ctypes.c_ulong
        x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        x.XDestroyImage.argtypes = [ctypes.c_void_p]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XSetErrorHandler.restype = ctypes.c_void_p
        x.XSetErrorHandler.argtypes = [_X_ERROR_HANDLER]
        self._x = x
        self._errors = 0
        self._handler = _X_ERROR_HANDLER(self._on_error)  # kept alive as long as the display
        x.XSetErrorHandler(self._handler)
        self._dpy = x.XOpenDisplay(name.encode())
        if not self._dpy:
            raise RuntimeError(f"cannot open X display {name}")
        self._root = x.XDefaultRootWindow(self._dpy)
        self._wm_pid = x.XInternAtom(self._dpy, b"_NET_WM_PID", 0)

    def _on_error(self, _dpy, _event) -> int:
        self._errors += 1
        return 0

    def close(self) -> None:
        if self._dpy:
            self._x.XCloseDisplay(self._dpy)
            self._dpy = None

    def _window_pid(self, window: int) -> int | None:
        actual_type = ctypes.c_ulong()
        actual_format = ctypes.c_int()
        items = ctypes.c_ulong()
        after = ctypes.c_ulong()
        data = ctypes.c_void_p()
        status = self._x.XGetWindowProperty(
            self._dpy, window, self._wm_pid, 0, 1, 0, _XA_CARDINAL, ctypes.byref(actual_type),
            ctypes.byref(actual_format), ctypes.byref(items), ctypes.byref(after), ctypes.byref(data),
        )
        try:
            if status != 0 or not data.value or items.value < 1 or actual_format.value != 32:
                return None
            # Format-32 properties come back as C longs.
            return int(ctypes.cast(data, ctypes.POINTER(ctypes.c_long))[0])
        finally:
            if data.value:
                self._x.XFree(data)

    def find_main_window(self, pid: int) -> Rect | None:
        """The largest viewable top-level window whose _NET_WM_PID is pid. Xvfb runs no window
        manager, so top-level windows are children of the root and their position is on screen."""
        root_ret = ctypes.c_ulong()
        parent_ret = ctypes.c_ulong()
        children = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_uint()
        if not self._x.XQueryTree(self._dpy, self._root, ctypes.byref(root_ret), ctypes.byref(parent_ret),
                                  ctypes.byref(children), ctypes.byref(count)):
            return None
        try:
            windows = [children[i] for i in range(count.value)]
        finally:
            if children:
                self._x.XFree(children)
        best: Rect | None = None
        for window in windows:
            attrs = _XWindowAttributes()
            if not self._x.XGetWindowAttributes(self._dpy, window, ctypes.byref(attrs)):
                continue
            if attrs.map_state != _IS_VIEWABLE or min(attrs.width, attrs.height) < MIN_WINDOW_SIDE:
                continue
            if self._window_pid(window) != pid:
                continue
            rect = Rect(attrs.x + attrs.border_width, attrs.y + attrs.border_width, attrs.width, attrs.height)
            if best is None or rect.width * rect.height > best.width * best.height:
                best = rect
        return best

    def has_content(self, rect: Rect, row_step: int = CONTENT_ROW_STEP) -> bool | None:
        """Whether the window shows content: some scanned row of its area holds more than one
        colour. A bare background, the toolkit's own or the page's, is one colour per row; text,
        a sidebar or a dial is not. None when the area cannot be read."""
        raw = self._x.XGetImage(self._dpy, self._root, rect.x, rect.y, rect.width, rect.height,
                                _ALL_PLANES, _Z_PIXMAP)
        if not raw:
            return None
        try:
            image = _XImage.from_address(raw)
            if image.bits_per_pixel != 32 or not image.data:
                return None
            row_bytes = image.width * 4
            pixels = ctypes.string_at(image.data, image.bytes_per_line * image.height)
            for y in range(0, image.height, row_step):
                row = pixels[y * image.bytes_per_line:y * image.bytes_per_line + row_bytes]
                # The fourth byte of each pixel is padding with no meaning on a 24-bit screen.
                colours = row[0::4], row[1::4], row[2::4]
                if any(channel.count(channel[:1]) != image.width for channel in colours):
                    return True
            return False
        finally:
            self._x.XDestroyImage(raw)

    def pixel(self, x: int, y: int) -> int | None:
        """The 0xRRGGBB value on screen at (x, y) (a 24-bit TrueColor screen)."""
        image = self._x.XGetImage(self._dpy, self._root, x, y, 1, 1, _ALL_PLANES, _Z_PIXMAP)
        if not image:
            return None
        try:
            return int(self._x.XGetPixel(image, 0, 0)) & 0xFFFFFF
        finally:
            self._x.XDestroyImage(image)


# --- process tree -------------------------------------------------------------------------


def _parent_map() -> dict[int, int]:
    parents: dict[int, int] = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = Path(f"/proc/{entry}/stat").read_text()
        except OSError:
            continue
        # The command name may hold spaces and parentheses; the fields after the last ')' do not.
        fields = stat[stat.rfind(")") + 2:].split()
        parents[int(entry)] = int(fields[1])
    return parents


def process_tree(root: int) -> list[int]:
    """root and every living descendant of it, root first."""
    children: dict[int, list[int]] = {}
    for pid, ppid in _parent_map().items():
        children.setdefault(ppid, []).append(pid)
    tree, queue = [], [root]
    while queue:
        pid = queue.pop(0)
        if pid in tree or not Path(f"/proc/{pid}").exists():
            continue
        tree.append(pid)
        queue.extend(children.get(pid, []))
    return tree


def _rollup_kib(pid: int) -> dict[str, int] | None:
    """Pss and Private_Dirty of one process, in KiB."""
    try:
        text = Path(f"/proc/{pid}/smaps_rollup").read_text()
    except OSError:
        return None
    values: dict[str, int] = {}
    for line in text.splitlines():
        key, _, rest = line.partition(":")
        if key in ("Pss", "Private_Dirty"):
            values[key] = int(rest.split()[0])
    if "Pss" not in values:
        return None
    return {"pss": values["Pss"], "dirty": values.get("Private_Dirty", 0)}


def _process_name(pid: int) -> str:
    # comm is cut at 15 characters ("WebKitNetworkPr"); argv[0] has the whole name.
    try:
        argv0 = Path(f"/proc/{pid}/cmdline").read_bytes().split(b"\0", 1)[0].decode(errors="replace")
        if argv0:
            return Path(argv0).name
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return "?"


_PAGE_SIZE = os.sysconf("SC_PAGE_SIZE")
_PFN_MASK = (1 << 55) - 1


def _read_smaps(pid: int) -> str | None:
    try:
        return Path(f"/proc/{pid}/smaps").read_text()
    except OSError:
        return None


# Processes smaller than this (the sandbox's helpers) are left out of the printed breakdown.
BY_KIND_SHOWN_FROM_MIB = 5.0

# What a mapping holds, by its path: where a program's memory goes beyond the floor's.
MEMORY_KINDS = ("libraries", "fonts", "heap and anonymous", "other files")
_FONT_SUFFIXES = (".ttf", ".otf", ".ttc", ".otc", ".woff", ".woff2", ".pcf", ".pcf.gz")


def mapping_kind(path: str) -> str:
    """The kind of one mapping, from the path column of /proc/<pid>/smaps ("" for anonymous)."""
    if not path.startswith("/") or path.startswith(("/memfd:", "/SYSV", "/dev/shm/", "/dev/zero")):
        return "heap and anonymous"  # [heap], [stack], [anon:…], memfd and shared memory segments
    name = path.removesuffix(" (deleted)")
    if name.lower().endswith(_FONT_SUFFIXES) or "/fonts/" in name:
        return "fonts"
    if ".so" in name.rsplit("/", 1)[-1] or os.access(name, os.X_OK):
        return "libraries"  # shared objects and executables: their code and data pages
    return "other files"


@dataclass
class Mapping:
    start: int
    end: int
    path: str  # "" for an anonymous mapping
    rss_kib: int = 0
    pss_kib: int = 0


def smaps_mappings(smaps: str) -> list[Mapping]:
    """The mappings listed in the text of /proc/<pid>/smaps, with their Rss and Pss."""
    mappings: list[Mapping] = []
    for line in smaps.splitlines():
        fields = line.split(None, 5)
        if not fields:
            continue
        if not fields[0].endswith(":"):  # a mapping's header line, "start-end perms offset dev inode path"
            low, high = fields[0].split("-")
            mappings.append(Mapping(int(low, 16), int(high, 16), fields[5].strip() if len(fields) > 5 else ""))
        elif mappings and fields[0] == "Rss:":
            mappings[-1].rss_kib = int(fields[1])
        elif mappings and fields[0] == "Pss:":
            mappings[-1].pss_kib = int(fields[1])
    return mappings


def pss_by_kind(mappings: list[Mapping]) -> dict[str, int]:
    """PSS in KiB per kind of mapping."""
    kinds = dict.fromkeys(MEMORY_KINDS, 0)
    for mapping in mappings:
        kinds[mapping_kind(mapping.path)] += mapping.pss_kib
    return kinds


def _resident_frames(pid: int, mappings: list[Mapping] | None) -> list[list[int]] | None:
    """The physical frame of every resident page the process maps, mapping by mapping (in the order
    of `mappings`), read from /proc/<pid>/pagemap. None when the frames are hidden (they are shown
    to root only)."""
    if mappings is None:
        return []
    frames: list[list[int]] = []
    try:
        with open(f"/proc/{pid}/pagemap", "rb") as pagemap:
            for mapping in mappings:
                if mapping.rss_kib <= 0:
                    frames.append([])
                    continue
                pagemap.seek(mapping.start // _PAGE_SIZE * 8)
                entries = array("Q")
                entries.frombytes(pagemap.read((mapping.end - mapping.start) // _PAGE_SIZE * 8))
                frames.append([e & _PFN_MASK for e in entries if e >> 63])  # bit 63: page present
    except OSError:
        return []
    if any(frames) and not any(frame for fs in frames for frame in fs):
        return None
    return frames


def mapping_label(path: str) -> str:
    """What a mapping is called in the by-mapping breakdown: its file, or the kind of anonymous memory."""
    if not path:
        return "[anonymous]"
    name = path.removesuffix(" (deleted)")
    return recorded_path(Path(name)) if name.startswith(str(REPO) + "/") else name


# Mappings that hold less than this, alone, in a run are left out of the by-mapping breakdown.
BY_MAPPING_KEPT_FROM_KIB = 64
# How many of the mappings that differ most from the floor's the report shows per process, and
# the least difference it shows.
BY_MAPPING_SHOWN = 8
BY_MAPPING_SHOWN_FROM_MIB = 0.1


@dataclass
class TreeMemory:
    pss_kib: int
    private_dirty_kib: int
    # PSS as if nothing outside the tree shared its pages: each resident page is divided among
    # the tree's own mappings of it only. None when page frames cannot be read.
    alone_kib: float | None
    kib_by_name: dict[str, float]  # alone (or PSS without it), summed over processes of one name
    pss_kib_by_name_and_kind: dict[str, dict[str, int]]
    # Alone, per process name and mapping (a file, or a kind of anonymous memory); empty when
    # page frames cannot be read.
    alone_kib_by_name_and_mapping: dict[str, dict[str, float]] = field(default_factory=dict)


def tree_memory(root: int) -> TreeMemory:
    pids = process_tree(root)
    rollups = {pid: _rollup_kib(pid) for pid in pids}
    texts = {pid: _read_smaps(pid) for pid in pids}
    smaps = {pid: None if text is None else smaps_mappings(text) for pid, text in texts.items()}
    frames = {pid: _resident_frames(pid, smaps[pid]) for pid in pids}
    names = {pid: _process_name(pid) for pid in pids}
    alone: dict[int, float] | None = None
    by_mapping: dict[str, dict[str, float]] = {}
    if all(f is not None for f in frames.values()):
        mappers = Counter(frame for per_mapping in frames.values() for fs in per_mapping or () for frame in fs)
        alone = {}
        for pid, per_mapping in frames.items():
            kib_by_label = by_mapping.setdefault(names[pid], {})
            alone[pid] = 0.0
            for mapping, fs in zip(smaps[pid] or [], per_mapping or []):
                kib = sum(1 / mappers[frame] for frame in fs) * _PAGE_SIZE / 1024
                alone[pid] += kib
                label = mapping_label(mapping.path)
                kib_by_label[label] = kib_by_label.get(label, 0.0) + kib
    memory = TreeMemory(0, 0, None if alone is None else sum(alone.values()), {}, {},
                        {name: {label: kib for label, kib in labels.items() if kib >= BY_MAPPING_KEPT_FROM_KIB}
                         for name, labels in by_mapping.items()})
    for pid in pids:
        rollup = rollups[pid]
        if rollup is None:
            continue
        memory.pss_kib += rollup["pss"]
        memory.private_dirty_kib += rollup["dirty"]
        name = names[pid]
        memory.kib_by_name[name] = memory.kib_by_name.get(name, 0) + (alone[pid] if alone else rollup["pss"])
        kinds = memory.pss_kib_by_name_and_kind.setdefault(name, dict.fromkeys(MEMORY_KINDS, 0))
        for kind, kib in pss_by_kind(smaps[pid] or []).items():
            kinds[kind] += kib
    return memory


def foreign_webkit_processes(own: set[int]) -> int:
    """Processes outside the measured tree that map the WebKit library (other programs' web
    views, other test runs). They share WebKit's pages, which lowers the measured tree's share of
    them, so PSS read while they run comes out smaller."""
    count = 0
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in own:
            continue
        try:
            with open(f"/proc/{entry}/maps", "rb") as maps:
                if any(b"libwebkit2gtk" in line or b"libjavascriptcoregtk" in line for line in maps):
                    count += 1
        except OSError:
            continue
    return count


def kill_tree(proc: subprocess.Popen, timeout_s: float = 10.0) -> None:
    """Kill the program and everything it started, and wait until all of it is gone."""
    pids = process_tree(proc.pid)
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    try:
        os.killpg(proc.pid, signal.SIGKILL)  # the program leads its own session
    except ProcessLookupError:
        pass
    proc.wait()
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        if not any(Path(f"/proc/{pid}").exists() and _state(pid) != "Z" for pid in pids):
            return
        time.sleep(0.02)
    print(f"warning: some processes of pid {proc.pid} are still alive after SIGKILL", file=sys.stderr)


def _state(pid: int) -> str:
    try:
        stat = Path(f"/proc/{pid}/stat").read_text()
        return stat[stat.rfind(")") + 2:].split()[0]
    except OSError:
        return "gone"


# --- the session: Xvfb and a private bus --------------------------------------------------


class Session:
    def __init__(self) -> None:
        self._xvfb: subprocess.Popen | None = None
        self._bus: subprocess.Popen | None = None
        self.display = ""
        self.bus_address = ""

    def __enter__(self) -> "Session":
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start(self) -> None:
        for tool in ("Xvfb", "dbus-daemon"):
            if shutil.which(tool) is None:
                raise RuntimeError(f"{tool} not found (Debian packages xvfb and dbus)")
        read_fd, write_fd = os.pipe()
        self._xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
             "-nolisten", "tcp", "-noreset", "-br"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True,
        )
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number.isdigit():
            raise RuntimeError("Xvfb did not report a display number")
        self.display = f":{number}"

        self._bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, start_new_session=True,
        )
        assert self._bus.stdout is not None
        self.bus_address = self._bus.stdout.readline().strip()
        if not self.bus_address:
            raise RuntimeError("dbus-daemon did not report its address")

    def __exit__(self, *_exc) -> None:
        for proc in (self._bus, self._xvfb):
            if proc is not None and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()


# --- one run ------------------------------------------------------------------------------


@dataclass
class Run:
    program: str
    ok: bool
    window_ms: float | None = None
    first_paint_ms: float | None = None
    # From exec to the page's own "usable" mark; None where the page is not read or has no mark.
    usable_mark_ms: float | None = None
    # Usable as seen: the later of the mark and the first content, so that it compares with the
    # floor's first content, seen the same way (a mark is placed just before its frame is painted).
    usable_ms: float | None = None
    pss_mib: float | None = None
    private_dirty_mib: float | None = None
    alone_mib: float | None = None
    processes: dict[str, float] = field(default_factory=dict)  # MiB per process name, alone if known
    # PSS in MiB per process name and kind of mapping (MEMORY_KINDS)
    processes_by_kind: dict[str, dict[str, float]] = field(default_factory=dict)
    # Alone, in MiB per process name and mapping (see TreeMemory)
    processes_by_mapping: dict[str, dict[str, float]] = field(default_factory=dict)
    foreign_webkit_processes: int | None = None
    error: str = ""


@dataclass(frozen=True)
class Scenario:
    """One kind of start: a program, and the profile each of its runs starts from (a copy of
    `profile`, or fresh XDG directories)."""
    label: str
    program: Path
    profile: Path | None = None
    # Started under automation with an inspector on the loopback address, so that the page's
    # timeline can be read once the memory has been.
    reads_timeline: bool = False


def _program_env(session: Session, home: Path) -> dict[str, str]:
    env = {k: v for k, v in os.environ.items()
           if k not in ("WAYLAND_DISPLAY", "GTK_THEME", "GDK_SCALE", "GDK_DPI_SCALE", "XAUTHORITY")}
    for name in ("data", "config", "cache"):
        path = home / name
        path.mkdir(exist_ok=True)
        env[f"XDG_{name.upper()}_HOME"] = str(path)
    runtime = home / "runtime"
    runtime.mkdir(mode=0o700)
    env.update(
        XDG_RUNTIME_DIR=str(runtime),
        DISPLAY=session.display,
        DBUS_SESSION_BUS_ADDRESS=session.bus_address,
        GDK_BACKEND="x11",
        WEBKIT_DISABLE_DMABUF_RENDERER="1",
        NO_AT_BRIDGE="1",
    )
    return env


def _log_tail(path: Path, lines: int = 8) -> str:
    try:
        text = path.read_text(errors="replace").strip().splitlines()
    except OSError:
        return ""
    return " | ".join(text[-lines:])


class NoContent(Exception):
    pass


def wait_for_content(proc: subprocess.Popen, start: float, xdpy: XDisplay, log_path: Path) -> tuple[float | None, float]:
    """Milliseconds from `start` until the program's main window is mapped and until it first shows
    content; raises NoContent when the program dies or shows none in time."""
    window: Rect | None = None
    window_ms = None
    seen: set[int] = set()
    while True:
        elapsed = time.perf_counter() - start
        if proc.poll() is not None:
            raise NoContent(f"exited with status {proc.returncode} before painting: {_log_tail(log_path)}")
        if elapsed > PAINT_TIMEOUT_S:
            colours = ", ".join(f"#{c:06x}" for c in sorted(seen)[:8]) or "none"
            what = "no window appeared" if window is None else f"colours seen: {colours}"
            raise NoContent(f"no page content within {PAINT_TIMEOUT_S:.0f} s ({what})")
        if window is None:
            window = xdpy.find_main_window(proc.pid)
            if window is not None:
                window_ms = elapsed * 1000
        if window is not None:
            content = xdpy.has_content(window)
            now = time.perf_counter()
            if content:
                return window_ms, (now - start) * 1000
            seen.update(p for p in (xdpy.pixel(x, y) for x, y in window.sample_points()) if p is not None)
        time.sleep(POLL_INTERVAL_S)


def measure(scenario: Scenario, session: Session, xdpy: XDisplay, driver: Driver | None) -> Run:
    label = scenario.label
    with tempfile.TemporaryDirectory(prefix=f"quillet-bench-{label}-") as tmp:
        home = Path(tmp)
        if scenario.profile is not None:
            shutil.copytree(scenario.profile, home, dirs_exist_ok=True, symlinks=True)
        env = _program_env(session, home)
        argv = [str(scenario.program)]
        inspector_port = None
        if scenario.reads_timeline:
            inspector_port = free_port()
            argv.append("--automation")
            env["WEBKIT_INSPECTOR_SERVER"] = f"127.0.0.1:{inspector_port}"
        log_path = home / "program.log"
        with open(log_path, "wb") as log:
            start_epoch_ms = time.time() * 1000
            start = time.perf_counter()
            proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                    stderr=subprocess.STDOUT, start_new_session=True)
        try:
            try:
                window_ms, first_paint_ms = wait_for_content(proc, start, xdpy, log_path)
            except NoContent as why:
                return Run(label, False, error=str(why))

            # Memory is read a fixed time after the start, the same for every program.
            time.sleep(max(0.0, MEMORY_AT_S - (time.perf_counter() - start)))
            if proc.poll() is not None:
                return Run(label, False, error=f"exited with status {proc.returncode} while settling")
            # Checked on both sides of the reading: a foreign process may come or go meanwhile.
            own = set(process_tree(proc.pid))
            foreign = foreign_webkit_processes(own)
            memory = tree_memory(proc.pid)
            foreign = max(foreign, foreign_webkit_processes(own))

            usable_mark_ms = None
            if driver is not None and inspector_port is not None:
                if not wait_listening(inspector_port, 5.0):
                    return Run(label, False, error="the program's inspector is not listening")
                try:
                    usable_at = driver.mark_instants(inspector_port, [USABLE_MARK])[USABLE_MARK]
                except (OSError, RuntimeError, KeyError, ValueError) as why:
                    return Run(label, False, error=f"cannot read the page's timeline: {why}")
                if usable_at is not None:
                    usable_mark_ms = usable_at - start_epoch_ms
            usable_ms = None if usable_mark_ms is None else max(usable_mark_ms, first_paint_ms)
            return Run(label, True, window_ms=window_ms, first_paint_ms=first_paint_ms,
                       usable_mark_ms=usable_mark_ms, usable_ms=usable_ms,
                       pss_mib=memory.pss_kib / 1024, private_dirty_mib=memory.private_dirty_kib / 1024,
                       alone_mib=None if memory.alone_kib is None else memory.alone_kib / 1024,
                       processes={k: v / 1024 for k, v in sorted(memory.kib_by_name.items())},
                       processes_by_kind={name: {kind: kib / 1024 for kind, kib in kinds.items()}
                                          for name, kinds in sorted(memory.pss_kib_by_name_and_kind.items())},
                       processes_by_mapping={name: {label: kib / 1024 for label, kib in sorted(labels.items())}
                                             for name, labels in sorted(memory.alone_kib_by_name_and_mapping.items())},
                       foreign_webkit_processes=foreign)
        finally:
            kill_tree(proc)


# --- the returning user's profile ---------------------------------------------------------

USABLE_MARK = "quillet:usable"
IDENTIFIER = json.loads((REPO / "config" / "settings.json").read_text())["identifier"]
JOURNAL_NAME = ".storage-journal"
ONBOARDING_KEY = "quillet-onboarding-completed"
TIMER_STATE_KEY = "quillet:timer-state"
TIMER_NAMES = ("メインタイマー", "残り10分まで", "残り5分まで", "残り3分まで")
# Long enough that no timer of the round ends, and no alert falls due, while the benchmark runs.
RETURNING_ROUND_SECONDS = 5400
RETURNING_ROUND_AGO_S = 60
# How long the seeding run stays open after its first content: the page store reaches the disk
# about half a second after a change.
SEEDING_SETTLE_S = 3.0


def returning_timer_record(now_ms: float) -> dict:
    """Round 3, running since a minute ago on a 90-minute limit, as the timer page saves it."""
    started = round(now_ms - RETURNING_ROUND_AGO_S * 1000)
    return {
        "running": True,
        "baseSeconds": RETURNING_ROUND_SECONDS,
        "round": 3,
        "timers": {name: {"startedAt": started, "pausedRemaining": None} for name in TIMER_NAMES},
        "notified": {},
        "roundStartedAt": started,
    }


def journal_lines(values: dict[str, str]) -> str:
    """The program's storage journal holding `values`: it plays them into the page's store at start."""
    return "".join(json.dumps({"key": key, "value": value}, ensure_ascii=False) + "\n" for key, value in values.items())


def make_returning_profile(program: Path, session: Session, xdpy: XDisplay, profile: Path) -> None:
    """A profile as a returning user leaves it: one run of the program that found the onboarding
    done and a round running in its journal, and quit after its page had stored them."""
    data_dir = profile / "data" / IDENTIFIER
    data_dir.mkdir(parents=True)
    (data_dir / JOURNAL_NAME).write_text(journal_lines({
        ONBOARDING_KEY: "1",
        TIMER_STATE_KEY: json.dumps(returning_timer_record(time.time() * 1000), ensure_ascii=False,
                                    separators=(",", ":")),
    }))
    env = _program_env(session, profile)
    log_path = profile / "program.log"
    with open(log_path, "wb") as log:
        start = time.perf_counter()
        proc = subprocess.Popen([str(program)], env=env, stdin=subprocess.DEVNULL, stdout=log,
                                stderr=subprocess.STDOUT, start_new_session=True)
    try:
        wait_for_content(proc, start, xdpy, log_path)
        time.sleep(SEEDING_SETTLE_S)
        proc.terminate()  # a user's quit: the program saves its window and ends its web processes
        proc.wait(timeout=10)
    except (NoContent, subprocess.TimeoutExpired) as why:
        raise RuntimeError(f"the returning user's profile could not be made: {why}") from why
    finally:
        kill_tree(proc)
    log_path.unlink()
    shutil.rmtree(profile / "runtime")


# --- report -------------------------------------------------------------------------------


def recorded_path(path: Path) -> str:
    """A path as a result file keeps it: relative to the checkout, or the file name alone for a
    file outside it, so that a result says nothing of the machine it was measured on."""
    path = path.resolve()
    return str(path.relative_to(REPO)) if path.is_relative_to(REPO) and path != REPO else path.name


def _file_size(path: Path) -> int | None:
    try:
        return path.stat().st_size
    except OSError:
        return None


def _median(values: list[float]) -> float | None:
    return statistics.median(values) if values else None


def _summary(runs: list[Run]) -> dict:
    good = [r for r in runs if r.ok]
    if not good:
        return {"runs": len(runs), "failed": len(runs)}
    paint = [r.first_paint_ms for r in good]
    usable = [r.usable_ms for r in good if r.usable_ms is not None]
    marks = [r.usable_mark_ms for r in good if r.usable_mark_ms is not None]
    # Other WebKit users on the machine lower PSS; when some runs had the machine to themselves,
    # PSS comes from those only. The alone and dirty figures do not depend on other processes.
    quiet = [r for r in good if not r.foreign_webkit_processes] or good
    pss = [r.pss_mib for r in quiet]
    alone = [r.alone_mib for r in good if r.alone_mib is not None]
    by_name_runs = good if alone else quiet
    names = sorted({n for r in by_name_runs for n in r.processes})
    return {
        "runs": len(runs),
        "failed": len(runs) - len(good),
        "first_paint_ms": {"median": statistics.median(paint), "min": min(paint), "max": max(paint)},
        "usable_ms": {"median": statistics.median(usable), "min": min(usable), "max": max(usable)} if usable else None,
        "usable_mark_ms_median": _median(marks),
        "runs_with_usable_mark": len(usable),
        "window_mapped_ms_median": _median([r.window_ms for r in good if r.window_ms is not None]),
        "pss_mib": {"median": statistics.median(pss), "min": min(pss), "max": max(pss)},
        "pss_runs": len(quiet),
        "runs_with_foreign_webkit_processes": sum(1 for r in good if r.foreign_webkit_processes),
        "alone_mib": {"median": statistics.median(alone), "min": min(alone), "max": max(alone)} if alone else None,
        "private_dirty_mib_median": _median([r.private_dirty_mib for r in good]),
        "mib_median_by_process": {n: statistics.median(r.processes.get(n, 0.0) for r in by_name_runs)
                                  for n in names},
        "pss_mib_median_by_process_and_kind": {
            n: {kind: statistics.median(r.processes_by_kind.get(n, {}).get(kind, 0.0) for r in quiet)
                for kind in MEMORY_KINDS}
            for n in sorted({n for r in quiet for n in r.processes_by_kind})},
        "alone_mib_median_by_process_and_mapping": _median_by_mapping(good),
    }


def _median_by_mapping(runs: list[Run]) -> dict[str, dict[str, float]]:
    """The median of each process's mappings over the runs that read them (a mapping a run lacks
    counts as 0 there)."""
    read = [r for r in runs if r.processes_by_mapping]
    medians: dict[str, dict[str, float]] = {}
    for name in sorted({n for r in read for n in r.processes_by_mapping}):
        labels = {label for r in read for label in r.processes_by_mapping.get(name, {})}
        medians[name] = dict(sorted(
            ((label, statistics.median(r.processes_by_mapping.get(name, {}).get(label, 0.0) for r in read))
             for label in labels), key=lambda item: -item[1]))
    return medians


def mapping_differences(program: dict[str, dict[str, float]], floor: dict[str, dict[str, float]],
                        names: dict[str, str], shown: int = BY_MAPPING_SHOWN) -> dict[str, list[tuple[str, float, float]]]:
    """Per process of the program, the mappings whose alone memory (MiB) exceeds the floor's most:
    (mapping, the floor's, the program's), largest difference first. `names` maps a process name of
    the program's to the floor's process of the same role (the program itself to the floor's)."""
    differences: dict[str, list[tuple[str, float, float]]] = {}
    for name, mappings in program.items():
        theirs = floor.get(names.get(name, name), {})
        rows = [(label, theirs.get(label, 0.0), mib) for label, mib in mappings.items()]
        rows.sort(key=lambda row: row[1] - row[2])
        differences[name] = [row for row in rows[:shown] if row[2] - row[1] >= BY_MAPPING_SHOWN_FROM_MIB]
    return differences


def find_bundle(quillet: Path) -> Path | None:
    for name in BUNDLE_NAMES:
        candidate = quillet.parent / name
        if candidate.is_file():
            return candidate
    return None


def _mib(size: int | None) -> str:
    return "absent" if size is None else f"{size / 1048576:.2f} MiB ({size} bytes)"


def print_report(programs: dict[str, Path], bundle: Path | None, summaries: dict[str, dict],
                 sizes: dict[str, int | None], load: dict[str, list[float]]) -> None:
    def number(value: float | None, width: int) -> str:
        return f"{'-' if value is None else f'{value:.0f}':>{width}}"

    def mib(value: float | None, width: int) -> str:
        return f"{'-' if value is None else f'{value:.1f}':>{width}}"

    print()
    print(f"{'':<10}{'':>6}{'first content, ms':>24}{'usable, ms':>16}{'window':>8}{'memory, MiB (median)':>26}")
    header = (f"{'program':<10}{'runs':>6}{'median':>8}{'min':>8}{'max':>8}{'median':>8}{'max':>8}{'ms':>8}"
              f"{'PSS':>8}{'alone':>9}{'dirty':>9}")
    print(header)
    print("-" * len(header))
    for label, s in summaries.items():
        if "first_paint_ms" not in s:
            print(f"{label:<10}{s['runs']:>6}   all runs failed")
            continue
        fp = s["first_paint_ms"]
        runs = f"{s['runs'] - s['failed']}/{s['runs']}" if s["failed"] else str(s["runs"])
        alone = s["alone_mib"]["median"] if s["alone_mib"] else None
        usable = s["usable_ms"] or {}
        print(f"{label:<10}{runs:>6}{number(fp['median'], 8)}{number(fp['min'], 8)}{number(fp['max'], 8)}"
              f"{number(usable.get('median'), 8)}{number(usable.get('max'), 8)}"
              f"{number(s['window_mapped_ms_median'], 8)}{mib(s['pss_mib']['median'], 8)}{mib(alone, 9)}"
              f"{mib(s['private_dirty_mib_median'], 9)}")
    for label, s in summaries.items():
        if s.get("usable_mark_ms_median") is not None:
            print(f"{label}: the page's {USABLE_MARK!r} mark at {s['usable_mark_ms_median']:.0f} ms (median); usable is "
                  "the later of it and the first content")
    print()
    for label, s in summaries.items():
        parts = s.get("mib_median_by_process")
        if parts:
            what = "alone" if s["alone_mib"] else "PSS"
            print(f"{label} by process ({what}, median MiB): "
                  + ", ".join(f"{name} {value:.1f}" for name, value in parts.items()))
    for label, s in summaries.items():
        for name, kinds in (s.get("pss_mib_median_by_process_and_kind") or {}).items():
            if sum(kinds.values()) >= BY_KIND_SHOWN_FROM_MIB:
                print(f"{label} {name} by kind (PSS, median MiB): "
                      + ", ".join(f"{kind} {value:.1f}" for kind, value in kinds.items()))
    floor_mappings = summaries.get("floor", {}).get("alone_mib_median_by_process_and_mapping") or {}
    same_role = {programs["quillet"].name: programs["floor"].name}
    for label, s in summaries.items():
        mappings = s.get("alone_mib_median_by_process_and_mapping")
        if label == "floor" or not mappings or not floor_mappings:
            continue
        for name, rows in mapping_differences(mappings, floor_mappings, same_role).items():
            if rows:
                print(f"{label} {name}, most over the floor (alone, median MiB, floor -> {label}): "
                      + ", ".join(f"{Path(mapping).name} {theirs:.1f} -> {ours:.1f}" for mapping, theirs, ours in rows))
    for label, s in summaries.items():
        affected = s.get("runs_with_foreign_webkit_processes")
        if not affected:
            continue
        measured = s["runs"] - s["failed"]
        print(f"note: {affected} of {measured} {label} runs found other processes using WebKit on the machine, "
              "which share its pages and lower PSS; "
              + (f"PSS is the median of the other {s['pss_runs']} runs" if affected < measured
                 else "PSS includes them all and reads low"))
    print()
    print(f"{programs['quillet']}: {_mib(sizes['quillet'])}")
    print(f"{programs['floor']}: {_mib(sizes['floor'])}")
    if bundle is not None:
        print(f"{bundle}: {_mib(sizes['bundle'])}")
    print(f"load average before {load['before'][0]:.2f}, after {load['after'][0]:.2f} "
          f"(1 min; {os.cpu_count()} CPUs)")


def _stripped_size(program: Path) -> int | None:
    """The size of the program as a package installs it: stripped of symbols and debug information."""
    strip = shutil.which("strip")
    if strip is None:
        return None
    with tempfile.TemporaryDirectory(prefix="quillet-bench-strip-") as tmp:
        out = Path(tmp) / program.name
        done = subprocess.run([strip, "--strip-all", "-o", str(out), str(program)], capture_output=True)
        return _file_size(out) if done.returncode == 0 else None


def _ratio_target(name: str, value: float | None, floor: float | None, limit: float, missing: str) -> dict:
    if value is None or floor is None:
        return {"name": name, "value": None, "limit": limit, "unit": "x", "holds": False, "missing": missing}
    ratio = value / floor
    return {"name": name, "value": round(ratio, 3), "limit": limit, "unit": "x", "holds": ratio <= limit}


def _median_of(summary: dict, key: str) -> float | None:
    figure = summary.get(key)
    return figure["median"] if figure else None


def _targets(summaries: dict[str, dict], sizes: dict[str, int | None]) -> list[dict]:
    """Each start-up target against the floor: the figure, the limit and whether it holds."""
    floor = summaries["floor"]
    floor_paint = _median_of(floor, "first_paint_ms")
    targets = []
    returning = summaries.get("returning")
    if returning is not None:
        # Usable only if every run's page said so: a median over the marked runs alone would hide
        # the starts that never got there.
        measured = returning["runs"] - returning["failed"]
        complete = returning.get("runs_with_usable_mark") == measured
        targets.append(_ratio_target(
            "returning user, exec to usable (the later of the page's mark and its first content), median, "
            "against the floor's first content",
            _median_of(returning, "usable_ms") if complete else None, floor_paint, STARTUP_RATIO,
            f"the page placed its {USABLE_MARK!r} mark in {returning.get('runs_with_usable_mark', 0)} "
            f"of {measured} runs"))
    first = summaries.get("first")
    if first is not None:
        targets.append(_ratio_target("first start, exec to the welcome screen, median, against the floor",
                                     _median_of(first, "first_paint_ms"), floor_paint, STARTUP_RATIO,
                                     "no run showed content"))
    # The tree's PSS as if it ran alone when it can be read: other WebKit users on the machine
    # share pages with either program and would lower its plain PSS by chance.
    quillets = [summaries[label] for label in ("first", "returning") if label in summaries]
    measure = "alone_mib" if floor.get("alone_mib") and all(q.get("alone_mib") for q in quillets) else "pss_mib"
    what = "PSS alone" if measure == "alone_mib" else "PSS"
    for label in ("first", "returning"):
        if label in summaries:
            targets.append(_ratio_target(f"{label}: {what} {MEMORY_AT_S:.0f} s after start, median, against the floor",
                                         _median_of(summaries[label], measure), _median_of(floor, measure),
                                         PSS_RATIO, "no memory reading"))
    installed, bundle = sizes.get("quillet_installed"), sizes.get("bundle")
    if installed is not None and bundle is not None:
        over = (installed - bundle) / 1048576
        targets.append({"name": "installed executable over its compressed bundle", "value": round(over, 2),
                        "limit": EXECUTABLE_OVER_BUNDLE_MIB, "unit": "MiB",
                        "holds": over <= EXECUTABLE_OVER_BUNDLE_MIB})
    return targets


def print_targets(targets: list[dict]) -> None:
    print()
    for t in targets:
        if t.get("missing"):
            print(f"target: {t['name']}: MISSED ({t['missing']})")
            continue
        verdict = "holds" if t["holds"] else "MISSED"
        print(f"target: {t['name']}: {t['value']}{t['unit']} (limit {t['limit']}{t['unit']}) {verdict}")


def _webkit_version() -> str | None:
    try:
        out = subprocess.run(["pkg-config", "--modversion", "webkit2gtk-4.1"], capture_output=True, text=True,
                             check=True)
        return out.stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return None


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("floor", nargs="?", type=Path, default=DEFAULT_FLOOR,
                        help=f"the floor program (default {DEFAULT_FLOOR.relative_to(REPO)})")
    parser.add_argument("quillet", nargs="?", type=Path, default=DEFAULT_QUILLET,
                        help=f"the real program (default {DEFAULT_QUILLET.relative_to(REPO)})")
    parser.add_argument("--runs", type=int, default=9, help="measured runs per kind of start (default 9)")
    parser.add_argument("--warmup", type=int, default=1,
                        help="unmeasured runs per kind of start first, to warm the file cache (default 1)")
    parser.add_argument("--starts", default="first,returning",
                        help="Quillet's kinds of start to measure beside the floor, from first and returning "
                             "(default both)")
    parser.add_argument("--no-timeline", action="store_true",
                        help="start Quillet without automation and leave its page's timeline unread (no usable "
                             "figure): shows what the reading's inspector costs")
    parser.add_argument("--bundle", type=Path,
                        help="the compressed asset bundle whose size to show (default: "
                             + " or ".join(BUNDLE_NAMES) + " beside the real program, if present)")
    parser.add_argument("--save", action="store_true",
                        help=f"write the results to {RESULTS_DIR.relative_to(REPO)}/startup_memory-<date>.json")
    args = parser.parse_args(argv)
    if args.runs < 1 or args.warmup < 0:
        parser.error("--runs must be at least 1 and --warmup at least 0")
    starts = [start for start in args.starts.split(",") if start]
    if not starts or any(start not in ("first", "returning") for start in starts):
        parser.error("--starts takes first, returning or both")

    programs = {"floor": args.floor.resolve(), "quillet": args.quillet.resolve()}
    for label, path in programs.items():
        if not os.access(path, os.X_OK) or not path.is_file():
            print(f"error: {label} program {path} is missing or not executable", file=sys.stderr)
            return 2

    # Turn SIGTERM into an exception so that the running program's tree and the session are cleaned up.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))

    load_before = list(os.getloadavg())
    reads_timeline = not args.no_timeline
    with Session() as session, tempfile.TemporaryDirectory(prefix="quillet-bench-returning-") as template:
        xdpy = XDisplay(session.display)
        driver_home = Path(template) / "driver"
        driver_home.mkdir()
        driver = Driver.start(_program_env(session, driver_home)) if reads_timeline else None
        try:
            scenarios = [Scenario("floor", programs["floor"])]
            if "first" in starts:
                scenarios.append(Scenario("first", programs["quillet"], reads_timeline=reads_timeline))
            if "returning" in starts:
                profile = Path(template) / "profile"
                make_returning_profile(programs["quillet"], session, xdpy, profile)
                scenarios.append(Scenario("returning", programs["quillet"], profile, reads_timeline))
            runs: dict[str, list[Run]] = {scenario.label: [] for scenario in scenarios}
            print(f"Xvfb {session.display}, {args.warmup} warm-up and {args.runs} measured runs of each of "
                  + ", ".join(runs), flush=True)
            for _ in range(args.warmup):
                for scenario in scenarios:
                    run = measure(scenario, session, xdpy, driver)
                    if not run.ok:
                        print(f"warm-up {scenario.label}: FAILED: {run.error}", file=sys.stderr)
            for i in range(args.runs):
                for scenario in scenarios:
                    label = scenario.label
                    run = measure(scenario, session, xdpy, driver)
                    runs[label].append(run)
                    if run.ok:
                        alone = "-" if run.alone_mib is None else f"{run.alone_mib:.1f}"
                        usable = "" if run.usable_ms is None else (
                            f"  usable {run.usable_ms:5.0f} ms (mark {run.usable_mark_ms:5.0f})")
                        print(f"run {i + 1:>2} {label:<9} window {run.window_ms:5.0f} ms  "
                              f"first content {run.first_paint_ms:5.0f} ms{usable}  PSS {run.pss_mib:5.1f}  "
                              f"alone {alone:>5}  dirty {run.private_dirty_mib:5.1f} MiB"
                              + ("  (shared)" if run.foreign_webkit_processes else ""), flush=True)
                    else:
                        print(f"run {i + 1:>2} {label:<9} FAILED: {run.error}", flush=True)
        finally:
            if driver is not None:
                driver.stop()
            xdpy.close()
    load_after = list(os.getloadavg())

    summaries = {label: _summary(r) for label, r in runs.items()}
    bundle = args.bundle or find_bundle(programs["quillet"])
    sizes = {
        "floor": _file_size(programs["floor"]),
        "quillet": _file_size(programs["quillet"]),
        "bundle": _file_size(bundle) if bundle is not None else None,
    }
    sizes["quillet_installed"] = _stripped_size(programs["quillet"])
    load = {"before": load_before, "after": load_after}
    print_report(programs, bundle, summaries, sizes, load)
    targets = _targets(summaries, sizes)
    print_targets(targets)

    if args.save:
        now = dt.datetime.now().astimezone()
        RESULTS_DIR.mkdir(parents=True, exist_ok=True)
        out = RESULTS_DIR / f"startup_memory-{now:%Y-%m-%d}.json"
        record = {
            "date": now.isoformat(timespec="seconds"),
            "machine": {
                "cpus": os.cpu_count(),
                "kernel": platform.release(),
                "webkit2gtk": _webkit_version(),
                "load_average_1_5_15_before": load_before,
                "load_average_1_5_15_after": load_after,
            },
            "settings": {
                "runs": args.runs,
                "warmup": args.warmup,
                "starts": starts,
                "timeline_read": reads_timeline,
                "screen": f"{SCREEN[0]}x{SCREEN[1]}x24",
                "page_background": f"#{PAGE_BACKGROUND:06x}",
                "memory_at_s": MEMORY_AT_S,
                "poll_interval_ms": POLL_INTERVAL_S * 1000,
            },
            "programs": {label: recorded_path(path) for label, path in programs.items()},
            "bundle": recorded_path(bundle) if bundle is not None else None,
            "sizes_bytes": sizes,
            "summary": summaries,
            "targets": targets,
            # Each run's by-mapping figures stay out: the summary keeps their medians.
            "runs": {label: [{k: v for k, v in asdict(r).items() if k != "processes_by_mapping"} for r in rs]
                     for label, rs in runs.items()},
        }
        out.write_text(json.dumps(record, indent=2, ensure_ascii=False) + "\n")
        print(f"saved {out.relative_to(REPO) if out.is_relative_to(REPO) else out}")

    failed = sum(s["failed"] for s in summaries.values())
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

"""Puts a top-level X window into the states the alert benchmark measures, and reports them.

  window_tool.py cover           maps a screen-sized window above everything and keeps it until
                                 stdin closes; prints {"cover": ID} once it is on top
  window_tool.py iconify WINDOW  asks the window manager to minimise WINDOW (ICCCM WM_CHANGE_STATE)
  window_tool.py restore WINDOW  asks the window manager to show and activate WINDOW again
  window_tool.py state WINDOW    prints WINDOW's state as JSON: mapped, WM_STATE, _NET_WM_STATE
                                 atoms, and the window that covers all of it, if any

WINDOW is the program's client window, decimal or 0x hex. Runs under /usr/bin/python3 (python3-xlib).
"""

import json
import os
import sys

from Xlib import X, Xatom, display
from Xlib.protocol import event

ICONIC_STATE = 3
WM_STATE_NAMES = {0: "withdrawn", 1: "normal", 3: "iconic"}


def _client_message(d, window, type_name, data):
    message = event.ClientMessage(window=window, client_type=d.intern_atom(type_name), data=(32, data))
    d.screen().root.send_event(message, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    d.sync()


def iconify(window_id):
    d = display.Display()
    _client_message(d, d.create_resource_object("window", window_id), "WM_CHANGE_STATE", [ICONIC_STATE, 0, 0, 0, 0])
    d.close()
    return 0


def restore(window_id):
    d = display.Display()
    # Source 2: a pager acting for the user, which window managers obey without focus-stealing checks.
    _client_message(d, d.create_resource_object("window", window_id), "_NET_ACTIVE_WINDOW", [2, X.CurrentTime, 0, 0, 0])
    d.close()
    return 0


def _top_level(d, window):
    """The child of the root that holds window (its window-manager frame, or itself)."""
    root = d.screen().root
    while True:
        parent = window.query_tree().parent
        if parent.id == root.id or parent.id == X.NONE:
            return window
        window = parent


def _rect(d, window):
    geometry = window.get_geometry()
    origin = window.translate_coords(d.screen().root, 0, 0)
    return (-origin.x, -origin.y, geometry.width, geometry.height)


def _contains(outer, inner):
    ox, oy, ow, oh = outer
    ix, iy, iw, ih = inner
    return ox <= ix and oy <= iy and ox + ow >= ix + iw and oy + oh >= iy + ih


def state(window_id):
    d = display.Display()
    window = d.create_resource_object("window", window_id)
    attributes = window.get_attributes()
    wm_state = window.get_full_property(d.intern_atom("WM_STATE"), X.AnyPropertyType)
    net_state = window.get_full_property(d.intern_atom("_NET_WM_STATE"), Xatom.ATOM)
    mapped = attributes.map_state == X.IsViewable
    covered_by = None
    if mapped:
        rect = _rect(d, window)
        top = _top_level(d, window)
        siblings = d.screen().root.query_tree().children  # bottom to top
        above = siblings[[s.id for s in siblings].index(top.id) + 1:]
        for sibling in above:
            if sibling.get_attributes().map_state == X.IsViewable and _contains(_rect(d, sibling), rect):
                covered_by = sibling.id
    print(json.dumps({
        "mapped": mapped,
        "wm_state": WM_STATE_NAMES.get(wm_state.value[0], str(wm_state.value[0])) if wm_state else None,
        "net_wm_state": [d.get_atom_name(a) for a in (net_state.value if net_state else [])],
        "covered_by": covered_by,
    }))
    d.close()
    return 0


def cover():
    d = display.Display()
    screen = d.screen()
    window = screen.root.create_window(
        0, 0, screen.width_in_pixels, screen.height_in_pixels, 0, screen.root_depth,
        X.InputOutput, X.CopyFromParent,
        background_pixel=screen.black_pixel,
        # Not managed by the window manager: it stays where it is put and never takes focus.
        override_redirect=True,
    )
    window.set_wm_name("quillet-bench-cover")
    window.map()
    window.configure(stack_mode=X.Above)
    d.sync()
    print(json.dumps({"cover": window.id}), flush=True)
    # Held until the bench closes stdin.
    while os.read(sys.stdin.fileno(), 4096):
        pass
    window.destroy()
    d.sync()
    d.close()
    return 0


def main(argv):
    if len(argv) == 2 and argv[1] == "cover":
        return cover()
    commands = {"iconify": iconify, "restore": restore, "state": state}
    if len(argv) == 3 and argv[1] in commands:
        return commands[argv[1]](int(argv[2], 0))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

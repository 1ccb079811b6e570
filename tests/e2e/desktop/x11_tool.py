"""What a user does to a top-level X window through the window manager.

  x11_tool.py close WINDOW_ID        WM_DELETE_WINDOW, as for the close button
  x11_tool.py unmaximize WINDOW_ID   asks the window manager to restore the window
  x11_tool.py minimize WINDOW_ID     asks the window manager to iconify the window
  x11_tool.py state WINDOW_ID        prints the window's _NET_WM_STATE atoms
  x11_tool.py key WINDOW_ID KEYSYM   focuses the window and types one key (e.g. F11, Escape)
  x11_tool.py dblclick WINDOW_ID     double-clicks the primary button in the window's middle
  x11_tool.py click WINDOW_ID X Y    clicks the primary button at (X, Y) of the window's area

WINDOW_ID is decimal or 0x hex.
"""

import sys

import time

from Xlib import X, XK, display
from Xlib.ext import xtest
from Xlib.protocol import event


def close(window_id):
    d = display.Display()
    window = d.create_resource_object("window", window_id)
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    supported = window.get_wm_protocols() or []
    if delete not in supported:
        print(f"window {window_id:#x} does not take WM_DELETE_WINDOW", file=sys.stderr)
        return 1
    message = event.ClientMessage(
        window=window,
        client_type=protocols,
        data=(32, [delete, X.CurrentTime, 0, 0, 0]),
    )
    window.send_event(message, event_mask=X.NoEventMask)
    # A round trip: the server has handled the request before this program ends.
    d.sync()
    d.close()
    return 0


def unmaximize(window_id):
    d = display.Display()
    root = d.screen().root
    window = d.create_resource_object("window", window_id)
    message = event.ClientMessage(
        window=window,
        client_type=d.intern_atom("_NET_WM_STATE"),
        data=(32, [0,  # remove
                   d.intern_atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                   d.intern_atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 1, 0]),
    )
    root.send_event(message, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    d.sync()
    d.close()
    return 0


def minimize(window_id):
    d = display.Display()
    window = d.create_resource_object("window", window_id)
    iconic_state = 3
    message = event.ClientMessage(
        window=window,
        client_type=d.intern_atom("WM_CHANGE_STATE"),
        data=(32, [iconic_state, 0, 0, 0, 0]),
    )
    d.screen().root.send_event(message, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    d.sync()
    d.close()
    return 0


def state(window_id):
    d = display.Display()
    window = d.create_resource_object("window", window_id)
    prop = window.get_full_property(d.intern_atom("_NET_WM_STATE"), X.AnyPropertyType)
    atoms = [d.get_atom_name(a) for a in (prop.value if prop else [])]
    print("\n".join(atoms))
    d.close()
    return 0


def _focus(d, window_id):
    window = d.create_resource_object("window", window_id)
    window.set_input_focus(X.RevertToParent, X.CurrentTime)
    window.configure(stack_mode=X.Above)
    d.sync()
    return window


def key(window_id, name):
    """A real key press through the X server, as from the keyboard."""
    d = display.Display()
    _focus(d, window_id)
    keycode = d.keysym_to_keycode(XK.string_to_keysym(name))
    if keycode == 0:
        print(f"no key {name}", file=sys.stderr)
        return 1
    xtest.fake_input(d, X.KeyPress, keycode)
    xtest.fake_input(d, X.KeyRelease, keycode)
    d.sync()
    d.close()
    return 0


def _clicks(window_id, count, at=None):
    """Clicks the primary button `count` times at `at` in the window's area (its middle if None)."""
    d = display.Display()
    window = _focus(d, window_id)
    geometry = window.get_geometry()
    origin = window.translate_coords(d.screen().root, 0, 0)
    x, y = at if at is not None else (geometry.width // 2, geometry.height // 2)
    xtest.fake_input(d, X.MotionNotify, x=-origin.x + x, y=-origin.y + y)
    d.sync()
    for _ in range(count):
        xtest.fake_input(d, X.ButtonPress, 1)
        xtest.fake_input(d, X.ButtonRelease, 1)
        d.sync()
        time.sleep(0.05)
    d.close()
    return 0


def dblclick(window_id):
    return _clicks(window_id, 2)


def click(window_id, x, y):
    return _clicks(window_id, 1, (x, y))


COMMANDS = {"close": close, "unmaximize": unmaximize, "minimize": minimize, "state": state, "dblclick": dblclick}


def main(argv):
    if len(argv) == 3 and argv[1] in COMMANDS:
        return COMMANDS[argv[1]](int(argv[2], 0))
    if len(argv) == 4 and argv[1] == "key":
        return key(int(argv[2], 0), argv[3])
    if len(argv) == 5 and argv[1] == "click":
        return click(int(argv[2], 0), int(argv[3]), int(argv[4]))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

"""Prints every org.freedesktop.Notifications.Notify call on the session bus, one JSON line each,
stamped with the wall-clock time at which this monitor received it.

  /usr/bin/python3 bench/notify_monitor.py

Runs on DBUS_SESSION_BUS_ADDRESS as a bus monitor (org.freedesktop.DBus.Monitoring.BecomeMonitor),
so it sees the call without owning the notification service: whatever daemon owns the name still
answers it. The first line, {"ready": true}, says the monitor is in place. Each call then prints as

  {"t_ms": 1765893600123.456, "sender": ":1.7", "pid": 4242, "app_name": "Quillet",
   "summary": "...", "body": "...", "hints": {"sound-name": "message-new-instant"}}

t_ms is time.time_ns() in milliseconds, to the microsecond: the same clock as the page's
Date.now(). The bus copies the call to monitors as it routes it, so on an idle machine the stamp
is well under a millisecond after the program sent it. pid is the sending process, asked of the
bus on a second connection once the call is stamped (null if the sender is gone by then).
"""

import json
import os
import sys
import time

import dbus
import dbus.lowlevel
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

# D-Bus values as plain JSON-able Python: the desktop tests' bus tool already knows how.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e", "desktop"))
from bus_tool import plain  # noqa: E402

NOTIFY_RULE = "type='method_call',interface='org.freedesktop.Notifications',member='Notify'"


def emit(record):
    sys.stdout.write(json.dumps(record, ensure_ascii=False) + "\n")
    sys.stdout.flush()


def monitor_filter(bus_daemon):
    def on_message(_connection, message):
        t_ns = time.time_ns()
        if not isinstance(message, dbus.lowlevel.MethodCallMessage) or message.get_member() != "Notify":
            return
        args = message.get_args_list()
        # Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
        record = {"t_ms": round(t_ns / 1000) / 1000, "sender": message.get_sender(), "pid": None}
        if len(args) >= 7:
            record.update(app_name=plain(args[0]), summary=plain(args[3]), body=plain(args[4]),
                          hints=plain(args[6]))

        def found(pid):
            record["pid"] = int(pid)
            emit(record)

        # Asked without waiting, so that a call right behind this one is stamped on arrival too.
        bus_daemon.GetConnectionUnixProcessID(record["sender"], reply_handler=found,
                                              error_handler=lambda _error: emit(record))

    return on_message


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    asking = dbus.SessionBus(private=True)
    bus_daemon = dbus.Interface(asking.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus"),
                                "org.freedesktop.DBus")
    bus.add_message_filter(monitor_filter(bus_daemon))
    monitoring = dbus.Interface(bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus"),
                                "org.freedesktop.DBus.Monitoring")
    monitoring.BecomeMonitor([NOTIFY_RULE], dbus.UInt32(0))
    print(json.dumps({"ready": True}), flush=True)
    loop = GLib.MainLoop()
    # The bench ends the monitor by closing its stdin (or with SIGTERM).
    def on_stdin(fd, _condition):
        if os.read(fd, 4096):
            return True
        loop.quit()
        return False

    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_HUP | GLib.IO_IN, on_stdin)
    try:
        loop.run()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())

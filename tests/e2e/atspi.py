#!/usr/bin/python3
"""Reads and drives a program through AT-SPI, as a screen reader does.

    atspi.py PID STEP...

Runs the steps in order against the accessible application of process PID,
on the accessibility bus of the session (DBUS_SESSION_BUS_ADDRESS):

    dump          prints the application's tree, one object a line:
                  indentation, role, " | ", name, " | ", its actions
    wait:NAME     waits until an object named NAME shows
    press:NAME    waits for an object named NAME and does its "Press" action
    size:NAME     waits for an object named NAME and prints "size NAME W H",
                  the size of the box it reports

Every wait ends after 10 s with status 1 and what the tree held then.
"""
import sys
import time

import pyatspi


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:  # an application going away meanwhile
            continue
    return None


def actions(obj):
    try:
        action = obj.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def walk(obj, depth=0):
    yield depth, obj
    for index in range(obj.childCount):
        child = obj.getChildAtIndex(index)
        if child is not None:
            yield from walk(child, depth + 1)


def dump(app):
    for depth, obj in walk(app):
        print("%s%s | %s | %s" % ("  " * depth, obj.getRoleName(), obj.name, ",".join(actions(obj))))
    sys.stdout.flush()


def find(pid, name):
    """The first showing object named name, or None."""
    app = application(pid)
    if app is None:
        return None
    for _, obj in walk(app):
        if obj.name == name and obj.getState().contains(pyatspi.STATE_SHOWING):
            return obj
    return None


def wait_for(pid, name):
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            obj = find(pid, name)
        except Exception:  # the tree changed under the walk
            obj = None
        if obj is not None:
            return obj
        time.sleep(0.05)
    print("no object named %r showed; the tree:" % name)
    app = application(pid)
    if app is not None:
        dump(app)
    sys.exit(1)


def main():
    pid = int(sys.argv[1])
    for step in sys.argv[2:]:
        verb, _, name = step.partition(":")
        if verb == "dump":
            app = application(pid)
            if app is None:
                print("no accessible application for process %d" % pid)
                sys.exit(1)
            dump(app)
        elif verb == "wait":
            wait_for(pid, name)
        elif verb == "press":
            obj = wait_for(pid, name)
            names = actions(obj)
            if "Press" not in names:
                print("%r offers no Press action, only %s" % (name, names))
                sys.exit(1)
            obj.queryAction().doAction(names.index("Press"))
        elif verb == "size":
            width, height = wait_for(pid, name).queryComponent().getSize()
            print("size %s %d %d" % (name, width, height))
            sys.stdout.flush()
        else:
            print("unknown step %r" % step)
            sys.exit(2)


if __name__ == "__main__":
    main()

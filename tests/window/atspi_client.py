#!/usr/bin/python3
"""A screen reader's view of the calculator, through the accessibility bus's own client library.

Usage: atspi_client.py COMMAND [ARGS]; each command waits up to 10 s for what it expects and
exits 1 with the reason when it does not come.
  tree X Y SCALE        the application, its frame and the six objects, with their places
                        (the window at X, Y on the screen)
  press NAME            does the action of the push button NAME
  value NAME TEXT       the object NAME reads TEXT
  entry NAME TEXT CARET the focused object is an editable entry NAME holding TEXT, caret at CARET
  no-entry              the frame holds the six objects and none has the focus
  listen-focus SECONDS  prints each focus an object gains and each activation of the window,
                        for that long (in the background)
"""
import sys
import time

import pyatspi
from gi.repository import GLib

VALUES = ["全体人数", "チーム数", "片チームの人数", "退散人数"]
PLUS = "退散人数を1人増やす"
MINUS = "退散人数を1人減らす"
PLACES = [(250, 35, 130, 32), (250, 135, 130, 32), (250, 235, 130, 32), (250, 335, 130, 32),
          (213, 335, 32, 32), (385, 335, 32, 32)]


def fail(reason):
    print("FAIL: " + reason, file=sys.stderr)
    sys.exit(1)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "tokinura":
            return app
    return None


def frame():
    app = application()
    if app is None or app.childCount != 1:
        return None
    return app.getChildAtIndex(0)


def children():
    f = frame()
    return [] if f is None else [f.getChildAtIndex(i) for i in range(f.childCount)]


def text_of(obj):
    try:
        return obj.queryText().getText(0, -1)
    except NotImplementedError:
        return None


def wait(check, reason):
    last = None
    for _ in range(100):
        try:
            last = check()
            if last is True:
                return
        except Exception as error:  # an object that went while it was read: ask again
            last = repr(error)
        time.sleep(0.1)
    fail("%s (last seen: %s)" % (reason, last))


def tree(x, y, scale):
    def check():
        app = application()
        if app is None:
            return "no application tokinura on the desktop"
        if app.getRole() != pyatspi.ROLE_APPLICATION or app.childCount != 1:
            return "application %s with %d children" % (app.getRoleName(), app.childCount)
        f = app.getChildAtIndex(0)
        if f.getRole() != pyatspi.ROLE_FRAME or f.name != "トキヌラ" or f.childCount != 6:
            return "frame %s %r with %d children" % (f.getRoleName(), f.name, f.childCount)
        found = []
        for i, c in enumerate(children()):
            ext = c.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            found.append((c.getRole(), c.name, text_of(c),
                          (ext.x, ext.y, ext.width, ext.height)))
        expected = []
        for i, name in enumerate(VALUES + [PLUS, MINUS]):
            px, py, w, h = PLACES[i]
            role = pyatspi.ROLE_TEXT if i < 4 else pyatspi.ROLE_PUSH_BUTTON
            expected.append((role, name, "0" if i < 4 else None,
                             (x + px * scale, y + py * scale, w * scale, h * scale)))
        if found != expected:
            return "objects %r, not %r" % (found, expected)
        for c in children()[:4]:
            if c.queryValue().currentValue != 0:
                return "value %s holds %r" % (c.name, c.queryValue().currentValue)
            states = c.getState()
            if states.contains(pyatspi.STATE_EDITABLE) or states.contains(pyatspi.STATE_FOCUSED):
                return "value %s is editable or focused" % c.name
        for c in children()[4:]:
            action = c.queryAction()
            if action.nActions != 1:
                return "button %s has %d actions" % (c.name, action.nActions)
        return True
    wait(check, "the tree after the start")


def by_name(name):
    for c in children():
        if c.name == name:
            return c
    return None


def press(name):
    button = None
    for _ in range(100):
        button = by_name(name)
        if button is not None:
            break
        time.sleep(0.1)
    if button is None or button.getRole() != pyatspi.ROLE_PUSH_BUTTON:
        fail("no push button " + name)
    if not button.queryAction().doAction(0):
        fail("the action of %s was refused" % name)


def value(name, expected):
    def check():
        obj = by_name(name)
        if obj is None or text_of(obj) != expected:
            return "%s reads %r" % (name, None if obj is None else text_of(obj))
        if obj.getRole() == pyatspi.ROLE_TEXT and obj.queryValue().currentValue != float(expected):
            return "%s holds the value %r" % (name, obj.queryValue().currentValue)
        return True
    wait(check, "%s does not read %r" % (name, expected))


def focused():
    return [c for c in children() if c.getState().contains(pyatspi.STATE_FOCUSED)]


def entry(name, text, caret):
    def check():
        found = focused()
        if len(found) != 1:
            return "%d focused objects" % len(found)
        e = found[0]
        states = e.getState()
        t = e.queryText()
        seen = (e.getRole(), e.name, t.getText(0, -1), t.caretOffset,
                states.contains(pyatspi.STATE_EDITABLE), len(children()))
        return True if seen == (pyatspi.ROLE_ENTRY, name, text, caret, True, 7) else seen
    wait(check, "the open entry %s holding %r" % (name, text))


def no_entry():
    def check():
        return True if len(children()) == 6 and not focused() else \
            "%d objects, %d focused" % (len(children()), len(focused()))
    wait(check, "the entry is still there")


def listen_focus():
    # Each focus an object gains, as a screen reader hears of it.
    def heard(event):
        if event.detail1 == 1:
            print("focus %s %s" % (event.source.getRoleName(), event.source.name), flush=True)
    def window(event):
        print("%s %s" % (event.type, event.source.name), flush=True)
    pyatspi.Registry.registerEventListener(heard, "object:state-changed:focused")
    pyatspi.Registry.registerEventListener(window, "window:activate", "window:deactivate")
    print("listening", flush=True)
    context = GLib.MainContext.default()
    end = time.time() + float(sys.argv[2])
    while time.time() < end:
        context.iteration(False)
        time.sleep(0.01)


command = sys.argv[1]
if command == "tree":
    tree(int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]))
elif command == "press":
    press(sys.argv[2])
elif command == "value":
    value(sys.argv[2], sys.argv[3])
elif command == "entry":
    entry(sys.argv[2], sys.argv[3], int(sys.argv[4]))
elif command == "no-entry":
    no_entry()
elif command == "listen-focus":
    listen_focus()
else:
    fail("unknown command " + command)

#!/usr/bin/python3
"""A screen reader's view of the calculator, through the accessibility bus's own client library.

Usage: atspi_client.py COMMAND [ARGS]; each command waits up to 10 s for what it expects and
exits 1 with the reason when it does not come.
  tree X Y SCALE        the application, its frame and its objects in reading order (each label
                        before its value, the boxes beside 退散人数, the notice last), with their
                        places (the window at X, Y on the screen)
  relations             each label is LABEL_FOR its value, each value LABELLED_BY its label
  press NAME            does the action of the push button NAME
  value NAME TEXT       the value NAME reads TEXT
  entry NAME TEXT CARET the focused object is an editable entry NAME holding TEXT, caret at CARET
  no-entry              the frame holds no entry
  focused NAME          the value NAME has the focus
  describes PART...     the frame's description holds each PART
  entry-describes TEXT  the open entry's description is TEXT
  listen-focus SECONDS  prints each focus an object gains and each activation of the window,
                        for that long (in the background)
  listen SECONDS        prints each text change of an entry ("insert OFFSET TEXT", "delete OFFSET
                        TEXT") and each announcement ("announce MESSAGE"), for that long
  keys SECONDS KEY      a keystroke listener registered as a screen reader registers it: prints
                        each key it hears ("press NAME", "release NAME") and consumes KEY
"""
import sys
import time

import pyatspi
from gi.repository import GLib

VALUES = ["全体人数", "チーム数", "片チームの人数", "退散人数"]
PLUS = "退散人数を1人増やす"
MINUS = "退散人数を1人減らす"
LABEL, VALUE, BUTTON = pyatspi.ROLE_LABEL, pyatspi.ROLE_TEXT, pyatspi.ROLE_PUSH_BUTTON
# In reading order: role, name, place on the picture. A label sits on its value's line.
OBJECTS = [(LABEL, VALUES[0], (245, 35, 128, 32)), (VALUE, VALUES[0], (250, 35, 130, 32)),
           (LABEL, VALUES[1], (245, 135, 128, 32)), (VALUE, VALUES[1], (250, 135, 130, 32)),
           (LABEL, VALUES[2], (200, 235, 224, 32)), (VALUE, VALUES[2], (250, 235, 130, 32)),
           (LABEL, VALUES[3], (245, 335, 128, 32)), (BUTTON, PLUS, (213, 335, 32, 32)),
           (VALUE, VALUES[3], (250, 335, 130, 32)), (BUTTON, MINUS, (385, 335, 32, 32))]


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
        if f.getRole() != pyatspi.ROLE_FRAME or f.name != "トキヌラ" or \
                f.childCount != len(OBJECTS) + 1:
            return "frame %s %r with %d children" % (f.getRoleName(), f.name, f.childCount)
        found = []
        for c in children()[:len(OBJECTS)]:
            ext = c.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            found.append((c.getRole(), c.name, text_of(c),
                          (ext.x, ext.y, ext.width, ext.height)))
        expected = []
        for role, name, (px, py, w, h) in OBJECTS:
            text = {LABEL: name, VALUE: "0", BUTTON: None}[role]
            expected.append((role, name, text,
                             (x + px * scale, y + py * scale, w * scale, h * scale)))
        if found != expected:
            return "objects %r, not %r" % (found, expected)
        notice = children()[-1]
        if notice.getRole() != pyatspi.ROLE_NOTIFICATION or \
                notice.getState().contains(pyatspi.STATE_SHOWING):
            return "the last child is %s, showing %s" % (
                notice.getRoleName(), notice.getState().contains(pyatspi.STATE_SHOWING))
        for c in children():
            if c.getRole() != VALUE:
                continue
            if c.queryValue().currentValue != 0:
                return "value %s holds %r" % (c.name, c.queryValue().currentValue)
            states = c.getState()
            if states.contains(pyatspi.STATE_EDITABLE) or states.contains(pyatspi.STATE_FOCUSED):
                return "value %s is editable or focused" % c.name
        for c in children():
            if c.getRole() == BUTTON and c.queryAction().nActions != 1:
                return "button %s has %d actions" % (c.name, c.queryAction().nActions)
        return True
    wait(check, "the tree after the start")


def by_name(name, role=None):
    for c in children():
        if c.name == name and (role is None or c.getRole() == role):
            return c
    return None


def relations():
    def targets(obj, kind):
        return [r.getTarget(i) for r in obj.getRelationSet() if r.getRelationType() == kind
                for i in range(r.getNTargets())]

    def check():
        objs = children()
        for label in [o for o in objs if o.getRole() == LABEL]:
            value = by_name(label.name, VALUE)
            if targets(label, pyatspi.RELATION_LABEL_FOR) != [value]:
                return "label %s is for %r" % (label.name, targets(label, pyatspi.RELATION_LABEL_FOR))
            if targets(value, pyatspi.RELATION_LABELLED_BY) != [label]:
                return "value %s is labelled by %r" % (
                    value.name, targets(value, pyatspi.RELATION_LABELLED_BY))
        for button in [o for o in objs if o.getRole() == BUTTON]:
            if button.getRelationSet():
                return "button %s has relations" % button.name
        return True
    wait(check, "the labels and their values")


def press(name):
    button = None
    for _ in range(100):
        button = by_name(name, BUTTON)
        if button is not None:
            break
        time.sleep(0.1)
    if button is None or button.getRole() != pyatspi.ROLE_PUSH_BUTTON:
        fail("no push button " + name)
    if not button.queryAction().doAction(0):
        fail("the action of %s was refused" % name)


def value(name, expected):
    def check():
        obj = by_name(name, VALUE)
        if obj is None:
            obj = by_name(name, pyatspi.ROLE_ENTRY)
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
        return True if seen == (pyatspi.ROLE_ENTRY, name, text, caret, True,
                                len(OBJECTS) + 2) else seen
    wait(check, "the open entry %s holding %r" % (name, text))


def no_entry():
    def check():
        entries = [c for c in children() if c.getRole() == pyatspi.ROLE_ENTRY]
        return True if len(children()) == len(OBJECTS) + 1 and not entries else \
            "%d objects, %d entries" % (len(children()), len(entries))
    wait(check, "the entry is still there")


def focused_value(name):
    def check():
        found = [(c.getRoleName(), c.name) for c in focused()]
        return True if found == [("text", name)] else "focused: %r" % found
    wait(check, "the value %s has no focus" % name)


def describes(parts):
    def check():
        description = frame().description
        missing = [p for p in parts if p not in description]
        return True if not missing else "%r lacks %r" % (description, missing)
    wait(check, "the window's description")


def entry_describes(text):
    def check():
        found = [c.description for c in children() if c.getRole() == pyatspi.ROLE_ENTRY]
        return True if found == [text] else "entry descriptions %r" % found
    wait(check, "the entry's description")


def run_for(seconds):
    print("listening", flush=True)
    context = GLib.MainContext.default()
    end = time.time() + float(seconds)
    while time.time() < end:
        context.iteration(False)
        time.sleep(0.01)


def listen(seconds):
    def text(event):
        if event.source.getRole() == pyatspi.ROLE_ENTRY:
            kind = event.type.split(":")[-1]
            print("%s %d %s" % (kind, event.detail1, event.any_data), flush=True)

    # The message as the name change carried it: the name read later may be a newer one.
    named = {}

    def name(event):
        if event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
            named["message"] = event.any_data

    def shown(event):
        if event.detail1 == 1 and event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
            print("announce %s" % named.get("message"), flush=True)
    pyatspi.Registry.registerEventListener(text, "object:text-changed")
    pyatspi.Registry.registerEventListener(name, "object:property-change:accessible-name")
    pyatspi.Registry.registerEventListener(shown, "object:state-changed:showing")
    run_for(seconds)


def keys(seconds, consumed):
    # As a screen reader registers: every modifier combination, presses and releases, answered
    # before the application goes on.
    def heard(event):
        kind = "press" if event.type == pyatspi.KEY_PRESSED_EVENT else "release"
        print("%s %s" % (kind, event.event_string), flush=True)
        return event.event_string == consumed
    pyatspi.Registry.registerKeystrokeListener(
        heard, mask=list(range(256)), kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT),
        synchronous=True, preemptive=True)
    run_for(seconds)


def listen_focus():
    # Each focus an object gains, as a screen reader hears of it.
    def heard(event):
        if event.detail1 == 1:
            print("focus %s %s" % (event.source.getRoleName(), event.source.name), flush=True)
    def window(event):
        print("%s %s" % (event.type, event.source.name), flush=True)
    pyatspi.Registry.registerEventListener(heard, "object:state-changed:focused")
    pyatspi.Registry.registerEventListener(window, "window:activate", "window:deactivate")
    run_for(sys.argv[2])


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
elif command == "relations":
    relations()
elif command == "focused":
    focused_value(sys.argv[2])
elif command == "describes":
    describes(sys.argv[2:])
elif command == "entry-describes":
    entry_describes(sys.argv[2])
elif command == "listen":
    listen(sys.argv[2])
elif command == "keys":
    keys(sys.argv[2], sys.argv[3])
else:
    fail("unknown command " + command)

#!/usr/bin/env python3
"""The window as a screen reader meets it, through AT-SPI (run by atspi-check.sh beside a running
folidex). It walks every page by the tree's own actions, as a screen reader user would, and checks in
each state what is showing:
  - every control has a name, and no label is blank;
  - no two buttons (push, toggle, check, radio) share a name;
  - a drop-down list is named by its label, not by the item it shows;
  - a spin button has its number as its value;
then that the focus stays where it was after Ctrl+T and Tab moves it on with a focus event, and that
the About window's text can be read. Prints each fault and exits 1 when there is one.
    atspi_check.py [--dump]"""
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

R = Atspi.Role
CONTROLS = {R.PUSH_BUTTON, R.TOGGLE_BUTTON, R.CHECK_BOX, R.RADIO_BUTTON, R.COMBO_BOX, R.TEXT, R.ENTRY,
            R.SPIN_BUTTON, R.LIST, R.TABLE, R.TREE_TABLE, R.PASSWORD_TEXT}
BUTTONS = {R.PUSH_BUTTON, R.TOGGLE_BUTTON, R.CHECK_BOX, R.RADIO_BUTTON}
faults = []
dump = "--dump" in sys.argv


def find_application(timeout=30):
    end = time.time() + timeout
    while time.time() < end:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and (app.get_name() or "").lower() == "folidex":
                return app
        time.sleep(0.2)
    sys.exit("atspi_check: folidex is not on the accessibility bus")


def showing(node, found=None, top=True):
    """The node's showing descendants, depth first."""
    found = [] if found is None else found
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        states = child.get_state_set()
        if not top and not states.contains(Atspi.StateType.SHOWING):
            continue
        found.append(child)
        showing(child, found, False)
    return found


def settle():
    time.sleep(0.3)


def wait_for(found, seconds=10):
    """found() polled until it gives something, for at most the given time: a slow machine (a build
    under the sanitizers beside other checks) may take seconds to answer a key."""
    end = time.time() + seconds
    while True:
        result = found()
        if result or time.time() > end:
            return result
        time.sleep(0.2)


def has(node, interface):
    return interface in node.get_interfaces()


def press(app, name, roles=BUTTONS):
    # Looked up anew on each try: a page that has just been shown may still be making its nodes.
    for _ in range(10):
        for node in showing(app):
            if node.get_role() in roles and node.get_name() == name:
                try:
                    Atspi.Action.do_action(node, 0)
                except GLib.Error:
                    break
                settle()
                return node
        settle()
    faults.append(f"no button {name!r} to press")
    return None


def value_of(node):
    return Atspi.Value.get_current_value(node) if has(node, "Value") else None


def text_of(node):
    return Atspi.Text.get_text(node, 0, -1) if has(node, "Text") else ""


def check(app, state):
    names = {}
    for node in showing(app):
        role = node.get_role()
        name = (node.get_name() or "").strip()
        if dump:
            print(f"{state}: {node.get_role_name()} {name!r}")
        where = f"{state}: {node.get_role_name()} {name!r}"
        if role in CONTROLS and not name:
            faults.append(f"{where} has no name")
        if role == R.LABEL and not name:
            faults.append(f"{state}: a blank label is in the tree")
        if role in BUTTONS and name:
            names.setdefault(name, []).append(node.get_role_name())
        if role == R.COMBO_BOX:
            if name and name == text_of(node):
                faults.append(f"{where} is named by the item it shows, not by its label")
        if role == R.SPIN_BUTTON and value_of(node) is None:
            faults.append(f"{where} has no value")
    for name, roles in names.items():
        if len(roles) > 1:
            faults.append(f"{state}: {len(roles)} buttons are named {name!r} ({', '.join(roles)})")


def walk(app, task, state):
    """The task's pages, Next after Next, each checked."""
    for page in range(12):
        check(app, f"{state} page {page}")
        nxt = [n for n in showing(app) if n.get_role() == R.PUSH_BUTTON and n.get_name() == "Next"]
        if not nxt or not nxt[0].get_state_set().contains(Atspi.StateType.ENABLED):
            return
        Atspi.Action.do_action(nxt[0], 0)
        settle()


def key(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)
    settle()


def focused(app):
    for node in showing(app):
        if node.get_state_set().contains(Atspi.StateType.FOCUSED):
            return node
    return None


def focus_after_always_on_top(app):
    subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Folidex v", "windowactivate", "--sync"],
                   check=True, stdout=subprocess.DEVNULL)
    # Tab to the list, as a keyboard user gets there.
    for _ in range(30):
        before = wait_for(lambda: focused(app), 2)
        if before is not None and before.get_name() == "Files":
            break
        key("Tab")
    if before is None or before.get_name() != "Files":
        faults.append(f"the list cannot take the focus (it is on {before.get_name() if before else 'nothing'!r})")
        return
    key("ctrl+t")
    now = wait_for(lambda: focused(app), 2)
    if now is None or now.get_name() != "Files":
        faults.append(f"after Ctrl+T the focus is on {now.get_name() if now else 'nothing'!r}, not the list")
    heard = []

    def on_focus(event):
        if event.detail1 == 1:
            heard.append(event.source.get_name())

    listener = Atspi.EventListener.new(on_focus)
    listener.register("object:state-changed:focused")
    key("Tab")
    end = time.time() + 5
    context = GLib.MainContext.default()
    while not heard and time.time() < end:
        context.iteration(False)
        time.sleep(0.05)
    listener.deregister("object:state-changed:focused")
    if not heard or heard[-1] in ("", "Files"):
        faults.append(f"after Ctrl+T, Tab gave no focus event for the next control (heard {heard})")
    key("ctrl+t")


def about_window(app):
    key("ctrl+F1")

    def about_windows():
        windows = [app.get_child_at_index(i) for i in range(app.get_child_count())]
        return [w for w in windows if w is not None and w.get_name() == "About Folidex"]

    about = wait_for(about_windows)
    if not about:
        faults.append("Ctrl+F1 showed no window 'About Folidex'")
        return
    nodes = showing(about[0])
    for node in nodes:
        name = (node.get_name() or "").strip()
        if dump:
            print(f"about: {node.get_role_name()} {name!r}")
        if not name and node.get_role() not in (R.SCROLL_BAR, R.FILLER, R.PANEL):
            faults.append(f"about: {node.get_role_name()} has no name")
    texts = [text_of(n) for n in nodes]
    if not any("Folidex" in t for t in texts):
        faults.append("about: no text to read")
    key("Escape")


def main():
    app = find_application()
    # Started with an address book in the list, shown on the header page.
    check(app, "header")
    press(app, "Attributes")
    check(app, "header attributes")
    press(app, "Attributes")
    for task in ("Convert task", "Extract task", "View task", "File task"):
        press(app, task)
        walk(app, task, task)
    press(app, "Convert task")
    press(app, "Quick Convert")
    walk(app, "Convert task", "Quick Convert")
    press(app, "Binary task")
    check(app, "file transfer")
    press(app, "Next", {R.PUSH_BUTTON})
    walk(app, "Binary task", "storage")
    press(app, "Binary task")
    press(app, "Retrieve binary file from PDB")
    press(app, "Next", {R.PUSH_BUTTON})
    walk(app, "Binary task", "file retrieval")
    focus_after_always_on_top(app)
    about_window(app)
    for fault in dict.fromkeys(faults):
        print("FAULT:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

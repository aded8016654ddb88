#!/usr/bin/python3
"""Prints what a screen reader finds in one window of a program, over AT-SPI: one line per object, as
role <TAB> name <TAB> x,y,w,h on the screen <TAB> states. Usage: tree.py PROGRAM WINDOW-TITLE."""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# Deep enough for a web page's controls inside the toolkit's window.
MAX_DEPTH = 60


def walk(node, depth, out):
    if node is None or depth > MAX_DEPTH:
        return
    try:
        role = node.get_role_name()
        name = (node.get_name() or "").replace("\t", " ").replace("\n", " ")
        box = node.get_component_iface()
        extents = box.get_extents(Atspi.CoordType.SCREEN) if box else None
        where = f"{extents.x},{extents.y},{extents.width},{extents.height}" if extents else "-"
        states = node.get_state_set()
        held = [s.value_nick for s in Atspi.StateType.__enum_values__.values() if states.contains(s)]
        out.append(f"{role}\t{name}\t{where}\t{' '.join(held)}")
        for i in range(node.get_child_count()):
            walk(node.get_child_at_index(i), depth + 1, out)
    except Exception as error:  # an object that went away while read
        out.append(f"gone\t{error}\t-\t")


def main():
    program, title = sys.argv[1], sys.argv[2]
    desktop = Atspi.get_desktop(0)
    out = []
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or program not in (app.get_name() or ""):
            continue
        for j in range(app.get_child_count()):
            window = app.get_child_at_index(j)
            if window is not None and window.get_name() == title:
                walk(window, 0, out)
    print("\n".join(out))


if __name__ == "__main__":
    main()

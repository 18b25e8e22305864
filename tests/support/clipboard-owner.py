#!/usr/bin/python3
"""Owns the X CLIPBOARD and offers exactly the targets given as NAME=HEXBYTES arguments (and TARGETS).

Prints "ready" once it owns the selection; answers requests until another client takes the selection
or it is killed. Unlike xclip it answers each target with its own bytes and refuses the rest. With
--silent it answers nothing at all, as a stuck program would."""
import binascii
import sys

from Xlib import X, Xatom, display
from Xlib.protocol import event

d = display.Display()
window = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
clipboard = d.intern_atom("CLIPBOARD")
targets = d.intern_atom("TARGETS")
offers = {}
silent = "--silent" in sys.argv[1:]
for argument in [a for a in sys.argv[1:] if a != "--silent"]:
    name, data = argument.split("=", 1)
    offers[d.intern_atom(name)] = binascii.unhexlify(data)

window.set_selection_owner(clipboard, X.CurrentTime)
d.flush()
if d.get_selection_owner(clipboard) != window:
    sys.exit(1)
print("ready", flush=True)

while True:
    e = d.next_event()
    if e.type == X.SelectionClear:
        break
    if e.type != X.SelectionRequest or silent:
        continue
    prop = e.property if e.property != X.NONE else e.target
    if e.target == targets:
        e.requestor.change_property(prop, Xatom.ATOM, 32, [targets] + list(offers))
    elif e.target in offers:
        e.requestor.change_property(prop, e.target, 8, offers[e.target])
    else:
        prop = X.NONE
    e.requestor.send_event(event.SelectionNotify(time=e.time, requestor=e.requestor, selection=e.selection,
                                                 target=e.target, property=prop))
    d.flush()

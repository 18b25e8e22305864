#!/usr/bin/python3
"""An assistive-technology client on AT-SPI: it reads and drives another process's accessible tree.

usage: atspi_client.py APP tree | APP watch SECONDS | APP do NAME ACTION | APP set NAME VALUE
tree prints one JSON object per element (depth, role, name, description, the id attribute, states, the names
of the elements it is labelled by and a label for, extents, actions, text, value as [current, minimum, maximum,
increment], the address a link opens);
watch prints the focus events it hears, with those labels; do performs the named
action of the first element of that name; set sets the value of that element.
"""
import json
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


warnings.simplefilter("ignore", DeprecationWarning)


def find_app(name, timeout=30):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == name:
                return app
        time.sleep(0.2)
    raise SystemExit("no application named %s" % name)


def relations(element):
    """The names of the elements that label this one, and of those it labels, where there are any."""
    found = {}
    for relation in element.get_relation_set():
        kind = {Atspi.RelationType.LABELLED_BY: "labelled_by",
                Atspi.RelationType.LABEL_FOR: "label_for"}.get(relation.get_relation_type())
        if kind:
            found.setdefault(kind, []).extend(relation.get_target(i).get_name()
                                              for i in range(relation.get_n_targets()))
    return found


def describe(element, depth):
    states = element.get_state_set()
    names = sorted(Atspi.StateType(s).value_nick for s in states.get_states())
    entry = {"depth": depth, "role": element.get_role_name(), "name": element.get_name(),
             "description": element.get_description(), "id": (element.get_attributes() or {}).get("id"),
             "states": names}
    entry.update(relations(element))
    component = element.get_component_iface()
    if component is not None:
        rect = component.get_extents(Atspi.CoordType.SCREEN)
        entry["extents"] = [rect.x, rect.y, rect.width, rect.height]
    action = element.get_action_iface()
    if action is not None:
        entry["actions"] = [action.get_action_name(i) for i in range(action.get_n_actions())]
    text = element.get_text_iface()
    if text is not None:
        entry["text"] = text.get_text(0, -1)
    if "Hyperlink" in element.get_interfaces():
        link = element.get_hyperlink()
        entry["uri"] = link.get_uri(0) if link is not None else None
    value = element.get_value_iface()
    if value is not None:
        entry["value"] = [value.get_current_value(), value.get_minimum_value(), value.get_maximum_value(),
                          value.get_minimum_increment()]
    return entry


def walk(element, depth, out):
    out.append(describe(element, depth))
    for i in range(element.get_child_count()):
        child = element.get_child_at_index(i)
        if child is not None:
            walk(child, depth + 1, out)


def find(element, name):
    if element.get_name() == name and element.get_action_iface() is not None:
        return element
    for i in range(element.get_child_count()):
        child = element.get_child_at_index(i)
        found = find(child, name) if child is not None else None
        if found is not None:
            return found
    return None


def main():
    app = find_app(sys.argv[1])
    command = sys.argv[2]
    if command == "tree":
        out = []
        walk(app, 0, out)
        for entry in out:
            print(json.dumps(entry))
    elif command == "watch":
        def heard(event):
            if event.type.startswith("object:state-changed:focused") and event.detail1:
                heard = {"event": event.type, "role": event.source.get_role_name(), "name": event.source.get_name()}
                heard.update(relations(event.source))
                print(json.dumps(heard), flush=True)
        listener = Atspi.EventListener.new(heard)
        listener.register("object:state-changed")
        print("listening", flush=True)
        loop = GLib.MainLoop()
        GLib.timeout_add(int(float(sys.argv[3]) * 1000), loop.quit)
        loop.run()
    elif command in ("do", "set"):
        element = find(app, sys.argv[3])
        if element is None:
            raise SystemExit("no element named %s" % sys.argv[3])
        if command == "set":
            value = element.get_value_iface()
            print(json.dumps({"set": bool(value is not None and value.set_current_value(float(sys.argv[4])))}))
            return 0
        action = element.get_action_iface()
        names = [action.get_action_name(i) for i in range(action.get_n_actions())]
        print(json.dumps({"done": bool(action.do_action(names.index(sys.argv[4])))}))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Looks for objects on the accessibility bus as a screen reader does, through D-Bus alone.

Every --named TEXT needs an object of that accessible name in some application's tree, and
every --valued NAME NUMBER an object of that name whose current value is NUMBER. Waits up to
--wait seconds for the application to register; exit 0 when everything is there, else 1
after printing the names seen. With --describe, once everything is there, prints every object
as a JSON list of {"name", "role", "text", "value", "labelled_by"}: its accessible name, its
role's name as the reader gets it ("frame", "label", ...), what its Text and Value interfaces
hold (null for an object without them), and the names of the objects that label it.
"""
import argparse
import json
import sys
import time

import dbus

ACCESSIBLE = "org.a11y.atspi.Accessible"
TEXT = "org.a11y.atspi.Text"
VALUE = "org.a11y.atspi.Value"
PROPERTIES = "org.freedesktop.DBus.Properties"
LABELLED_BY = 2  # AT-SPI's relation type
REGISTRY = ("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")


def accessibility_bus():
    session = dbus.SessionBus()
    launcher = session.get_object("org.a11y.Bus", "/org/a11y/bus")
    address = launcher.GetAddress(dbus_interface="org.a11y.Bus")
    return dbus.bus.BusConnection(str(address))


def remote(bus, reference):
    return bus.get_object(reference[0], reference[1], introspect=False)


def children(bus, reference):
    found = remote(bus, reference).GetChildren(dbus_interface=ACCESSIBLE)
    return [(str(name), str(path)) for name, path in found if not path.endswith("/null")]


def tree(bus, reference, depth=0):
    """Every object below `reference`, with its name; a tree deeper than 40 is cut there."""
    yield reference, str(remote(bus, reference).Get(ACCESSIBLE, "Name", dbus_interface=PROPERTIES))
    if depth < 40:
        for child in children(bus, reference):
            yield from tree(bus, child, depth + 1)


def current_value(bus, reference):
    try:
        return float(remote(bus, reference).Get(VALUE, "CurrentValue", dbus_interface=PROPERTIES))
    except dbus.DBusException:
        return None


def described(bus, reference, name):
    """What a screen reader learns of one object."""
    node = remote(bus, reference)
    interfaces = [str(interface) for interface in node.GetInterfaces(dbus_interface=ACCESSIBLE)]
    # -1 as the end asks for the text to its end.
    text = str(node.GetText(0, -1, dbus_interface=TEXT)) if TEXT in interfaces else None
    return {
        "name": name,
        "role": str(node.GetRoleName(dbus_interface=ACCESSIBLE)),
        "text": text,
        "value": current_value(bus, reference) if VALUE in interfaces else None,
        "labelled_by": [
            str(remote(bus, target).Get(ACCESSIBLE, "Name", dbus_interface=PROPERTIES))
            for relation, targets in node.GetRelationSet(dbus_interface=ACCESSIBLE)
            if relation == LABELLED_BY
            for target in targets
        ],
    }


def objects(bus):
    for application in children(bus, REGISTRY):
        yield from tree(bus, application)


def missing(bus, named, valued):
    """What is not there yet, and every name seen."""
    seen = []
    values = {}
    for reference, name in objects(bus):
        seen.append(name)
        if name in valued:
            values.setdefault(name, []).append(current_value(bus, reference))
    wanted = [f"an object named {text!r}" for text in named if text not in seen]
    wanted += [
        f"{name!r} with the value {number}"
        for name, number in valued.items()
        if number not in values.get(name, [])
    ]
    return wanted, seen


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--named", action="append", default=[])
    parser.add_argument("--valued", nargs=2, action="append", default=[])
    parser.add_argument("--describe", action="store_true")
    parser.add_argument("--wait", type=float, default=20.0)
    arguments = parser.parse_args()
    valued = {name: float(number) for name, number in arguments.valued}

    bus = accessibility_bus()
    give_up = time.monotonic() + arguments.wait
    while True:
        wanted, seen = missing(bus, arguments.named, valued)
        if not wanted:
            break
        if time.monotonic() > give_up:
            print("missing on the accessibility bus: " + "; ".join(wanted))
            print("names seen: " + repr(seen))
            return 1
        time.sleep(0.2)
    if arguments.describe:
        json.dump([described(bus, *found) for found in objects(bus)], sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())

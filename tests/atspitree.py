"""What the window checks look up in the accessible tree over AT-SPI: the
program among the bus's applications, and an object by its role and name."""
import pyatspi


def find(node, role, name=None):
    for child in node:
        if child is None:
            continue
        if child.getRoleName() == role and (name is None or child.name == name):
            return child
        found = find(child, role, name)
        if found is not None:
            return found
    return None


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "qx_synch":
            return app
    return None

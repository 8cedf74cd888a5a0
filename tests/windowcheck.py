"""What both window checks share: real X input through xdotool, waiting for a
probe to come true, and look-ups in the accessible tree over AT-SPI (the
program among the bus's applications, an object by its role and name)."""
import subprocess
import time

import pyatspi


def xdotool(*args, timeout=30):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True,
                          timeout=timeout).stdout


def poll(probe, seconds):
    """The probe's first true value within the time, else None."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = probe()
        if value:
            return value
        time.sleep(0.1)
    return None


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

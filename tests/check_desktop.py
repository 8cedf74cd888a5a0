"""The real window on an X server, driven by real key and wheel events
(xdotool) and read by a screen reader's library (AT-SPI): Enter and keypad
Enter press the focused button, the wheel over a list without the focus
changes nothing and over the focused one steps one entry a notch, and the
crate selector's entries are heard after a scan without opening it."""
import sys
import time

import pyatspi

from windowcheck import application, find, poll, xdotool


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def wait_for(what, probe, seconds=30):
    value = poll(probe, seconds)
    if not value:
        fail("timed out waiting for " + what)
    return value


app = wait_for("qx_synch on the accessibility bus", application)
log = wait_for("the log", lambda: find(app, "list", "Журнал"))
selector = wait_for("the crate selector", lambda: find(app, "combo box", "Крейт"))
window = xdotool("search", "--sync", "--onlyvisible", "--name", "^ZMK-QX_SYNCH$").split()[0]
xdotool("windowfocus", "--sync", window)
button = wait_for("the scan button", lambda: find(app, "push button", "Od"))


def focused(node):
    return node.getState().contains(pyatspi.STATE_FOCUSED)


# Keys and notches go where the focus is once the window has moved it there.
wait_for("the focus on the scan button", lambda: focused(button))


def lines():
    return [log.getChildAtIndex(i).name for i in range(log.childCount)]


def field_text():
    text = selector.getChildAtIndex(1).queryText()
    return text.getText(0, text.characterCount)


def settle(expected_lines):
    end = time.monotonic() + 20  # generous: it ends as soon as the lines are there
    while time.monotonic() < end and len(lines()) < expected_lines:
        time.sleep(0.1)
    time.sleep(0.3)  # and nothing more arrives
    if len(lines()) != expected_lines:
        fail("log has %d lines, expected %d: %s" % (len(lines()), expected_lines, lines()))


# The start focus is on the scan button: Enter scans.
xdotool("key", "--clearmodifiers", "Return")
settle(8)
entries = [selector.getChildAtIndex(0).getChildAtIndex(i).name
           for i in range(selector.getChildAtIndex(0).childCount)]
serials = ["QX-C-000117", "QX-D-000342", "A-100-0051", "B-210-0007",
           "QXD-TCP-00000042", "ЦЕХ2-QX-0009", "QX-C-OFFLINE"]
if entries != serials:
    fail("the selector's entries as heard: %s" % entries)
print("Enter scanned; the selector's entries heard:", entries)

# The wheel over the selector, which has no focus: nothing happens.
box = selector.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
x, y = box.x + box.width // 2, box.y + box.height // 2
xdotool("mousemove", "--sync", str(x), str(y))
xdotool("click", "5")
xdotool("click", "4")
settle(8)
if field_text() != "QX-C-000117":
    fail("the wheel changed an unfocused selector to %r" % field_text())
print("wheel over the unfocused selector: nothing")

# Focused (Tab from the button), one notch down opens the next crate.
xdotool("key", "--clearmodifiers", "Tab")
wait_for("the focus on the selector", lambda: focused(selector))
xdotool("click", "5")
settle(8 + 4)
if lines()[8] != "Крейт QX-D-000342 открылся" or field_text() != "QX-D-000342":
    fail("one notch on the focused selector: %s, %r" % (lines()[8:], field_text()))
xdotool("click", "5")
settle(8 + 4 + 5)
if lines()[12] != "Закрыт ранее открытый крейт QX-D-000342" or field_text() != "A-100-0051":
    fail("a second notch: %s" % lines()[12:])
print("wheel over the focused selector: one crate a notch")

# Back to the scan button; keypad Enter scans again.
xdotool("key", "--clearmodifiers", "shift+Tab")
wait_for("the focus on the scan button", lambda: focused(button))
xdotool("key", "--clearmodifiers", "KP_Enter")
settle(17 + 8)
print("keypad Enter scanned again")
print("ok")

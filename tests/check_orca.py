"""One operator session from the keyboard alone, heard through Orca: what the
screen reader would have said after each key is read from its debug log
(lines "SPEECH OUTPUT: '...'"), what the window holds from AT-SPI.

Usage: check_orca.py SCRATCH [--short | --counters | --scans] [--record FILE]
With --short, only the start, a scan and the crate selector with a pick from
its list (enough to show that speech works with the speech set-up given). With --counters, the
counters read while marks run, for the stand-in's crates of counters_session. With --scans, only
the start, a scan and three scans in quick succession (for a set of crates of any size). With --record, every step's
speech is written to FILE and a failed check is reported at the end instead of
stopping the run."""
import os
import re
import signal
import subprocess
import sys
import time

import pyatspi

import windowcheck
from windowcheck import application, find, poll

scratch = sys.argv[1]
options = sys.argv[2:]
short = "--short" in options
counters = "--counters" in options
scans_only = "--scans" in options
record_file = options[options.index("--record") + 1] if "--record" in options else None
debug_log = os.path.join(scratch, "orca-debug.txt")
failures = []
steps = []

# Orca buffers its debug file: opened line-buffered, each line is there as it
# is said. Orca also refuses to start beside another Orca of the same user and,
# with --replace, kills it: this one, on a bus of its own, leaves others alone.
ORCA = """
import builtins, runpy, sys
real_open = builtins.open
def lined(name, *args, **kwargs):
    if name == sys.argv[2]:
        kwargs["buffering"] = 1
    return real_open(name, *args, **kwargs)
builtins.open = lined
sys.argv = ["orca"] + sys.argv[1:]
launcher = runpy.run_path("/usr/bin/orca", run_name="orca_launcher")
launcher["main"].__globals__["otherOrcas"] = lambda: []
sys.exit(launcher["main"]())
"""


def fail(message):
    print("FAIL:", message, flush=True)
    if record_file is None:
        finish(1)
    failures.append(message)


class Speech:
    """What Orca said, in order, read incrementally from its debug log, and
    when each utterance was first seen there. An utterance of several lines
    (a notification carrying several log lines) keeps them, one a line."""

    LINE = re.compile(r"SPEECH OUTPUT: '(.*)'\s*\[?\{")
    START = re.compile(r"SPEECH OUTPUT: '(.*)$")
    END = re.compile(r"^\s*(.*)'\s*\[?\{")

    def __init__(self):
        self.said = []
        self.seen = []
        self.offset = 0
        self.partial = None

    def poll(self):
        try:
            with open(debug_log, encoding="utf-8", errors="replace") as log:
                log.seek(self.offset)
                chunk = log.read()
        except FileNotFoundError:
            return self.said
        complete = chunk.rfind("\n") + 1
        self.offset += len(chunk[:complete].encode("utf-8"))
        for line in chunk[:complete].splitlines():
            if self.partial is not None:
                match = self.END.match(line)
                if match:
                    self.partial.append(match.group(1).strip())
                    self.add("\n".join(self.partial))
                    self.partial = None
                else:
                    self.partial.append(line.strip())
                continue
            match = self.LINE.search(line)
            if match:
                self.add(match.group(1).strip())
                continue
            match = self.START.search(line)
            if match:
                self.partial = [match.group(1).strip()]
        return self.said

    def add(self, utterance):
        self.said.append(utterance)
        self.seen.append(time.monotonic())


speech = Speech()
orca = None


def finish(code):
    # Speech-dispatcher and its module belong to check_orca.sh, which ends them.
    if orca is not None and orca.poll() is None:
        orca.send_signal(signal.SIGTERM)
        try:
            orca.wait(20)
        except subprocess.TimeoutExpired:
            orca.kill()
    if record_file is not None:
        with open(record_file, "w", encoding="utf-8") as out:
            for name, said in steps:
                out.write("%s\n" % name)
                for text in said:
                    out.write("    %s\n" % text.replace("\n", "\n      "))
    sys.exit(code)


def wait_for(what, probe, seconds=30):
    return poll(probe, seconds)


def quiet(since, seconds=0.8, limit=8):
    """Waits until Orca has said nothing new for a while."""
    end = time.monotonic() + limit
    count = len(speech.poll())
    still = time.monotonic()
    while time.monotonic() < end:
        time.sleep(0.1)
        now = len(speech.poll())
        if now != count:
            count, still = now, time.monotonic()
        elif time.monotonic() - still >= seconds:
            break
    return speech.said[since:]


def xdotool(*args):
    return windowcheck.xdotool(*args, timeout=60)


def step(name, keys=(), expect=None, seconds=30):
    """Presses keys one after the other; waits until Orca says something that
    matches expect (a regular expression), then until it is quiet."""
    since = len(speech.poll())
    for key in keys:
        xdotool("key", "--clearmodifiers", key)
    heard = None
    if expect is not None:
        pattern = re.compile(expect)
        heard = wait_for("speech", lambda: next(
            (t for t in speech.poll()[since:] if pattern.search(t)), None),
            seconds if record_file is None else 8)
    said = quiet(since)
    steps.append(("%s [%s]" % (name, " ".join(keys)) if keys else name, said))
    print("%-44s %s" % (name, " | ".join(t.replace("\n", " / ") for t in said)), flush=True)
    if expect is not None and heard is None:
        fail("%s: expected speech matching %r, heard %s" % (name, expect, said))
    return said


def utterance_of(line):
    """Orca may end an utterance with a full stop of its own."""
    return lambda t: t == line or t == line + "."


def lines_said(said):
    """(utterance, line) places of each line said: a notification carrying
    several log lines is one utterance of several lines."""
    return [((u, i), piece) for u, text in enumerate(said)
            for i, piece in enumerate(text.split("\n"))]


def heard_once_in_order(name, said, wanted, after=None, lead=False):
    """Each wanted log line is said exactly once, in the log's order (with
    lead, the last one first), and, when after (a regular expression) is
    given, only once that has been said whole, which is then not said again."""
    if lead and wanted:
        wanted = wanted[-1:] + wanted[:-1]
    places = []
    pieces = lines_said(said)
    for line in wanted:
        found = [place for place, piece in pieces if utterance_of(line)(piece)]
        if len(found) != 1:
            fail("%s: %r was said %d times: %s" % (name, line, len(found), said))
            return
        places.append(found[0])
    if places != sorted(places):
        fail("%s: the lines %s were said out of order: %s" % (name, wanted, said))
    if after is not None and places:
        first = [i for i, t in enumerate(said) if re.search(after, t)]
        if not first or first[0] > places[0][0] or len(first) > 1:
            fail("%s: %r not said once before the new lines: %s" % (name, after, said))


def children(node):
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def states(node):
    return node.getState()


# Orca first, then the window's focus: Orca announces what has the focus.
orca = subprocess.Popen(["/usr/bin/python3", "-c", ORCA, "--debug-file", debug_log],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
if not wait_for("Orca", lambda: "Screen reader on." in " ".join(speech.poll()), 60):
    print("FAIL: Orca did not start")
    finish(1)
app = wait_for("qx_synch", application, 60)
if app is None:
    print("FAIL: qx_synch is not on the accessibility bus")
    finish(1)
log = find(app, "list", "Журнал")
selector = find(app, "combo box", "Крейт")
window = xdotool("search", "--sync", "--onlyvisible", "--name", "^ZMK-QX_SYNCH$").split()[0]


def lines():
    return [cell.name for cell in children(log)]


def field():
    text = selector.getChildAtIndex(1).queryText()
    return text.getText(0, text.characterCount)


def selected_entries(combo):
    return [cell.name for cell in children(combo.getChildAtIndex(0))
            if states(cell).contains(pyatspi.STATE_SELECTED)]


def check_selected_is_field(when):
    entries = selected_entries(selector)
    if entries != [field()]:
        fail("%s: the list's selected entries %s, the field shows %r" % (when, entries, field()))
    rows = selector.getChildAtIndex(0).queryTable().getSelectedRows()
    names = [selector.getChildAtIndex(0).getChildAtIndex(r).name for r in rows]
    if names != [field()]:
        fail("%s: the list's selected rows %s, the field shows %r" % (when, names, field()))


def opens_of(serial, since):
    return lines()[since:].count("Крейт %s открылся" % serial)


def result_step(name, keys, last, expect=None, after=None, lead=False):
    """A key whose action logs lines ending with last: each new line is heard
    once, in order (with lead, last first), without another key."""
    before = len(lines())
    said = step(name, keys, expect if expect is not None else
                "(?m)^" + re.escape(last) + r"\.?$")
    if not wait_for("the log's lines", lambda: last in lines()[before:], 10):
        fail("%s: the log has %s" % (name, lines()[before:]))
    heard_once_in_order(name, said, lines()[before:], after, lead)
    return said


def scan_heard_fast(name, scans=1):
    """Return on the focused scan button, scans times in quick succession:
    the total is the first thing said of the last scan, within 5 s of its
    key, and the lines of that scan are each said once after it; an
    earlier scan's lines are not said after the last key."""
    before = len(lines())
    since = len(speech.poll())
    for _ in range(scans):
        xdotool("key", "--clearmodifiers", "Return")
    pressed = time.monotonic()
    if wait_for("the scan", lambda: sum(l.startswith("Всего крейтов") for l in lines()[before:])
                == scans, 15) is None:
        fail("%s: the log has %s" % (name, lines()[before:]))
    wanted_total = lines()[-1]
    crates = int(wanted_total.rsplit(" ", 1)[1])
    scan = lines()[-crates - 1:]
    heard = wait_for("the total", lambda: next(
        (i for i in range(since, len(speech.poll()))
         if speech.said[i].split("\n")[0].rstrip(".") == wanted_total), None), 15)
    said = quiet(since)
    steps.append(("%s [Return x%d]" % (name, scans), said))
    print("%-44s %s" % (name, " | ".join(t.replace("\n", " / ") for t in said)), flush=True)
    if heard is None:
        fail("%s: the total %r was not said first of an utterance: %s" % (name, wanted_total, said))
        return said
    seconds = speech.seen[heard] - pressed
    print("%-44s %.2f s" % ("  the total heard after the key", seconds), flush=True)
    steps.append(("  the total heard after the key: %.2f s" % seconds, []))
    if seconds > 5:
        fail("%s: the total came %.1f s after the key" % (name, seconds))
    # After the last key's echo, the last scan alone: its lines once, total first.
    echoes = [i for i, t in enumerate(said) if t.lower().startswith("return")]
    tail = said[echoes[-1] + 1:] if echoes else said
    heard_once_in_order(name + ", after the last key", tail, scan, lead=True)
    return said


def count_heard(name, said):
    """Where Orca says how many lines the log has, it says the log's count."""
    for text in said:
        match = re.search(r"List with (\d+) items?", text)
        if match and int(match.group(1)) != len(lines()):
            fail("%s: Orca said %s, the log has %d lines" % (name, text, len(lines())))


def shown(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def said_once(what, said, text):
    """A picked entry is said once, with the list it is back in."""
    count = len([t for t in said if utterance_of(text)(t)])
    if count != 1:
        fail("%s %r was said %d times: %s" % (what, text, count, said))


def numbers_presented(said, name, description):
    """The numbers Orca said of a field as it presented it: from its name to
    its description (a counter's own text changes are said after that)."""
    first = next((i for i, t in enumerate(said) if t.startswith(name)), None)
    if first is None:
        return None
    numbers = []
    for i, text in enumerate(said[first:]):
        if i == 0:
            text = text[len(name):]
        if text.startswith(description):
            break
        numbers += re.findall(r"\d+", text)
    return numbers


def counters_session():
    """SECONDS heard whole (Tab, Shift+Tab, back from another window,
    where-am-I) at 1, 3 and 5 digits while marks run, against its text read
    then; STARTS heard from SECONDS. The stand-in's crates QX-1, QX-3 and QX-5
    start from 0, 120 and 12340 second marks (the test's ZMKSIM_CRATES)."""
    description = "Счётчик секундных меток"
    xdotool("windowfocus", "--sync", window)
    step("window focused", expect=r"^Od push button")
    result_step("scan", ["Return"], "Всего крейтов: 3", lead=True)

    def control(role, name):
        found = wait_for(name, lambda: find(app, role, name), 10)
        if found is None:
            fail("no %s %r" % (role, name))
        return found

    def focus(node, expect):
        since = len(speech.poll())
        node.queryComponent().grabFocus()
        if wait_for("the focus", lambda: states(node).contains(pyatspi.STATE_FOCUSED), 10) is None:
            fail("%s did not take the focus" % node.name)
        wait_for("speech", lambda: any(re.search(expect, t) for t in speech.poll()[since:]), 10)
        quiet(since)

    def next_tick(field):
        """Waits for the counter's next change: Orca then has a whole mark
        period to present it before it changes again."""
        before = shown(field)
        wait_for("a mark", lambda: shown(field) != before, 10)

    def heard_whole(name, act, field, starts):
        """act (keys, or a function) brings the focus to SECONDS or asks
        where it is: Orca says the text SECONDS shows, and the STARTS count."""
        next_tick(field)
        low = int(shown(field))
        since = len(speech.poll())
        if callable(act):
            act()
        else:
            for key in act:
                xdotool("key", "--clearmodifiers", key)
        wait_for("speech", lambda: any(t.startswith("SECONDS") for t in speech.poll()[since:]),
                 10)
        said = quiet(since)
        high = int(shown(field))
        steps.append((name, said))
        print("%-44s %s" % (name, " | ".join(said)), flush=True)
        numbers = numbers_presented(said, "SECONDS", description)
        if not numbers or len(numbers) != 1 or not low <= int(numbers[0]) <= high:
            fail("%s: SECONDS showed %d to %d, Orca said %s" % (name, low, high, said))
        if not any(t.startswith("%s. STARTS: %s" % (description, starts)) for t in said):
            fail("%s: the STARTS count %s was not said: %s" % (name, starts, said))

    first = True
    for serial, keys in (("QX-3", ["Down"]), ("QX-5", ["Down"]), ("QX-1", ["Up", "Up"])):
        focus(selector, r"Крейт")
        step("open %s" % serial, keys, r"(?m)^Крейт %s открылся" % serial)
        if first:
            # Both mark sources internal, once: the panel keeps them.
            for name in ("Метки СЕКУНДА", "Метки СТАРТ:"):
                focus(control("combo box", name), name)
                step("Down to MARK_INTERNAL", ["Down"] * 5, r"MARK_INTERNAL")
            first = False
        focus(control("push button", "Запустить Секудные метки"), r"Запустить")
        result_step("start second marks", ["space"], "ЗАПУСК СЕКУНД!!!!")
        seconds = control("text", "SECONDS")
        starts = control("text", "STARTS")
        if serial == "QX-5":
            # A start mark: heard with SECONDS.
            focus(control("push button", "Метка СТАРТ"), r"Метка СТАРТ")
            result_step("make a start mark", ["space"], "СТАРТ!!!")
            if wait_for("STARTS", lambda: shown(starts) == "1", 10) is None:
                fail("STARTS shows %r after a start mark" % shown(starts))
        focus(control("combo box", "I/O 3"), r"I/O 3")
        heard_whole("Tab to SECONDS at %s" % serial, ["Tab"], seconds, shown(starts))
        heard_whole("where am I on SECONDS at %s" % serial, ["KP_Enter"], seconds, shown(starts))
        step("Tab", ["Tab"], r"Остановить Метки")
        heard_whole("Shift+Tab to SECONDS at %s" % serial, ["shift+Tab"], seconds, shown(starts))
        if serial == "QX-5":
            # Away to another window and back: the focus is said again. The
            # other window is one a screen reader follows, another of ours.
            program = os.readlink("/proc/%d/exe" % app.get_process_id())
            other = subprocess.Popen([program], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL,
                                     env=dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"))
            try:
                elsewhere = xdotool("search", "--sync", "--onlyvisible", "--pid",
                                    str(other.pid)).split()
                since = len(speech.poll())
                xdotool("windowfocus", "--sync", elsewhere[0])
                if wait_for("speech", lambda: any(t.startswith("Od") for t in
                                                  speech.poll()[since:]), 10) is None:
                    fail("the other window's focus was not said: %s" % speech.said[since:])
                quiet(since)
                heard_whole("back from another window at QX-5",
                            lambda: xdotool("windowfocus", "--sync", window), seconds,
                            shown(starts))
            finally:
                other.terminate()
                other.wait(10)
        digits = {"QX-1": 1, "QX-3": 3, "QX-5": 5}[serial]
        if len(shown(seconds)) != digits:
            fail("SECONDS shows %r at %s, not %d digits" % (shown(seconds), serial, digits))
    if failures:
        print("%d check(s) failed" % len(failures))
        finish(1)
    print("ok")
    finish(0)


if counters:
    counters_session()

xdotool("windowfocus", "--sync", window)
step("window focused", expect=r"^Od push button")

# A scan is heard at once, its total first, then its lines, with the focus on
# the button; scans in quick succession are heard as the last one alone.
scan_heard_fast("scan")
if scans_only:
    scan_heard_fast("three scans in quick succession", 3)
    if failures:
        print("%d check(s) failed" % len(failures))
        finish(1)
    print("ok")
    finish(0)
step("Tab to the crate selector", ["Tab"], r"Крейт editable combo box")
if not any("QX-C-000117" in t for t in steps[-1][1]):
    fail("Tab to the selector did not say its serial")
if short:
    # A pick from the opened list: the entry is said once.
    step("open the list", ["alt+Down"], r"List with 7 items")
    step("Down in the list", ["Down"], r"^QX-D-000342")
    said = result_step("Enter on QX-D-000342", ["Return"], "Интерфейс :TCP/IP",
                       after=r"Крейт editable combo box")
    said_once("the picked entry", said, "QX-D-000342")
    if failures:
        print("%d check(s) failed" % len(failures))
        finish(1)
    print("ok")
    finish(0)

# Each arrow says its serial, then what opening that crate logged.
result_step("Down opens a crate", ["Down"], "Интерфейс :TCP/IP", after=r"^QX-D-000342")
check_selected_is_field("after Down")
said = step("where am I after a value change", ["KP_Enter"], r"QX-D-000342")
if not any(t.startswith("Крейт") for t in said):
    fail("where am I after a value change does not name the selector: %s" % said)
result_step("Down", ["Down"], "Интерфейс :USB", after=r"^A-100-0051")
result_step("Up", ["Up"], "Интерфейс :TCP/IP", after=r"^QX-D-000342")
check_selected_is_field("after Up")

# The opened list speaks the entry under the cursor; Escape keeps the field's.
step("open the list", ["alt+Down"], r"List with 7 items")
step("Down in the list", ["Down"], r"^A-100-0051")
step("Escape", ["Escape"], r"Крейт editable combo box")
check_selected_is_field("after Escape from the list")

# A crate that does not open is heard as such.
step("open the list", ["alt+Down"], r"List with 7 items")
step("Down in the list to QX-C-OFFLINE", ["Down"] * 5, r"^QX-C-OFFLINE")
said = result_step("Enter on QX-C-OFFLINE", ["Return"], "Крейт неоткрылся, ошибка -9",
                   after=r"Крейт editable combo box")
said_once("the picked entry", said, "QX-C-OFFLINE")

# One Enter on an entry opens its crate once.
step("open the list", ["alt+Down"], r"List with 7 items")
step("Up in the list", ["Up"], r"^ЦЕХ2-QX-0009")
step("Up in the list", ["Up"], r"^QXD-TCP-00000042")
before = len(lines())
said = result_step("Enter on QXD-TCP-00000042", ["Return"], "Интерфейс :TCP/IP",
                   after=r"Крейт editable combo box")
said_once("the picked entry", said, "QXD-TCP-00000042")
time.sleep(2)  # past the moment a key given back by the bridge arrives
if opens_of("QXD-TCP-00000042", before) != 1:
    fail("one Enter opened the crate %d times: %s"
         % (opens_of("QXD-TCP-00000042", before), lines()[before:]))
check_selected_is_field("after the pick")

# The log: each key speaks the line that became current.
count_heard("Tab to the log", step("Tab to the log", ["Tab"], r"Журнал"))
last = lines()[-1]
step("End", ["End"], "^" + re.escape(last))
cells = children(log)
if not states(cells[-1]).contains(pyatspi.STATE_FOCUSED) or \
        any(states(c).contains(pyatspi.STATE_FOCUSED) for c in cells[:-1]):
    fail("after End the focused lines are %s"
         % [c.name for c in cells if states(c).contains(pyatspi.STATE_FOCUSED)])
step("Up", ["Up"], "^" + re.escape(lines()[-2]))
if not states(children(log)[-2]).contains(pyatspi.STATE_FOCUSED):
    fail("after Up the line above is not focused")
step("Home", ["Home"], "^" + re.escape(lines()[0]))
step("Down", ["Down"], "^" + re.escape(lines()[1]))

# The panel's controls, and empty entries heard as empty.
step("Tab", ["Tab"], r"Запустить Секудные метки push button")
step("Tab", ["Tab"], r"Метка СТАРТ push button")
step("Tab", ["Tab"], r"Прописать конфигурацию пинов push button")
result_step("write the pins", ["space"], "Параметры установлены!!")
step("Tab", ["Tab"], r"I/O 0 editable combo box")
step("Tab", ["Tab"], r"I/O 1 editable combo box")
step("Tab", ["Tab"], r"DIGOUT_EN check box")
step("Tab", ["Tab"], r"DIGOUT 0 editable combo box")
step("Down to DEFAULT (const LOW)", ["Down"] * 8, r"DEFAULT \(const LOW\)")
said = step("where am I after a value change", ["KP_Enter"], r"DEFAULT \(const LOW\)")
if not any(t.startswith("DIGOUT 0") for t in said):
    fail("where am I after a value change does not name DIGOUT 0: %s" % said)
step("open the list", ["alt+Down"], r"List with 13 items")
step("Down in the list to an empty entry", ["Down"], r"^пусто")
step("Escape", ["Escape"], r"DIGOUT 0 editable combo box")
step("Tab", ["Tab"], r"DIGOUT 1 editable combo box")
step("Tab", ["Tab"], r"Метки СЕКУНДА editable combo box")
step("Down to MARK_INTERNAL", ["Down"] * 5, r"MARK_INTERNAL")
step("open the list", ["alt+Down"], r"List with 11 items")
step("Down in the list to an empty entry", ["Down"], r"^пусто")
step("Escape", ["Escape"], r"Метки СЕКУНДА editable combo box")

# The counters: silent while marks are stopped, each value once while they run.
step("Tab to SECONDS", ["Tab"] * 4, r"SECONDS")
since = len(speech.poll())
time.sleep(3)
numbers = [t for t in speech.poll()[since:] if re.fullmatch(r"\d+\.?", t)]
steps.append(("SECONDS focused for 3 s, marks stopped", speech.said[since:]))
print("%-44s %s" % ("SECONDS focused 3 s, marks stopped", " | ".join(speech.said[since:])))
if numbers:
    fail("the stopped counter was spoken %d times: %s" % (len(numbers), numbers))
step("Shift+Tab to the start button", ["shift+Tab"] * 12, r"Запустить Секудные метки push button")
result_step("start second marks", ["space"], "ЗАПУСК СЕКУНД!!!!")
step("Tab to SECONDS", ["Tab"] * 12, r"SECONDS")
since = len(speech.poll())
time.sleep(5)
said = speech.poll()[since:]
steps.append(("SECONDS focused for 5 s, marks running", said))
print("%-44s %s" % ("SECONDS focused 5 s, marks running", " | ".join(said)))
numbers = [t.rstrip(".") for t in said if re.fullmatch(r"\d+\.?", t)]
if not numbers:
    fail("the running counter was not heard at all")
repeats = [a for a, b in zip(numbers, numbers[1:]) if a == b]
if repeats:
    fail("the counter's unchanged value was spoken again: %s" % numbers)

# A start mark, then the marks stopped, each heard from its button.
step("Tab to the start mark button", ["Tab"] * 6, r"Метка СТАРТ push button")
result_step("make a start mark", ["space"], "СТАРТ!!!")
count_heard("Shift+Tab to the stop button",
            step("Shift+Tab to the stop button", ["shift+Tab"] * 5, r"Остановить Метки +push button"))
result_step("stop the marks", ["space"], "СТОП СЕКУНД!!!!")

# The log cleared from its menu: the focus is back on the log, and said so.
count_heard("Tab to the log", step("Tab to the log", ["Tab"] * 3, r"Журнал"))
said = step("the log's menu", ["shift+F10"], r"Очистить!")
if any("frame" in t for t in said):
    fail("the log's menu said a window: %s" % said)
# ...and the result said: the log is empty, no count of lines.
said = step("Enter on Очистить!", ["Return"], r"^Журнал пуст")
if not any(re.match(r"^Журнал\.?$", t) for t in said):
    fail("after clearing, the focus on the log was not said: %s" % said)
if wait_for("the log cleared", lambda: log.childCount == 0) is None:
    fail("the log still has %d lines" % log.childCount)
said = step("where am I after clearing the log", ["KP_Enter"], r"^Журнал")
if any("List with" in t for t in said):
    fail("where am I on the empty log says lines: %s" % said)

if failures:
    print("%d check(s) failed" % len(failures))
    finish(1)
print("ok")
finish(0)

#!/usr/bin/env python3
"""qx_synch_cli end to end: the program as built, bound to the stand-in crate
library, on the stand-in's real clock and thread. Checks what the outputs say
and how the runs end; no check depends on how fast the machine is.
Usage: check_cli.py PROGRAM"""
import csv
import datetime
import errno
import fcntl
import io
import json
import os
import select
import signal
import subprocess
import sys
import tempfile
import termios
import threading
import time

program = sys.argv[1]
env = dict(os.environ, ZMKSIM_CRATES="QX-7:30:1,ПУЛЬТ-2:10:2,QXD-9:31:2,DEAD:31:2:-9")
failures = []


def check(condition, what, run=None):
    if not condition:
        failures.append(what + ("" if run is None else f"\n  status {run.returncode}\n  stdout:\n{run.stdout}\n  stderr:\n{run.stderr}"))


def cli(*args, timeout=30, extra_env=None, **kwargs):
    options = dict(stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    options.update(kwargs)
    return subprocess.run([program, *args], env=dict(env, **(extra_env or {})), text=True,
                          encoding="utf-8", timeout=timeout, **options)


def utc(text):
    return datetime.datetime.strptime(text, "%Y-%m-%dT%H:%M:%S.%f%z")


def own_messages(run):
    return [l for l in run.stderr.splitlines() if l.startswith("qx_synch_cli: ")]


scan_log = ["Нашёлся крейт: QX-7", "Нашёлся крейт: ПУЛЬТ-2", "Нашёлся крейт: QXD-9",
            "Нашёлся крейт: DEAD", "Всего крейтов: 4"]

# scan, in each format
r = cli("scan")
check(r.returncode == 0 and r.stdout == "QX-7\nПУЛЬТ-2\nQXD-9\nDEAD\n", "scan", r)
check(r.stderr.splitlines() == scan_log, "scan's log on stderr", r)
r = cli("--format", "json", "scan")
check(r.returncode == 0 and [json.loads(l) for l in r.stdout.splitlines()] ==
      [{"record": "crate", "serial": s, "simulated": True} for s in ["QX-7", "ПУЛЬТ-2", "QXD-9", "DEAD"]],
      "scan as JSON: the stand-in says it simulates", r)
r = cli("--format", "csv", "scan")
rows = list(csv.DictReader(io.StringIO(r.stdout, newline="")))
check(r.returncode == 0 and [(x["record"], x["serial"], x["simulated"]) for x in rows] ==
      [("crate", s, "yes") for s in ["QX-7", "ПУЛЬТ-2", "QXD-9", "DEAD"]], "scan as CSV", r)

# Each crate described: opened in turn; one that does not open is a fact, not a failure.
r = cli("--format", "json", "scan", "--describe")
rows = [json.loads(l) for l in r.stdout.splitlines()]
check(r.returncode == 0 and [(x["serial"], x.get("type_name"), x.get("interface_name"), x.get("qx"),
                              x.get("failed_call"), x.get("code"), x["simulated"]) for x in rows] ==
      [("QX-7", "ZMK_TYPE_C", "ZMK_IFACE_USB", True, None, None, True),
       ("ПУЛЬТ-2", "ZMK_TYPE_A", "ZMK_IFACE_TCPIP", False, None, None, True),
       ("QXD-9", "ZMK_TYPE_D", "ZMK_IFACE_TCPIP", True, None, None, True),
       ("DEAD", None, None, None, "ZMK_Open", -9, True)] and
      own_messages(r) == ["qx_synch_cli: крейт «DEAD» не открылся: ZMK_Open вернула -9"],
      "scan --describe", r)

# The version names the library bound: the build's stand-in.
r = cli("-V")
lines = r.stdout.splitlines()
library = os.path.join(os.path.dirname(os.path.dirname(os.path.realpath(program))), "libzmkapi.so")
check(r.returncode == 0 and len(lines) == 2 and lines[0].startswith("qx_synch_cli ") and
      lines[1].startswith("библиотека крейтов: ") and
      lines[1].split(": ", 1)[1] == os.path.realpath(library),
      f"-V names {library}", r)

# A whole set-up and a 3-second watch, the serial typed in another case.
r = cli("-c", "qx-7", "info", "pins", "DIG_IN1", "DIG_IN2", "DIGOUT", "DEF_VAL", "SECOND_OUT",
        "START_OUT", "on", "seconds-start", "MARK_INTERNAL", "start-mark", "mark_internal",
        "watch", "3", "seconds-stop")
check(r.returncode == 0, "set-up", r)
log = r.stderr.splitlines()
expected = scan_log + ["Крейт QX-7 открылся", "Информация о крейте:", "Тип Крейта: ZMK-C",
                       "Интерфейс :USB", "Параметры установлены!!", "ЗАПУСК СЕКУНД!!!!", "СТАРТ!!!"]
check(log[:len(expected)] == expected and log[-1] == "СТОП СЕКУНД!!!!", "set-up's log lines", r)
out = r.stdout.splitlines()
check(out[:4] == ["Крейт: QX-7", "Тип: ZMK-C", "Интерфейс: USB", "Серия QX: да"], "info", r)
rows = [l.split(" ") for l in out[4:]]
check(all(len(x) == 8 for x in rows), "text samples of eight columns", r)
samples = [(int(x[0]), int(x[2]), int(x[3])) for x in rows]
ms = [s[0] for s in samples]
stamps = [utc(x[1]) for x in rows]
check(all(t.utcoffset() == datetime.timedelta(0) for t in stamps) and stamps == sorted(stamps),
      "UTC wall times, in order", r)
check(2 <= len(samples) <= 31, f"3-second watch took {len(samples)} samples (at most 31 fit)", r)
check(ms == sorted(set(ms)) and ms[-1] >= 3000 and ms[0] < 1000, f"sample times {ms}", r)
check(all(b[1] >= a[1] for a, b in zip(samples, samples[1:])) and samples[-1][1] >= 1,
      "second marks counted on", r)
check(all(s[2] == 1 for s in samples), "one start mark, made before the watch", r)
summary = [m for m in own_messages(r) if "итог:" in m]
check(len(own_messages(r)) == 1 and len(summary) == 1 and "сбоев счёта секунд 0:" in summary[0],
      "a healthy internal source: no report, a summary of no fault", r)

# Watches in the other formats.
r = cli("--format", "json", "-c", "QXD-9", "seconds-start", "5", "watch", "1")
rows = [json.loads(l) for l in r.stdout.splitlines()]
check(r.returncode == 0 and len(rows) > 1 and
      all(x["record"] == "sample" and x["serial"] == "QXD-9" and {"ms", "utc", "seconds", "starts", "expected", "drift", "behind"} <= set(x)
          for x in rows[:-1]) and rows[-2]["ms"] >= 1000 and
      (rows[-1]["record"], rows[-1]["samples"], rows[-1]["faults"], rows[-1]["end"]) == ("summary", len(rows) - 1, 0, "complete"),
      "watch as JSON, its summary last", r)
# One table: one header, the same columns in every row.
r = cli("--format", "csv", "-c", "qxd-9", "info", "watch", "1")
table = list(csv.reader(io.StringIO(r.stdout, newline="")))
header = table[0]
rows = [dict(zip(header, x)) for x in table[1:]]
check(r.returncode == 0 and header[0] == "record" and all(len(x) == len(header) for x in table) and
      (rows[0]["record"], rows[0]["serial"], rows[0]["type_code"], rows[0]["type"], rows[0]["interface_name"],
       rows[0]["qx"]) == ("crate", "QXD-9", "31", "ZMK-D", "ZMK_IFACE_TCPIP", "yes") and
      len(rows) > 3 and all(x["record"] == "sample" and x["serial"] == "QXD-9" and x["ms"].isdigit()
                            and utc(x["utc"]) for x in rows[1:-1]) and
      (rows[-1]["record"], rows[-1]["samples"], rows[-1]["end"]) == ("summary", str(len(rows) - 2), "complete"),
      "watch as CSV, its summary last", r)

# Usage errors, a missing crate, a failed open, a refused step.
for args, says in [((), "нужна команда"), (("-c", "QX-7", "pins", "0", "0", "0", "0", "0", "BOGUS", "on"),
                                           "«BOGUS» для DIGOUT2"),
                   (("-c", "QX-7", "start-mark", "65536"), "«65536» для SOURCE"),
                   (("--format", "yaml", "scan"), "«yaml»")]:
    r = cli(*args)
    check(r.returncode == 2 and r.stdout == "" and says in r.stderr and
          "Нашёлся" not in r.stderr, f"usage error {args}", r)
r = cli("-c", "QX-8", "info")
check(r.returncode == 1 and r.stdout == "" and
      own_messages(r) == ["qx_synch_cli: крейт «QX-8» не найден; найдены: QX-7, ПУЛЬТ-2, QXD-9, DEAD"],
      "missing crate", r)
r = cli("-c", "dead", "info")
check(r.returncode == 1 and r.stdout == "" and r.stderr.splitlines()[-2] == "Крейт неоткрылся, ошибка -9" and
      own_messages(r) == ["qx_synch_cli: крейт «DEAD» не открылся: ZMK_Open вернула -9; ни один шаг не выполнен"],
      "failed open", r)
r = cli("-c", "пульт-2", "info", "seconds-start", "MARK_INTERNAL")
check(r.returncode == 1 and r.stdout == "" and "не серии QX" in r.stderr and
      "ЗАПУСК" not in r.stderr and "Незапустились" not in r.stderr, "refused on a ZMK-A", r)


def started_watch(*options, before=(), samples=3, **kwargs):
    """The watch under way: its first samples read (a signal before the watch would end the process)."""
    p = subprocess.Popen([*before, program, *options, "-c", "QX-7", "seconds-start", "MARK_INTERNAL", "watch",
                          "0", "seconds-stop"], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kwargs)
    for _ in range(samples):
        p.stdout.readline()
    return p


def ended(p, timeout=20):
    """Waits for the program; one that does not end is killed, never left behind."""
    try:
        return p.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        p.kill()
        p.communicate()
        return b"", b"did not end within %d s" % timeout


# Each signal ends the watch with its summary; the step after it runs; status 0.
# Whatever the interval: the sleep until the next sample lets the signals in.
for sig, options in ((signal.SIGINT, ()), (signal.SIGINT, ("--interval", "1h")), (signal.SIGTERM, ()),
                     (signal.SIGHUP, ())):
    p = started_watch(*options, samples=1 if options else 3)
    if options:
        time.sleep(0.5)  # asleep until the next sample, an hour away
    p.send_signal(sig)
    out, err = ended(p)
    err = err.decode()
    check(p.returncode == 0 and "qx_synch_cli: итог: отсчётов" in err and err.endswith("СТОП СЕКУНД!!!!\n"),
          f"{sig.name} {' '.join(options)}: status {p.returncode}, stderr:\n{err}")

# A reader that goes away ends the watch quietly.
p = started_watch()
p.stdout.close()
err = ended(p)[1].decode()
check(p.returncode == 0 and "не удалось" not in err and err.endswith("СТОП СЕКУНД!!!!\n"),
      f"closed pipe: status {p.returncode}, stderr:\n{err}")

# Started to ignore SIGHUP (nohup): it stays ignored, and the watch goes on to Ctrl+C.
p = started_watch(before=("nohup",))
p.send_signal(signal.SIGHUP)
time.sleep(0.5)
going = p.poll() is None
p.send_signal(signal.SIGINT)
err = ended(p)[1].decode()
check(going and p.returncode == 0 and err.count("итог:") == 1 and err.endswith("СТОП СЕКУНД!!!!\n"),
      f"nohup, SIGHUP: running after it {going}, status {p.returncode}, stderr:\n{err}")

# timeout(1) signals the program, then its process group: one signal, never the process killed.
# (3 s: the watch has begun by then even on a loaded machine; a signal before it ends the process.)
for sig in ("INT", "TERM"):
    r = subprocess.run(["timeout", "--preserve-status", "-s", sig, "3", program, "-c", "QX-7", "seconds-start",
                        "MARK_INTERNAL", "watch", "0", "seconds-stop"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True, encoding="utf-8", timeout=30)
    check(r.returncode == 0 and "итог: отсчётов" in r.stderr and r.stderr.endswith("СТОП СЕКУНД!!!!\n"),
          f"timeout -s {sig}", r)


# CSV and JSON end with the summary, which says a signal ended the watch.
for fmt in ("csv", "json"):
    p = subprocess.Popen([program, "--format", fmt, "-c", "QX-7", "seconds-start", "MARK_INTERNAL", "watch", "0"],
                         env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    for _ in range(3):
        p.stdout.readline()
    p.send_signal(signal.SIGTERM)
    out, err = ended(p)
    last = out.decode().splitlines()[-1] if out else ""
    check(p.returncode == 0 and (last.startswith("summary,QX-7,") and last.endswith(",signal") if fmt == "csv"
                                 else json.loads(last or "{}").get("end") == "signal"),
          f"SIGTERM, {fmt}: status {p.returncode}, last line {last!r}, stderr:\n{err.decode()}")


class Lines:
    """A process's stderr read on a thread of its own, so that a test can wait for a line."""

    def __init__(self, process):
        self.process = process
        self.lines, self.cond = [], threading.Condition()
        self.thread = threading.Thread(target=self._read, args=(process.stderr,), daemon=True)
        self.thread.start()

    def _read(self, stream):
        for raw in stream:
            with self.cond:
                self.lines.append(raw.decode())
                self.cond.notify_all()

    def wait_for(self, text, timeout=20):
        with self.cond:
            return self.cond.wait_for(lambda: any(text in l for l in self.lines), timeout)

    def text(self):
        with self.cond:
            return "".join(self.lines)

    def ended(self, timeout=20):
        """Waits for the process and the end of its stderr; one that does not end is killed."""
        try:
            self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            with self.cond:
                self.lines.append(f"did not end within {timeout} s")
        self.thread.join(timeout)


def two_watches(**kwargs):
    """Two watches, the first under way; its stderr read as it comes."""
    p = subprocess.Popen([program, "-c", "QX-7", "watch", "0", "watch", "0", "seconds-stop"], env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kwargs)
    log = Lines(p)
    if select.select([p.stdout], [], [], 20)[0]:
        p.stdout.readline()
    return p, log


# A second Ctrl+C typed at the terminal ends the process at once, also while a
# later watch runs: the terminal's, the program's controlling one, sends it.
master, slave = os.openpty()
p, log = two_watches(stdin=slave, start_new_session=True,
                     preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
os.close(slave)
os.write(master, b"\x03")
first = log.wait_for("итог:")
os.write(master, b"\x03")
log.ended()
os.close(master)
check(first and p.returncode == -signal.SIGINT and log.text().count("итог:") == 1 and
      "СТОП" not in log.text(), f"second Ctrl+C at the terminal: status {p.returncode}, stderr:\n{log.text()}")

# A second copy from the process that sent the first, after the first was
# handled, is the same signal: the later watch goes on. Another one from it a
# second later is a signal of its own and ends the process.
p, log = two_watches()
p.send_signal(signal.SIGINT)
first = log.wait_for("итог:")
p.send_signal(signal.SIGINT)
time.sleep(0.5)
going = p.poll() is None
time.sleep(0.6)
p.send_signal(signal.SIGINT)
log.ended()
check(first and going and p.returncode == -signal.SIGINT and log.text().count("итог:") == 1 and
      "СТОП" not in log.text(), f"the same sender's copy, then another: running after the copy {going}, "
      f"status {p.returncode}, stderr:\n{log.text()}")

# A reader that stalls: the program blocks writing a full pipe; SIGTERM still
# ends the watch at once, with its summary, and the step after it runs. The
# data read afterwards are whole lines.
read_end, write_end = os.pipe()
p = subprocess.Popen([program, "--interval", "1ms", "-c", "QX-7", "watch", "0", "seconds-stop"],
                     env=env, stdout=write_end, stderr=subprocess.PIPE)
os.close(write_end)
log = Lines(p)
blocked = False
deadline = time.monotonic() + 20
buffered = -1
while time.monotonic() < deadline:
    # The pipe is full when what it holds stops growing.
    held = int.from_bytes(fcntl.ioctl(read_end, termios.FIONREAD, b"\0\0\0\0"), sys.byteorder)
    if held == buffered and held > 0:
        blocked = True
        break
    buffered = held
    time.sleep(0.5)
p.send_signal(signal.SIGTERM)
log.ended()
data = b""
while chunk := os.read(read_end, 65536):
    data += chunk
os.close(read_end)
check(blocked and p.returncode == 0 and "итог:" in log.text() and log.text().endswith("СТОП СЕКУНД!!!!\n")
      and data.endswith(b"\n"), f"SIGTERM with a stalled reader: blocked {blocked}, status "
      f"{p.returncode}, {len(data)} bytes of data, stderr:\n{log.text()}")

# The program stopped (SIGSTOP) and continued: its own pause, never the crate's stall or double mark.
p = subprocess.Popen([program, "-c", "QX-7", "seconds-start", "MARK_INTERNAL", "watch", "0", "seconds-stop"],
                     env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
log = Lines(p)
log.wait_for("ЗАПУСК СЕКУНД")
time.sleep(1.2)
p.send_signal(signal.SIGSTOP)
time.sleep(2.5)
p.send_signal(signal.SIGCONT)
time.sleep(2.5)
p.send_signal(signal.SIGINT)
log.ended()
err = log.text()
check(p.returncode == 0 and "программа сама стояла" in err and "стоит на" not in err and
      "вырос на" not in err and "сбоев счёта секунд 0:" in err, f"SIGSTOP: status {p.returncode}, stderr:\n{err}")

# Marks that run slow or fast, or never come (a cable unplugged): reported at
# once; with --fail-on-fault it ends the run with status 3 and the steps after
# it do not run.
for period, says in (("1200", "идут медленнее часов"), ("405", "лишних меток секунд"),
                     ("3600000", "но ни одной нет")):
    r = cli("--fail-on-fault", "-c", "QX-7", "seconds-start", "MARK_INTERNAL", "watch", "10", "seconds-stop",
            extra_env={"ZMKSIM_MARK_PERIOD_MS": period})
    reports = [m for m in own_messages(r) if " мс: " in m and "итог:" not in m]
    check(r.returncode == 3 and len(reports) == 1 and says in reports[0] and
          "СТОП СЕКУНД" not in r.stderr, f"marks every {period} ms", r)

# One mark lost (ZMKSIM_MISS_MARK): exactly one fault, a missed mark, and the
# drift -1 at the end; a value that is no mark number is reported and ignored.
r = cli("-c", "QX-7", "seconds-start", "MARK_INTERNAL", "watch", "4.5",
        extra_env={"ZMKSIM_MISS_MARK": "2"})
summary = own_messages(r)[-1]
check(r.returncode == 0 and "сбоев счёта секунд 1: пропусков 1," in summary and "в конце -1" in summary and
      "пропущено меток: 1" in summary, "ZMKSIM_MISS_MARK=2", r)
r = cli("-c", "QX-7", "seconds-start", "MARK_INTERNAL", "watch", "2.5",
        extra_env={"ZMKSIM_MISS_MARK": "x"})
check(r.returncode == 0 and "zmksim: ZMKSIM_MISS_MARK=x is no mark number" in r.stderr and
      "сбоев счёта секунд 0:" in own_messages(r)[-1], "ZMKSIM_MISS_MARK=x", r)

# Outputs that cannot be written fail the run; a closed stdout is not written over.
# (Closed, descriptor 1 would be the next file opened, Qt's event descriptor among them.)
r = cli("scan", stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=lambda: os.close(1),
        extra_env={"LC_ALL": "C"})
check(r.returncode == 1 and "не удалось вывести данные: " + os.strerror(errno.EBADF) in r.stderr,
      "scan >&-", r)
with open("/dev/full", "w") as full:
    r = cli("--help", stdout=full, stderr=subprocess.PIPE)
    check(r.returncode == 1 and "не удалось вывести справку" in r.stderr, "--help >/dev/full", r)
    r = cli("-V", stdout=full, stderr=subprocess.PIPE)
    check(r.returncode == 1 and "не удалось вывести версию" in r.stderr, "-V >/dev/full", r)
    r = cli("scan", stdout=subprocess.PIPE, stderr=full)
    check(r.returncode == 1 and r.stdout.startswith("QX-7\n"), "scan 2>/dev/full", r)
r = cli("-c", "QX-7", "info", stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=lambda: os.close(2))
check(r.returncode == 1 and r.stdout.startswith("Крейт: QX-7\n"), "2>&-", r)

# -o FILE: the data there, nothing on stdout; a file that cannot be made is a failure.
with tempfile.TemporaryDirectory() as folder:
    path = os.path.join(folder, "record.json")
    r = cli("--format", "json", "-o", path, "-c", "QXD-9", "watch", "0.3")
    with open(path, encoding="utf-8") as f:
        records = [json.loads(l) for l in f]
    # The last sample is due at 300 ms; a loaded machine may take it a little late.
    check(r.returncode == 0 and r.stdout == "" and 300 <= [x["ms"] for x in records][-1] < 400, "-o FILE", r)
    r = cli("-o", os.path.join(folder, "no", "such"), "scan")
    check(r.returncode == 1 and r.stdout == "" and "не удалось открыть" in r.stderr and
          "Нашёлся" not in r.stderr, "-o into a missing folder", r)
    # A run that fails before its first record leaves the file as it was.
    kept = os.path.join(folder, "keep.csv")
    for args, status in ((("-c", "NOSUCH", "info"), 1), (("-c", "DEAD", "info"), 1),
                         (("-c", "пульт-2", "seconds-start", "5"), 1), (("-c", "QX-7", "watch", "5x"), 2)):
        with open(kept, "wb") as f:
            f.write(b"record,serial\ncrate,QX-7\n")
        r = cli("--format", "csv", "-o", kept, *args)
        with open(kept, "rb") as f:
            check(r.returncode == status and f.read() == b"record,serial\ncrate,QX-7\n",
                  f"-o keep.csv {' '.join(args)} leaves the file", r)
    r = cli("-o", "-", "-c", "QX-7", "info", cwd=folder)
    check(r.returncode == 0 and r.stdout.startswith("Крейт: QX-7\n") and
          sorted(os.listdir(folder)) == ["keep.csv", "record.json"], "-o - is stdout", r)

for f in failures:
    print("FAIL:", f)
print(f"qx_synch_cli end to end: {'ok' if not failures else f'{len(failures)} failed'}")
sys.exit(1 if failures else 0)

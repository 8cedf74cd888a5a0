#!/usr/bin/env python3
"""qx_synch_cli's data read back by Python's own CSV and JSON readers, over the
scripted fake library: serials holding a newline, CR, a comma and quotes, ESC,
DEL and a backslash; a library whose listing or identification fails.
Usage: check_cli_data.py PROGRAM (the program over the fake: cli_over_fake)"""
import csv
import io
import json
import os
import subprocess
import sys

program = sys.argv[1]
failures = []
serials = ["A\nТип: X", "B\rC", 'E,"F', "Ж\x1b[31m", "G\x7f\\"]
shown = ["A\\x0AТип: X", "B\\x0DC", 'E,"F', "Ж\\x1B[31m", "G\\x7F\\"]
crates = ",".join(s.encode("cp1251").hex() + ":30:1" for s in serials)


def check(condition, what, run=None):
    if not condition:
        failures.append(what + ("" if run is None else
                                f"\n  status {run.returncode}\n  stdout: {run.stdout!r}\n  stderr: {run.stderr!r}"))


def cli(*args, crates=crates, fail=""):
    run = subprocess.run([program, *args], env=dict(os.environ, FAKEZMK_CRATES=crates, FAKEZMK_FAIL=fail),
                         capture_output=True, timeout=30)
    # Never anything but UTF-8.
    run.stdout, run.stderr = run.stdout.decode("utf-8"), run.stderr.decode("utf-8")
    return run


def table(text):
    return list(csv.reader(io.StringIO(text, newline="")))


def objects(text):
    """One JSON object a line, lines ending in LF; None if any line is not one."""
    try:
        return [json.loads(line) for line in text.split("\n")[:-1]]
    except json.JSONDecodeError:
        return None


# Text: one line a serial, escaped; no line on stderr but the controller's own.
r = cli("scan")
check(r.returncode == 0 and r.stdout == "".join(s + "\n" for s in shown), "scan as text", r)
log = r.stderr.split("\n")
check(log == ["Нашёлся крейт: " + s for s in shown] + ["Всего крейтов: 5", ""], "scan's log, one line a crate", r)

# CSV and JSON: the serials exactly as the library gave them.
r = cli("--format", "csv", "scan")
rows = table(r.stdout)
check(r.returncode == 0 and rows[0][:2] == ["record", "serial"] and
      [x[1] for x in rows[1:]] == serials and all(len(x) == len(rows[0]) for x in rows), "scan as CSV", r)
r = cli("--format", "json", "scan", "--describe")
described = objects(r.stdout)
check(r.returncode == 0 and described is not None and [o["serial"] for o in described] == serials and
      all(o["type_name"] == "ZMK_TYPE_C" for o in described), "scan --describe as JSON", r)

# A run's CSV is one table: the crate and its samples under one header.
r = cli("--format", "csv", "-c", "b\rc", "info", "watch", "1")
rows = table(r.stdout)
header = rows[0] if rows else []
records = [dict(zip(header, x)) for x in rows[1:]]
check(r.returncode == 0 and all(len(x) == len(header) for x in rows) and header.count("record") == 1 and
      records[0]["record"] == "crate" and records[0]["serial"] == "B\rC" and len(records) >= 3 and
      all(x["record"] == "sample" and x["serial"] == "B\rC" for x in records[1:-1]) and
      (records[-1]["record"], records[-1]["serial"], records[-1]["end"]) == ("summary", "B\rC", "complete"),
      "info and watch as one CSV table, its summary last", r)
r = cli("--format", "json", "-c", "A\nТип: X", "info")
check(r.returncode == 0 and [o["serial"] for o in objects(r.stdout) or []] == serials[:1],
      "info as JSON, the serial typed exactly", r)
r = cli("-c", "A\nТип: X", "info")
check(r.returncode == 0 and r.stdout.startswith("Крейт: A\\x0AТип: X\nТип: ZMK-C\n"), "info as text", r)

# A failed listing: a failed step with its code, whatever the list holds.
for args in [("scan",), ("--format", "json", "scan"), ("--format", "csv", "-d", "scan"), ("-c", "B\rC", "info")]:
    r = cli(*args, fail="GetCrates=-9")
    check(r.returncode == 1 and r.stdout == "" and
          r.stderr.splitlines()[-1].startswith("qx_synch_cli: список крейтов не получен: ZMK_GetCrates вернула -9"),
          f"failed listing {args}", r)

# A failed identification: a failed step, not an unknown crate outside the series.
for args in [("-c", "QX-1", "info", "pins", "0", "0", "0", "0", "0", "0", "on"), ("--format", "json", "-c", "QX-1", "info")]:
    r = cli(*args, crates="51582d31:30:1", fail="GetCrateInfo=-9")
    check(r.returncode == 1 and r.stdout == "" and "не серии QX" not in r.stderr and
          r.stderr.splitlines()[-1] ==
          "qx_synch_cli: крейт «QX-1» не опознан: ZMK_GetCrateInfo вернула -9; ни один шаг не выполнен",
          f"failed identification {args}", r)

for f in failures:
    print("FAIL:", f)
print(f"qx_synch_cli data read back: {'ok' if not failures else f'{len(failures)} failed'}")
sys.exit(1 if failures else 0)

#!/usr/bin/env python3
"""Two watches of qx_synch_cli, one crate losing its second mark, into one textfile
folder; Debian's node_exporter and Prometheus, started here on free ports of
127.0.0.1, read them. Checks the files with promtool, node_exporter's page,
a PromQL query's answer and the fault alert firing for the faulty crate only.

check_prometheus.py QX_SYNCH_CLI RULES_FILE [NOTES_DIR]
With NOTES_DIR, what was seen is written there as well."""
import ctypes
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

CLI, RULES = sys.argv[1], sys.argv[2]
NOTES = sys.argv[3] if len(sys.argv) > 3 else None
CLEAN, FAULTY = "QX-C-000117", "QX-D-000342"
DEADLINE = time.monotonic() + 45

children = []


def die_with_us():
    # Whatever ends this script, SIGKILL included, ends the servers too.
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    os.setpgid(0, 0)


def start(argv, log, env=None):
    process = subprocess.Popen(argv, stdout=log, stderr=subprocess.STDOUT, env=env,
                               preexec_fn=die_with_us)
    children.append(process)
    return process


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def get(url):
    with urllib.request.urlopen(url, timeout=5) as answer:
        return answer.read().decode()


def query(base, promql):
    answer = json.loads(get(base + "/api/v1/query?" + urllib.parse.urlencode({"query": promql})))
    assert answer["status"] == "success", answer
    return answer["data"]["result"]


def wait_for(what, test):
    while time.monotonic() < DEADLINE:
        try:
            result = test()
            if result:
                return result
        except OSError:
            pass
        time.sleep(0.25)
    sys.exit(f"FAIL: {what} not seen in time")


def note(name, text):
    print(f"--- {name}\n{text.rstrip()}")
    if NOTES:
        with open(os.path.join(NOTES, name), "w") as f:
            f.write(text)


def main(work):
    textfile = os.path.join(work, "textfile")
    os.mkdir(textfile)
    logs = {name: open(os.path.join(work, name + ".log"), "w")
            for name in ("node", "prometheus", CLEAN, FAULTY)}
    node_port, prometheus_port = free_port(), free_port()

    start(["prometheus-node-exporter", "--collector.disable-defaults", "--collector.textfile",
           "--collector.textfile.directory=" + textfile,
           f"--web.listen-address=127.0.0.1:{node_port}"], logs["node"])
    config = os.path.join(work, "prometheus.yml")
    with open(config, "w") as f:
        f.write(f"""global:
  scrape_interval: 1s
  evaluation_interval: 1s
rule_files:
  - {RULES}
scrape_configs:
  - job_name: node
    static_configs:
      - targets: ['127.0.0.1:{node_port}']
""")
    start(["prometheus", "--config.file=" + config, "--storage.tsdb.path=" + os.path.join(work, "data"),
           f"--web.listen-address=127.0.0.1:{prometheus_port}"], logs["prometheus"])
    base = f"http://127.0.0.1:{prometheus_port}"
    wait_for("Prometheus ready", lambda: "Ready" in get(base + "/-/ready"))

    watches = {}
    for serial, missed in ((CLEAN, "0"), (FAULTY, "2")):
        env = dict(os.environ, ZMKSIM_MISS_MARK=missed)
        watches[serial] = start([CLI, "-q", "--metrics-file",
                                 os.path.join(textfile, f"qx_synch-{serial}.prom"), "-o",
                                 os.path.join(work, serial + ".txt"), "-c", serial,
                                 "seconds-start", "MARK_INTERNAL", "watch", "0", "seconds-stop"],
                                logs[serial], env)

    faulty = f'serial="{FAULTY}"'
    wait_for("the faulty crate's fault count in Prometheus",
             lambda: query(base, f"sum(qx_synch_health_faults_total{{{faulty}}}) >= 1"))
    alerts = wait_for("the fault alert firing", lambda: [
        a for a in json.loads(get(base + "/api/v1/alerts"))["data"]["alerts"]
        if a["labels"]["alertname"] == "QxSynchHealthFault" and a["state"] == "firing"])

    node_page = get(f"http://127.0.0.1:{node_port}/metrics")
    node_lines = [line for line in node_page.splitlines()
                  if line.startswith(("qx_synch_", "node_textfile_scrape_error"))]
    note("node_exporter.txt", "\n".join(node_lines) + "\n")
    assert "node_textfile_scrape_error 0" in node_lines, node_lines
    for serial in (CLEAN, FAULTY):
        assert any(f'serial="{serial}"' in line and line.startswith("qx_synch_watch_running")
                   and line.endswith(" 1") for line in node_lines), serial

    for serial in (CLEAN, FAULTY):
        path = os.path.join(textfile, f"qx_synch-{serial}.prom")
        with open(path, "rb") as f:
            checked = subprocess.run(["promtool", "check", "metrics"], stdin=f,
                                     capture_output=True, text=True, timeout=20)
        assert checked.returncode == 0, checked.stdout + checked.stderr
        assert checked.stdout + checked.stderr == "", checked.stdout + checked.stderr

    answers = {}
    for promql in (
            f"qx_synch_drift_marks{{{faulty}}}",
            "sum by (serial) (qx_synch_health_faults_total)",
            f'qx_synch_drift_marks{{serial="{CLEAN}"}}'):
        answers[promql] = query(base, promql)
    note("promql.json", json.dumps(answers, indent=1) + "\n")
    drift = float(answers[f"qx_synch_drift_marks{{{faulty}}}"][0]["value"][1])
    assert drift <= -1, drift
    faults = {r["metric"]["serial"]: float(r["value"][1])
              for r in answers["sum by (serial) (qx_synch_health_faults_total)"]}
    assert faults[FAULTY] >= 1 and faults[CLEAN] == 0, faults

    note("alerts.json", json.dumps(alerts, indent=1) + "\n")
    assert {a["labels"]["serial"] for a in alerts} == {FAULTY}, alerts
    assert "missing" in {a["labels"]["kind"] for a in alerts}, alerts
    rules = json.loads(get(base + "/api/v1/rules"))["data"]["groups"][0]["rules"]
    assert all(r["health"] == "ok" for r in rules), rules

    # The watches end as Ctrl+C would end them: their files say so.
    for serial, process in watches.items():
        process.send_signal(signal.SIGINT)
        assert process.wait(timeout=10) == 0, (serial, open(logs[serial].name).read())
        with open(os.path.join(textfile, f"qx_synch-{serial}.prom")) as f:
            assert f'qx_synch_watch_running{{serial="{serial}",type="ZMK-' in f.read()
    with open(os.path.join(textfile, f"qx_synch-{FAULTY}.prom")) as f:
        text = f.read()
        note("metrics-file.prom", text)
        assert f'qx_synch_watch_running{{serial="{FAULTY}",type="ZMK-D"}} 0\n' in text, text
    assert sorted(os.listdir(textfile)) == [f"qx_synch-{CLEAN}.prom", f"qx_synch-{FAULTY}.prom"]
    print("ok")


work = tempfile.mkdtemp(prefix="qx-prometheus-")
try:
    main(work)
finally:
    for child in children:
        if child.poll() is None:
            try:
                os.killpg(child.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        child.wait()
    shutil.rmtree(work, ignore_errors=True)

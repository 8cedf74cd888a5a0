"""A screen reader's reads, without its speech: on every object shown or
child added it reads the object's name and role, as Orca does when it handles
the event. Writes "READS FAILED LINES" to the file given once it stops (SIGTERM): the
reads, those that failed (the object gone, the program not answering) and the
lines the notifications read carried.
Usage: reader.py READY_FILE COUNT_FILE"""
import os
import signal
import sys

import pyatspi

ready_file, count_file = sys.argv[1], sys.argv[2]
reads = failed = lines = 0


def read(event):
    global reads, failed, lines
    try:
        source = event.source
        name = source.name
        if source.getRole() == pyatspi.ROLE_NOTIFICATION and name:
            lines += name.count("\n") + 1
        reads += 1
    except Exception as error:
        failed += 1
        if os.environ.get("READER_LOG"):
            with open(os.environ["READER_LOG"], "a") as out:
                out.write("%r\n" % error)


def stop(*_):
    with open(count_file, "w") as out:
        out.write("%d %d %d\n" % (reads, failed, lines))
    pyatspi.Registry.stop()


signal.signal(signal.SIGTERM, stop)
pyatspi.Registry.registerEventListener(read, "object:state-changed:showing",
                                       "object:children-changed")
with open(ready_file, "w") as out:
    out.write("ready\n")
pyatspi.Registry.start()
stop()

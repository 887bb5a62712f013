#!/usr/bin/python3
"""The event log of Sample.exe under Wine: `--trace` driven with the mouse and keyboard writes the
same lines as the same session on the headless runtime (headless_trace.exe), `--trace=json` one
object a line, and a reader that goes away ends the trace, not the program.

    events_test.py BUILD_DIR FORM_DEFINITION CASE

The sessions, the probe and the waits are window_test.py's: each case has its own X server and
copy of the prefix, and ends every process it started however it ends.
"""
import difflib
import json
import os
import signal
import subprocess
import sys
import threading

import window_test
from window_test import DEADLINE, Failure, Session, Window, check, wait_for

CAPTION = window_test.CAPTION


def untimed(lines):
    """The lines without their times: an outermost line loses its time, the others the margin
    under it. The real window's times are the wall clock's, the headless one's its own."""
    out = []
    margin = 0
    for line in lines:
        if line[:1].isdigit():
            margin = line.find("  ") + 2
            out.append(line[margin:])
        else:
            out.append(line[margin:])
    return out


def start_traced(session, names, option, output):
    """Sample.exe with `option`, its standard output `output`; the window once it is blue."""
    session.program = session._spawn(["wine", os.path.join(session.build, "Sample.exe"), option],
                                     env=session.env(), stdout=output, stderr=subprocess.PIPE)
    session.wait_window()
    window = Window(session, names)
    window.wait("the blue surface", lambda s: window.surface() == (0, 0, 255))
    return window


class Trace:
    """The trace file as the program writes it."""

    def __init__(self, path):
        self.path = path

    def raw(self):
        with open(self.path, "rb") as f:
            return f.read()

    def lines(self):
        # Only whole lines: the last one may be half written.
        return [line.decode("utf-8") for line in self.raw().split(b"\r\n")[:-1]]

    def count(self, untimed_line):
        return untimed(self.lines()).count(untimed_line)

    def wait(self, untimed_line, n=1):
        try:
            wait_for(f"{n} x {untimed_line!r} in the trace",
                     lambda: self.count(untimed_line) >= n)
        except Failure as failure:
            raise Failure(f"{failure}; the trace:\n" + "\n".join(self.lines())) from None


def headless_lines(session, ticks):
    run = subprocess.run(["wine", os.path.join(session.build, "headless_trace.exe"), str(ticks)],
                         env=session.env(display=False), capture_output=True, text=True,
                         timeout=DEADLINE, check=False)
    check("headless_trace's status", run.returncode, 0)
    return run.stdout.splitlines()


def case_trace(build, definition, names):
    with Session(build) as session:
        path = os.path.join(session.work, "trace")
        with open(path, "wb") as output:
            window = start_traced(session, names, "--trace", output)
        trace = Trace(path)
        trace.wait("  shpBall.Top = 3780       (was 1560)")
        window.click("optRed")
        trace.wait("  frmSample.BackColor = 0x000000FF (was 0x00FF0000)")
        window.click("cmdBall")
        trace.wait("timBall_Timer", 2)
        window.click("cmdBall")
        trace.wait('  cmdBall.Caption = "Start" (was "Stop")')
        window.click("chkBall")
        trace.wait("  imgBall.Visible = True   (was False)")
        x, y, w, h = window.control("hsbPick")["box"]
        window.click("hsbPick", dx=w - h // 2)  # the right arrow
        trace.wait('  lblPick.Caption = " 1"   (was "0")')
        window.click("cmdBeep")
        trace.wait("cmdBeep_Click")
        window.click("txtBox")
        wait_for("the text box focused", lambda: window.focused() == "txtBox")
        session.xdotool("type", "--delay", "50", "hi")
        trace.wait("txtBox_Change (no handler)", 2)

        # The same session on the headless runtime, with as many ticks as the real one had.
        real = trace.lines()
        ticks = untimed(real).count("timBall_Timer")
        headless = headless_lines(session, ticks)
        print(f"trace: {len(real)} lines with {ticks} ticks")
        if untimed(real) != untimed(headless):
            raise Failure("the trace differs from the headless runtime's:\n" + "\n".join(
                difflib.unified_diff(untimed(headless), untimed(real), "headless", "Sample.exe",
                                     lineterm="")))
        # Each line ends as Windows' text lines do, and the times are the program's clock.
        check("bare line feeds in the trace", trace.raw().replace(b"\r\n", b"").count(b"\n"), 0)
        times = [float(line.split()[0]) for line in real if line[:1].isdigit()]
        check("the times in order", times, sorted(times))
        # On the program's clock: the first tick a timer's interval after Start.
        timed = {line[line.find("  ") + 2:]: float(line.split()[0]) for line in reversed(real)
                 if line[:1].isdigit()}
        if timed["timBall_Timer"] - timed["cmdBall_Click"] < 0.05:
            raise Failure(f"the first tick at {timed['timBall_Timer']} s, Start at "
                          f"{timed['cmdBall_Click']} s")
        check("the program", session.program.poll(), None)


def case_trace_json(build, definition, names):
    with Session(build) as session:
        path = os.path.join(session.work, "trace")
        with open(path, "wb") as output:
            window = start_traced(session, names, "--trace=json", output)
        trace = Trace(path)
        wait_for("the load's lines", lambda: len(trace.lines()) >= 12)
        window.click("cmdBeep")
        wait_for("cmdBeep_Click's end as the last line",
                 lambda: trace.lines() and '"handler":"cmdBeep_Click"' in trace.lines()[-1] and
                 '"what":"end"' in trace.lines()[-1])
        for line in trace.lines():
            entry = json.loads(line)
            check(f"the keys of {line}", {"time", "depth", "what"} <= entry.keys(), True)
        check("bare line feeds in the trace", trace.raw().replace(b"\r\n", b"").count(b"\n"), 0)
        beeps = [json.loads(line) for line in trace.lines() if '"what":"beep"' in line]
        check("the beep's depth", [entry["depth"] for entry in beeps], [1])


def case_trace_closed_pipe(build, definition, names):
    with Session(build) as session:
        read_end, write_end = os.pipe()
        os.close(read_end)  # the reader is gone before the first line
        try:
            window = start_traced(session, names, "--trace", write_end)
        finally:
            os.close(write_end)
        said = []

        def listen():
            for chunk in iter(lambda: os.read(session.program.stderr.fileno(), 4096), b""):
                said.append(chunk.decode(errors="replace"))
        threading.Thread(target=listen, daemon=True).start()
        wait_for("the trace to stop", lambda: "Sample: the trace stops: " in "".join(said))
        # The program goes on: the ball runs.
        window.click("cmdBall")
        window.wait("the ball running", lambda s: window.control("cmdBall", s)["text"] == "Stop")
        top = window.control("shpBall")["box"][1]
        wait_for("the ball to move", lambda: window.control("shpBall")["box"][1] != top)
        check("the program", session.program.poll(), None)
        check("one line about it", "".join(said).count("the trace stops"), 1)


def case_options(build, definition, names):
    with Session(build) as session:
        def run(*arguments):
            return subprocess.run(["wine", os.path.join(build, "Sample.exe"), *arguments],
                                  env=session.env(display=False), capture_output=True, text=True,
                                  timeout=DEADLINE, check=False)
        shown = run("--help")
        check("--help status", shown.returncode, 0)
        for option in ("--trace", "--trace=json"):
            check(f"--help names {option}", f"\n      {option} " in shown.stdout, True)
        refused = run("--trace=xml")
        check("--trace=xml status", refused.returncode, 2)
        check("--trace=xml said", "unknown trace format (text is the default, or json) in "
              "'--trace=xml'" in refused.stderr, True)
        check("the usage", "Usage: Sample [--help] [--version] [--trace[=json]]" in refused.stderr,
              True)


CASES = {"options": case_options, "trace": case_trace, "trace_json": case_trace_json,
         "trace_closed_pipe": case_trace_closed_pipe}


def main():
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, window_test._end_on_signal)
    build, definition, case = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    names = window_test.control_names(definition)
    try:
        CASES[case](build, definition, names)
    except Failure as failure:
        print(f"{case}: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

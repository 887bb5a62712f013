#!/usr/bin/python3
"""The event log of Sample.exe under Wine: `--trace` driven with the mouse and keyboard writes the
same lines as the same session on the headless runtime (headless_trace.exe), `--trace=json` one
object a line, and a reader that goes away ends the trace, not the program; `--events` opens the
log's own window beside the program's, which stays as it is without it, its list read as a
screen reader reads it (msaa_list.exe), with Pause, Clear and "Timer events".

    events_test.py BUILD_DIR FORM_DEFINITION CASE

The sessions, the probe and the waits are window_test.py's: each case has its own X server and
copy of the prefix, and ends every process it started however it ends.
"""
import difflib
import json
import os
import re
import signal
import subprocess
import sys
import threading

import window_test
from window_test import DEADLINE, Failure, Session, Window, check, wait_for

CAPTION = window_test.CAPTION
EVENTS = CAPTION + ": Events"
# The events window's controls, by their ids.
LIST, PAUSE, CLEAR, TIMER_EVENTS = 1, 2, 3, 4
# A second's ticks folded into one line; a bounce in it adds its beep.
FOLDED = re.compile(r"^\d+\.\d{3}  timBall_Timer ×\d+, shpBall\.Top -?\d+ → -?\d+"
                    r"(, Beep ×\d+)?$")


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


class EventsWindow:
    """The events window of the running program, read from outside."""

    def __init__(self, session):
        self.session = session
        self.id = session.wait_window(EVENTS)

    def controls(self):
        """Each control's box and check state by its id, as win32_probe reads them."""
        def dump():
            out = self.session.run(["wine", os.path.join(self.session.build, "win32_probe.exe"),
                                    "dump", EVENTS])
            lines = out.splitlines()
            if not lines or not lines[0].startswith("window ") or "busy" in lines:
                return None
            controls = {}
            for line in lines[1:]:
                fields = dict(item.split("=", 1) for item in line.partition(" text=")[0].split())
                controls[int(fields["id"])] = {
                    "box": tuple(int(v) for v in fields["box"].split(",")),
                    "check": int(fields["check"]), "visible": int(fields["visible"]),
                    "focus": int(fields["focus"])}
            return controls
        return wait_for("the probe to read the events window", dump)

    def click(self, control_id):
        x, y, w, h = self.controls()[control_id]["box"]
        self.session.xdotool("mousemove", str(x + w // 2), str(y + h // 2), "click", "1")

    def read(self):
        """The list as a screen reader has it: its MSAA object, its items and its lines."""
        def read_once():
            out = self.session.run(["wine", os.path.join(self.session.build, "msaa_list.exe"),
                                    EVENTS])
            if not out.startswith("list ") or not out.endswith("\n"):
                return None
            read = {"items": [], "lines": []}
            for line in out.splitlines():
                kind, _, rest = line.partition(" ")
                if kind == "list":
                    role, name_and_count = rest.split(" ", 1)
                    read["role"] = int(role)
                    read["name"], _, count = name_and_count.rpartition(" ")
                    read["count"] = int(count)
                elif kind == "item":
                    read["items"].append(rest.split(" ", 2)[2])
                elif kind == "line":
                    read["lines"].append(rest)
                elif kind == "selected":
                    read["selected"] = int(rest)
            return read
        return wait_for("the list read", read_once)

    def lines(self):
        read = self.read()
        # Where the platform's list object has items (Windows), they are the lines.
        if read["items"]:
            check("the list's items", read["items"], read["lines"])
        return read["lines"]

    def wait_lines(self, what, test):
        last = []

        def probe():
            last[:] = self.lines()
            return test(last)
        try:
            wait_for(what, probe)
        except Failure as failure:
            raise Failure(f"{failure}; the list:\n" + "\n".join(last)) from None
        return last


def main_pixels(session, window):
    x, y = window.state["origin"]
    w, h = window.state["client"]
    pixel = session.screen()
    return [pixel(x + i, y + j) for j in range(h) for i in range(w)]


def painted_pixels(session, window):
    """The program's window once it is painted: the same on two looks in a row."""
    last = [None]

    def settled():
        now = main_pixels(session, window)
        same = now == last[0]
        last[0] = now
        return same
    wait_for("the window to settle", settled)
    return last[0]


def case_events_window(build, definition, names):
    with Session(build) as session:
        # Alone first: the pixels to compare with.
        window = window_test.start_window(session, names)
        alone = painted_pixels(session, window)
        session.press_until(session.wait_window(), "alt+F4",
                            lambda: session.program.poll() is not None, "the program to end")

        session.start("Sample.exe", "--events")
        main_id = session.wait_window()
        events = EventsWindow(session)
        window = Window(session, names)
        window.wait("the blue surface", lambda s: window.surface() == (0, 0, 255))
        beside = []
        try:
            wait_for("the program's window as it is alone",
                     lambda: beside.append(main_pixels(session, window)) or beside[-1] == alone)
        except Failure:
            differ = sum(a != b for a, b in zip(alone, beside[-1]))
            raise Failure(f"the program's window differs in {differ} pixels with the events "
                          "window open") from None
        # The program's window opens in front with the keyboard, the log's to its right.
        check("the active window", session.run(["xdotool", "getactivewindow"]).strip(), main_id)
        check("the focus", window.focused(), "optBlue")
        controls = events.controls()
        main_left, main_top = window.state["origin"]
        list_left = controls[LIST]["box"][0]
        beyond = list_left - (main_left + window.state["client"][0])
        check(f"the list {beyond} pixels right of the window", 0 < beyond < 48, True)
        title = session.run(["xdotool", "getwindowname", events.id]).strip()
        check("the title", title, EVENTS)
        read = events.read()
        check("the list's name", read["name"], "Events")
        check("the load listed", untimed(events.lines())[:2],
              ["Form_Load", "  optBlue.Value = True     (was False)"])

        # Reached by the keyboard: in front, it gives the list the keyboard, and Tab the buttons.
        def focused():
            return [i for i, c in events.controls().items() if c["focus"]]
        session.press_until(events.id, "Tab", lambda: focused() in ([PAUSE], [CLEAR],
                                                                    [TIMER_EVENTS]),
                            "Tab from the list to a button")

        # Closing it leaves the program running.
        session.press_until(events.id, "alt+F4",
                            lambda: not session.run(["xdotool", "search", "--name",
                                                     f"^{EVENTS}$"]).split(),
                            "the events window to close")
        window.click("optGreen")
        wait_for("the surface green", lambda: window.surface() == (0, 255, 0))
        check("the program", session.program.poll(), None)


def case_events_list(build, definition, names):
    with Session(build) as session:
        path = os.path.join(session.work, "trace")
        with open(path, "wb") as output:
            session.program = session._spawn(
                ["wine", os.path.join(build, "Sample.exe"), "--events", "--trace"],
                env=session.env(), stdout=output, stderr=subprocess.PIPE)
        trace = Trace(path)
        session.wait_window()
        events = EventsWindow(session)
        window = Window(session, names)
        window.wait("the blue surface", lambda s: window.surface() == (0, 0, 255))
        # Without ticks the list is the trace, line for line.
        window.click("optRed")
        window.click("cmdBeep")
        trace.wait("cmdBeep_Click")
        events.wait_lines("the list to be the trace", lambda lines: lines == trace.lines())

        # The ball's ticks folded, a line a second, counting every tick of the trace (the line of
        # the running second is replaced as its count grows); then each tick, as the trace has it.
        window.click("cmdBall")
        events.wait_lines("a second's ticks folded",
                          lambda lines: any(FOLDED.match(line) for line in lines))
        trace.wait("timBall_Timer", 15)
        window.click("cmdBall")
        trace.wait('  cmdBall.Caption = "Start" (was "Stop")')
        ticks = untimed(trace.lines()).count("timBall_Timer")

        def folded_ticks(lines):
            return sum(int(line.split("×")[1].split(",")[0]) for line in lines
                       if FOLDED.match(line))
        events.wait_lines(f"{ticks} ticks in the folded lines",
                          lambda lines: folded_ticks(lines) == ticks and
                          "timBall_Timer" not in untimed(lines))
        events.click(TIMER_EVENTS)
        wait_for("Timer events checked", lambda: events.controls()[TIMER_EVENTS]["check"] == 1)
        events.wait_lines("each tick listed, as in the trace", lambda lines: lines == trace.lines())

        # Paused, the list stays as it is while the log goes on; resumed, it catches up.
        events.click(PAUSE)
        wait_for("Pause pressed", lambda: events.controls()[PAUSE]["check"] == 1)
        before = events.lines()
        window.click("optGreen")
        trace.wait("optGreen_Click")
        window.click("cmdBeep")
        trace.wait("cmdBeep_Click", 2)
        # Read a few times over: each read outlasts the list's wait between updates.
        for _ in range(3):
            check("the paused list", events.lines(), before)
        events.click(PAUSE)
        events.wait_lines("the list caught up", lambda lines: lines == trace.lines())

        # Cleared, it lists only what comes after.
        events.click(CLEAR)
        events.wait_lines("the list cleared", lambda lines: lines == [])
        window.click("optBlack")
        trace.wait("optBlack_Click")
        events.wait_lines("the next event alone",
                          lambda lines: lines and lines == trace.lines()[-len(lines):] and
                          lines[0].endswith("  optBlack_Click"))
        check("the program", session.program.poll(), None)


def case_options(build, definition, names):
    with Session(build) as session:
        def run(*arguments):
            return subprocess.run(["wine", os.path.join(build, "Sample.exe"), *arguments],
                                  env=session.env(display=False), capture_output=True, text=True,
                                  timeout=DEADLINE, check=False)
        shown = run("--help")
        check("--help status", shown.returncode, 0)
        for option in ("--events", "--trace", "--trace=json"):
            check(f"--help names {option}", f"\n      {option} " in shown.stdout, True)
        refused = run("--trace=xml")
        check("--trace=xml status", refused.returncode, 2)
        check("--trace=xml said", "unknown trace format (text is the default, or json) in "
              "'--trace=xml'" in refused.stderr, True)
        check("the usage", "Usage: Sample [--help] [--version] [--events] [--trace[=json]]"
              in refused.stderr, True)


CASES = {"options": case_options, "trace": case_trace, "events_window": case_events_window,
         "events_list": case_events_list, "trace_json": case_trace_json,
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

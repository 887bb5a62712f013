#!/usr/bin/python3
"""Sample heard through Orca itself, as a blind user hears it.

Orca runs with no speech server: speech-dispatcher is configured with its dummy module alone,
and Orca's debug log records each text it would speak ("SPEECH OUTPUT: ..."). Each step sends
keys to the window and waits until Orca has said what the step expects.

    orca_test.py SAMPLE BELL_WATCH FAULTY [--page DIR] [--print]

--page also reads the built page (DIR: its folder) in Chromium, in Orca's browse mode.
--print shows what Orca said at each step instead of failing on the first mismatch.
"""

import os
import re
import signal
import socket
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "atspi"))
import atspi_test as a11y  # noqa: E402

ORCA = "/usr/bin/orca"
CHROMIUM = "/usr/bin/chromium"
SERVE_WEB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                         "serve-web")
check = a11y.check
Failure = a11y.Failure

# Orca's log is written through a buffer; opening it line-buffered lets the test read it as
# it grows. Orca also counts the Orcas of the whole user (pgrep) and will not start beside one:
# it is shown only those of its own test session, so that tests and other sessions on the
# machine neither stop it nor are stopped by it.
LINE_BUFFERED_ORCA = (
    f"a11y_variable = {a11y.MARKER_VARIABLE!r}\n"
    "import builtins, os, runpy, subprocess, sys\n"
    "log = sys.argv[1]\n"
    "plain_popen = subprocess.Popen\n"
    "def own_session(command, *args, **kwargs):\n"
    "    if isinstance(command, str) and command.startswith('pgrep ') and "
    "command.endswith(' -x orca'):\n"
    "        marker = f'{a11y_variable}=' + os.environ[a11y_variable]\n"
    "        command = (f'for p in $({command}); do '\n"
    "                   f'grep -qzx \"{marker}\" /proc/$p/environ 2>/dev/null && echo $p; done')\n"
    "    return plain_popen(command, *args, **kwargs)\n"
    "subprocess.Popen = own_session\n"
    "plain_open = builtins.open\n"
    "def line_buffered(file, mode='r', *args, **kwargs):\n"
    "    if file == log and 'w' in mode:\n"
    "        return plain_open(file, mode, 1)\n"
    "    return plain_open(file, mode, *args, **kwargs)\n"
    "builtins.open = line_buffered\n"
    "sys.argv = [sys.argv[2]] + sys.argv[3:]\n"
    "runpy.run_path(sys.argv[0], run_name='__main__')\n")


class Orca:
    def __init__(self, session):
        self.session = session
        home = os.path.join(session.work, "home")
        config = os.path.join(home, ".config", "speech-dispatcher")
        os.makedirs(config)
        # The dummy output module alone: nothing is spoken, everything is logged.
        with open(os.path.join(config, "speechd.conf"), "w") as f:
            f.write('AddModule "dummy" "sd_dummy" "dummy.conf"\nDefaultModule dummy\n'
                    'AudioOutputMethod "libao"\n')
        prefs = os.path.join(session.work, "orca-prefs")
        os.makedirs(prefs)
        self.log = os.path.join(session.work, "orca.log")
        env = dict(session.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_RUNTIME_DIR=os.path.join(session.work, "run"))
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        self.process = session.start(
            [sys.executable, "-c", LINE_BUFFERED_ORCA, self.log, ORCA, "-u", prefs,
             "--debug-file", self.log],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        self.read_at = 0
        a11y.wait_for("Orca to start", lambda: "SPEECH OUTPUT" in self.text(), deadline=60)

    def text(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def said(self):
        """What Orca said since the last call."""
        text = self.text()
        new, self.read_at = text[self.read_at:], len(text)
        return [m.group(1).strip() for m in re.finditer(r"SPEECH OUTPUT: '((?:[^'\\]|\\.)*)'", new)]

    def close(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()


def step(session, orca, keys, expect, heard, label, printing):
    """Sends keys, then waits until Orca's speech since holds every expected text in order."""
    orca.said()
    window = session.window_id()
    for key in keys:
        if key.startswith("type:"):
            session.xdotool("type", "--window", window, "--delay", "40", key[5:])
        else:
            session.xdotool("key", "--window", window, key)
    spoken = []

    def done():
        spoken.extend(orca.said())
        joined = " | ".join(spoken)
        at = 0
        for text in expect:
            at = joined.find(text, at)
            if at < 0:
                return False
        return True

    try:
        a11y.wait_for(f"Orca to say {expect} for {label}", done)
    except Failure:
        heard.append((label, spoken))
        if printing:
            print(f"MISSED {label}: {spoken}", flush=True)
        if not printing:
            raise Failure(f"{label}: Orca said {spoken}, not {expect}")
        return
    heard.append((label, spoken))
    if printing:
        print(f"{label}: {spoken}", flush=True)


# What a blind user does, and what Orca must say, in order, for each step.
WINDOW_STEPS = [
    ("Tab to Beep!", ["Tab"], ["tab", "Beep! push button"]),
    ("Space on Beep!", ["space"], ["space", "notification Beep"]),
    ("Tab to the text box", ["Tab"], ["tab", "Type here text"]),
    ("Tab to the toys", ["Tab"], ["Toys panel", "Ball check box not checked"]),
    ("Space on Ball", ["space"], ["space", "checked", "notification Ball picture shown"]),
    ("Tab to Bear", ["Tab"], ["Bear check box not checked"]),
    ("Tab to Doll", ["Tab"], ["Doll check box not checked"]),
    ("Tab to Wagon", ["Tab"], ["Wagon check box not checked"]),
    ("Tab to Trike", ["Tab"], ["Trike check box not checked"]),
    # The frame's caption is the bar's name, said once: not also as a group entered.
    ("Tab to the scroll bar", ["Tab"], ["Pick a Number horizontal scroll bar 0"],
     ["Pick a Number"]),
    ("Right on the bar", ["Right"], ["1"]),
    ("Page Down on the bar", ["Next"], ["11"]),
    ("End on the bar", ["End"], ["100"]),
    ("Home on the bar", ["Home"], ["0"]),
    ("Tab to Top", ["Tab"], ["Toys panel", "Top check box not checked"]),
    ("Tab to the ball's box", ["Tab"], ["Bouncing ball panel"]),
    ("where am I on the ball's box", ["KP_Enter"], ["Bouncing ball", "Ball stopped, near the bottom"]),
    ("Tab to Start", ["Tab"], ["Start push button"]),
    ("Space on Start", ["space"], ["notification Ball moving, near the bottom"]),
    ("the ball at the top", [], ["notification Bounce at the top"]),
    ("Space on Stop", ["space"], ["notification Ball stopped, near the"]),
    # Flat review reads the ball's line by its objects' names: the ball's tells it from the Ball
    # check box beside it.
    ("Shift+Tab back to the ball's box", ["shift+Tab"], ["Bouncing ball panel"]),
    ("flat review of the ball's line", ["KP_Up"], ["Red ball"]),
    ("Tab to Start again", ["Tab"], ["Start push button"]),
    ("Tab round to the colours", ["Tab"], ["Color panel", "Blue", "selected radio button"]),
    ("Down in the colours", ["Down"], ["Red", "selected radio button",
                                       "notification Window colour: Red"]),
    ("Up in the colours", ["Up"], ["Blue", "selected radio button",
                                   "notification Window colour: Blue"]),
    ("Shift+Tab back to Start", ["shift+Tab"], ["Start push button"]),
    ("Tab on to the text box", ["Tab", "Tab", "Tab"], ["Blue", "tab", "Type here text"]),
    ("typing two lines", ["type:hello", "Return", "type:world"], ["h", "return", "w", "d"]),
    ("Up to the first line", ["Up"], ["hello"]),
    ("Home on the first line", ["Home"], ["h"]),
    ("Right", ["Right"], ["e"]),
    ("End", ["End"], ["blank"]),  # the caret stands on the line's end
    ("Down to the second line", ["Down"], ["world"]),
    ("Left", ["Left"], ["l"]),
    ("BackSpace", ["BackSpace"], ["backspace", "r"]),
    ("where am I", ["KP_Enter"], ["Type here text", "wold"]),
]


def run(sample, bell_watch, faulty, printing):
    heard = []
    # An Orca started after the program, with accessibility off when the program started.
    session = a11y.Session(sample, bell_watch)
    orca = None
    try:
        session.start_bus(enabled=False)
        session.start_sample()
        a11y.wait_for("the window", session.window_id)
        session.xdotool("windowfocus", session.window_id())
        orca = Orca(session)
        step(session, orca, [], ["Lumora - Sample frame", "Color panel", "Blue",
                                 "selected radio button"], heard, "Orca started later",
             printing)
        for label, keys, expect, *once in WINDOW_STEPS:
            step(session, orca, keys, expect, heard, label, printing)
            for text in once[0] if once else []:
                said = " | ".join(heard[-1][1])
                check(printing or said.count(text) == 1, f"{label}: {text!r} said once in {said!r}")
        # Closed while Orca reads it: the bridge leaves without a complaint.
        status = a11y.close_window(session)
        complaints = a11y.glib_complaints(session.stderr())
        check(printing or (status == 0 and not complaints),
              f"closed with {status}, complaining {complaints}")
    finally:
        if orca:
            orca.close()
        session.close()
    # Orca first, then the program: its first show; then a run-time error.
    session = a11y.Session(faulty, bell_watch)
    orca = None
    try:
        session.start_bus()
        orca = Orca(session)
        orca.said()
        session.program = session.start([faulty, "tick"], stderr=subprocess.DEVNULL)
        a11y.wait_for("the window", session.window_id)
        session.xdotool("windowfocus", session.window_id())
        step(session, orca, [], ["Lumora - Sample frame", "Color panel", "Blue",
                                 "selected radio button"], heard, "first show", printing)
        step(session, orca, ["shift+Tab", "Return"],
             ["Start push button", "alert Sample", "Run-time error in timBall_Timer", "shpBall.Top"],
             heard, "a run-time error", printing)
        read_the_report_again_and_close_it(session, orca, heard, "timBall_Timer", printing)
    finally:
        if orca:
            orca.close()
        session.close()
    # A run-time error during the load: the report alone, before any window.
    session = a11y.Session(faulty, bell_watch)
    orca = None
    try:
        session.start_bus()
        orca = Orca(session)
        orca.said()
        session.program = session.start([faulty, "load"], stderr=subprocess.DEVNULL)
        step(session, orca, [], ["alert Sample", "Run-time error in Form_Load"], heard,
             "an error during the load", printing)
        read_the_report_again_and_close_it(session, orca, heard, "Form_Load", printing)
    finally:
        if orca:
            orca.close()
        session.close()


def run_page(sample, bell_watch, page, heard, printing):
    """The page in Chromium, read by Orca in its browse mode: the scroll bar, a slider to the
    browser, makes Orca hand the keys to the page, and Right moves it."""
    check(os.path.isfile(os.path.join(page, "index.html")), f"the page is built in {page}")
    session = a11y.Session(sample, bell_watch)
    orca = None
    try:
        session.start_bus()
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        session.start([sys.executable, SERVE_WEB, page, "--port", str(port), "--bind",
                       "127.0.0.1"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        a11y.wait_for("the page's server", lambda: socket.socket().connect_ex(
            ("127.0.0.1", port)) == 0)
        orca = Orca(session)
        orca.said()
        session.start([CHROMIUM, "--no-sandbox", "--no-first-run", "--no-default-browser-check",
                       "--disable-gpu", "--force-renderer-accessibility", "--password-store=basic",
                       "--user-data-dir=" + os.path.join(session.work, "chromium"),
                       f"http://127.0.0.1:{port}/index.html"],
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        browser = a11y.wait_for("Chromium's window", lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--class", "chromium"], env=session.env,
            capture_output=True, text=True).stdout.split())[-1]
        session.window_id = lambda: browser
        step(session, orca, [], ["Finished loading Lumora - Sample"], heard, "the page loaded",
             printing)
        session.xdotool("windowfocus", browser)
        # Tab through the page until the bar has the focus, each Tab until Orca has said what
        # took the focus (its role); a Tab that reached nothing (the page still taking the
        # keyboard) is followed by the next.
        roles = ("push button", "check box", "radio button", "slider", "scroll bar", "entry")
        said = ""
        for tab in range(20):
            orca.said()
            session.xdotool("key", "--window", browser, "Tab")
            spoken = []

            def focus_said():
                spoken.extend(orca.said())
                after = " | ".join(spoken).partition("tab")[2]
                return any(role in after for role in roles)
            try:
                a11y.wait_for(f"Orca to say what Tab {tab + 1} reached", focus_said,
                              deadline=a11y.DEADLINE / 4)
            except Failure:
                if printing:
                    print(f"Tab {tab + 1} in the page reached nothing: {spoken}", flush=True)
                continue
            said = " | ".join(spoken)
            heard.append((f"Tab {tab + 1} in the page", spoken))
            if printing:
                print(f"Tab {tab + 1} in the page: {spoken}", flush=True)
            if "Pick a Number" in said:
                break
        check(printing or ("Pick a Number horizontal slider 0" in said and
                           said.count("Pick a Number") == 1),
              f"the page's bar, its name said once: {said!r}")
        # Orca leaves its browse mode by itself on a slider (in browse mode Right would move
        # its reading caret and say a character): the keys go to the page, which moves the bar.
        step(session, orca, ["Right"], ["1"], heard, "Right on the page's bar", printing)
        step(session, orca, ["Right"], ["2"], heard, "Right again", printing)
    finally:
        if orca:
            orca.close()
        session.close()


def read_the_report_again_and_close_it(session, orca, heard, handler, printing):
    """Where-am-I on the report says its focused button; Return closes it and ends the program."""
    report = a11y.wait_for("the report's window", lambda: subprocess.run(
        ["xdotool", "search", "--name", "^Sample$"], env=session.env, capture_output=True,
        text=True).stdout.split())[0]
    session.xdotool("windowfocus", report)
    session.window_id = lambda: report
    step(session, orca, ["KP_Enter"], ["OK push button", handler], heard,
         "where am I on the report",
         printing)
    # Flat review: the button's line, then the line above it, the report's text.
    step(session, orca, ["KP_Up"], ["OK"], heard, "flat review of the report", printing)
    step(session, orca, ["KP_Home"], [handler], heard, "flat review up to the report's text",
         printing)
    # Orca keeps KP_Enter for itself; on a loaded machine its answer can come too late and the
    # key reach the report, whose OK takes the keypad's Enter too: then it is already closed.
    subprocess.run(["xdotool", "key", "--window", report, "Return"], env=session.env,
                   capture_output=True, timeout=a11y.DEADLINE)
    status = session.program.wait(timeout=a11y.DEADLINE)
    check(printing or status == 1, f"the program ended with {status} after Return")
    check(printing or handler in " ".join(s for label, said in heard for s in said),
          f"the report of {handler} was said")


def main():
    sample, bell_watch, faulty = sys.argv[1:4]
    printing = "--print" in sys.argv[4:]
    page = sys.argv[sys.argv.index("--page") + 1] if "--page" in sys.argv[4:] else None
    a11y.become_subreaper()
    guard = a11y.start_watchdog()
    signal.signal(signal.SIGTERM, a11y.on_signal)
    try:
        run(sample, bell_watch, faulty, printing)
        if page:
            run_page(sample, bell_watch, page, [], printing)
    except (Failure, a11y.OutOfTime) as failure:
        print("FAILED: " + str(failure), file=sys.stderr)
        return 1
    finally:
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        a11y.end_marked(a11y.MARKER)
        guard.kill()
        guard.wait()
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())

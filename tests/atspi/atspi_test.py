#!/usr/bin/python3
"""Sample read as a screen reader reads it: through AT-SPI, with pyatspi.

Each case starts its own Xvfb, a private session bus, the accessibility bus and registry
(at-spi-bus-launcher) with assistive technology switched on, and then the program.

    atspi_test.py SAMPLE BELL_WATCH CASE
"""

import os
import select
import signal
import socket
import subprocess
import sys
import tempfile
import time

DEADLINE = 20.0  # seconds: generous, for a loaded machine; every wait polls a state
# The whole case's time, below the test runner's own limit, so that the case ends itself
# (and everything it started) before the runner kills it.
BUDGET = float(os.environ.get("ATSPI_TEST_BUDGET", "90"))
# Every process of a case carries this in its environment, however it was started (the
# accessibility bus and registry are started by others), so that all can be found and ended.
MARKER_VARIABLE = "SAMPLE_TEST_SESSION"
MARKER = os.environ.get("ATSPI_TEST_MARKER") or f"atspi-{os.getpid()}-{time.time_ns()}"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, condition, deadline=DEADLINE, pump=None):
    """Polls condition() until it gives something true; fails naming `what`."""
    end = time.monotonic() + deadline
    while True:
        if pump:
            pump()
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.02)


class Session:
    """An X server and, when asked, a session bus with the accessibility stack."""

    latest = None  # the case's session, also when the case fails before handing it back

    def __init__(self, sample, bell_watch):
        Session.latest = self
        self.sample = sample
        self.bell_watch = bell_watch
        self.processes = []
        self.work = tempfile.mkdtemp(prefix="atspi-test-")
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
                                 "NO_AT_BRIDGE", "FORMS_ACCESSIBILITY")}
        self.env["NO_AT_BRIDGE"] = "0"
        self.env[MARKER_VARIABLE] = MARKER
        read, write = os.pipe()
        # -noreset: the root window keeps the accessibility bus's property between clients.
        self.start(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                    "-dpi", "96", "-nolisten", "tcp", "-noreset"], pass_fds=(write,))
        os.close(write)
        display = b""
        while not display.endswith(b"\n"):
            ready, _, _ = select.select([read], [], [], DEADLINE)
            check(ready, "Xvfb did not start")
            chunk = os.read(read, 64)
            check(chunk, "Xvfb ended")
            display += chunk
        os.close(read)
        self.env["DISPLAY"] = ":" + display.decode().strip()
        self.bells = []
        self.bell_process = self.start([bell_watch], stdout=subprocess.PIPE)
        line = self.bell_process.stdout.readline()
        check(line == b"ready\n", "the bell watch did not start")
        os.set_blocking(self.bell_process.stdout.fileno(), False)

    def start(self, command, **kwargs):
        kwargs.setdefault("env", self.env)
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        process = subprocess.Popen(command, **kwargs)
        self.processes.append(process)
        return process

    def start_bus(self, enabled=True):
        """A private session bus, then the accessibility bus on it, switched on or not."""
        bus = self.start(["dbus-daemon", "--session", "--nofork", "--print-address"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.bus = bus
        address = bus.stdout.readline().decode().strip()
        check(address, "the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.start_launcher()
        value = "<true>" if enabled else "<false>"
        self.gdbus("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                   "org.a11y.Status", "IsEnabled", value)
        check(self.gdbus("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties.Get",
                         "org.a11y.Status", "IsEnabled") == f"({value},)", "IsEnabled was set")

    def start_launcher(self, remembered=None):
        """The accessibility bus's launcher, and its bus once it is up. It keeps the setting
        in the case's own settings file (its default is GNOME's, in the user's settings
        shared by every session and test of the user); `remembered` writes there first what a
        new launcher starts with."""
        settings = os.path.join(self.work, "settings")
        if remembered is not None:
            os.makedirs(os.path.join(settings, "glib-2.0", "settings"), exist_ok=True)
            with open(os.path.join(settings, "glib-2.0", "settings", "keyfile"), "w") as f:
                f.write("[org/gnome/desktop/interface]\n"
                        f"toolkit-accessibility={'true' if remembered else 'false'}\n")
        env = dict(self.env, GSETTINGS_BACKEND="keyfile", XDG_CONFIG_HOME=settings)
        self.launcher = self.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                   env=env, stderr=subprocess.DEVNULL, start_new_session=True)
        wait_for("the accessibility bus", lambda: self.gdbus(
            "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus.NameHasOwner", "org.a11y.Bus").startswith("(true"))

    def gdbus(self, destination, path, method, *arguments):
        result = subprocess.run(
            ["gdbus", "call", "--session", "--dest", destination, "--object-path", path,
             "--method", method, *arguments],
            env=self.env, capture_output=True, text=True, timeout=DEADLINE)
        return result.stdout.strip()

    def start_sample(self, *arguments, **env):
        environment = dict(self.env, **env)
        self.stderr_path = os.path.join(self.work, "stderr")
        self.started_at = time.monotonic()
        self.program = self.start([self.sample, *arguments], env=environment,
                                  stderr=open(self.stderr_path, "wb"))
        return self.program

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def map_keysyms(self, *names):
        """Puts each keysym on a free keycode, as a keyboard that has the key does. Otherwise
        xdotool maps a spare keycode for such a key and takes it back at once: a program that
        reads the key after that (a loaded machine) reads another character, or none."""
        import ctypes
        from ctypes import POINTER, byref, c_char_p, c_int, c_ubyte, c_ulong, c_void_p
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = c_void_p
        x11.XOpenDisplay.argtypes = [c_char_p]
        x11.XDisplayKeycodes.argtypes = [c_void_p, POINTER(c_int), POINTER(c_int)]
        x11.XGetKeyboardMapping.restype = POINTER(c_ulong)
        x11.XGetKeyboardMapping.argtypes = [c_void_p, c_ubyte, c_int, POINTER(c_int)]
        x11.XStringToKeysym.restype = c_ulong
        x11.XStringToKeysym.argtypes = [c_char_p]
        x11.XChangeKeyboardMapping.argtypes = [c_void_p, c_int, c_int, POINTER(c_ulong), c_int]
        x11.XFree.argtypes = [c_void_p]
        x11.XSync.argtypes = [c_void_p, c_int]
        x11.XCloseDisplay.argtypes = [c_void_p]
        display = x11.XOpenDisplay(self.env["DISPLAY"].encode())
        check(display, "the X server took no client")
        low, high, per = c_int(), c_int(), c_int()
        x11.XDisplayKeycodes(display, byref(low), byref(high))
        keymap = x11.XGetKeyboardMapping(display, low.value, high.value - low.value + 1,
                                         byref(per))
        wanted = list(names)
        for code in range(high.value, low.value - 1, -1):
            if not wanted:
                break
            first = (code - low.value) * per.value
            if any(keymap[first + i] for i in range(per.value)):
                continue
            sym = c_ulong(x11.XStringToKeysym(wanted.pop(0).encode()))
            x11.XChangeKeyboardMapping(display, code, 1, byref(sym), 1)
        x11.XFree(keymap)
        x11.XSync(display, 0)
        x11.XCloseDisplay(display)
        check(not wanted, f"no free keycode for {wanted}")

    def window_id(self):
        result = subprocess.run(["xdotool", "search", "--name", "^Lumora - Sample$"],
                                env=self.env, capture_output=True, text=True)
        return result.stdout.split()[0] if result.stdout.split() else None

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], env=self.env, check=True, timeout=DEADLINE)

    def read_bells(self):
        try:
            data = self.bell_process.stdout.read()
        except BlockingIOError:
            data = None
        if data:
            self.bells += [line for line in data.decode().splitlines() if line]
        return len(self.bells)

    def pixel(self, x, y):
        """The screen's colour at x, y as 'rrggbb'."""
        result = subprocess.run(
            ["import", "-silent", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8",
             "txt:-"], env=self.env, capture_output=True, text=True, timeout=DEADLINE)
        hash_at = result.stdout.rfind("#")
        return result.stdout[hash_at + 1:hash_at + 7].lower()

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                if process is getattr(self, "launcher", None):
                    # The launcher's own bus and registry run in its process group.
                    try:
                        os.killpg(process.pid, signal.SIGTERM)
                    except ProcessLookupError:
                        pass
                else:
                    process.terminate()
        end = time.monotonic() + 5
        for process in self.processes:
            try:
                process.wait(timeout=max(0.1, end - time.monotonic()))
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        end_marked(MARKER)


# --- Ending every process, however the case ends -------------------------------------------

def marked(marker):
    """The processes whose environment carries the marker."""
    needle = f"{MARKER_VARIABLE}={marker}".encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if needle in f.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            pass  # gone, or not ours to read
    return found


def end_marked(marker):
    for pid in marked(marker):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    # Orphans of the case come to us (a subreaper): collect them.
    try:
        while os.waitpid(-1, os.WNOHANG) != (0, 0):
            pass
    except ChildProcessError:
        pass


def become_subreaper():
    import ctypes
    PR_SET_CHILD_SUBREAPER = 36
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def watchdog(parent, marker, budget):
    """Outside the case's process tree: ends the case when it overruns its budget, and
    everything it started when it ends without doing so itself (killed by the runner)."""
    end = time.monotonic() + budget
    stopped_at = None
    while True:
        try:
            os.kill(parent, 0)
        except ProcessLookupError:
            break
        now = time.monotonic()
        if now > end and stopped_at is None:
            os.kill(parent, signal.SIGTERM)  # the case cleans up and reports
            stopped_at = now
        elif stopped_at is not None and now > stopped_at + 10:
            os.kill(parent, signal.SIGKILL)
        time.sleep(0.1)
    end_marked(marker)
    return 0


def start_watchdog():
    return subprocess.Popen([sys.executable, os.path.abspath(__file__), "--watchdog",
                             str(os.getpid()), MARKER, str(BUDGET)],
                            stdin=subprocess.DEVNULL, start_new_session=True)


# --- A screen reader that follows the accessibility bus ----------------------------------------

# What a screen reader registers for with each bus's registry (Orca asks for these and more).
READER_EVENTS = ("object:state-changed:", "window:activate", "focus:")


def screen_reader():
    """Listens as a screen reader does, on each accessibility bus the session names in turn:
    registers its events with that bus's registry and says what it hears, numbered by the bus
    ("listening 2", "heard 2 StateChanged showing 1"). libatspi cannot follow a bus that is
    replaced (it can be started again once, not more), so the registry is spoken to directly."""
    from gi.repository import Gio, GLib
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    current = {"bus": None, "number": 0}

    def say(line):
        print(line, flush=True)

    def heard(_bus, sender, path, interface, member, arguments, number):
        detail, one = arguments.unpack()[:2]
        say(f"heard {number} {member} {detail} {one} {sender} {path}")

    def connect():
        try:
            address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                        "GetAddress", None, GLib.VariantType("(s)"),
                                        Gio.DBusCallFlags.NO_AUTO_START, -1, None).unpack()[0]
            flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
                     Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
            bus = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
            number = current["number"] + 1
            for interface in ("org.a11y.atspi.Event.Object", "org.a11y.atspi.Event.Window",
                              "org.a11y.atspi.Event.Focus"):
                bus.signal_subscribe(None, interface, None, None, None,
                                     Gio.DBusSignalFlags.NONE, heard, number)
            for event in READER_EVENTS:
                bus.call_sync("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                              "org.a11y.atspi.Registry", "RegisterEvent",
                              GLib.Variant("(s)", (event,)), None, Gio.DBusCallFlags.NONE,
                              -1, None)
        except GLib.Error as error:  # the bus went again before it was listened to
            say(f"missed a bus: {error.message}")
            return
        current.update(bus=bus, number=number)
        say(f"listening {number}")

    def appeared(_connection, _name, _owner):
        connect()

    def vanished(_connection, _name):
        if current["bus"] is not None:
            try:
                current["bus"].close_sync(None)
            except GLib.Error:
                pass  # closed already, by the bus going
            current["bus"] = None

    Gio.bus_watch_name_on_connection(session, "org.a11y.Bus", Gio.BusNameWatcherFlags.NONE,
                                     appeared, vanished)
    GLib.MainLoop().run()


class ScreenReader:
    """The screen reader above, run beside the program for the whole case."""

    def __init__(self, session):
        self.said_path = os.path.join(session.work, "reader")
        self.errors_path = os.path.join(session.work, "reader-errors")
        self.process = session.start([sys.executable, os.path.abspath(__file__), "--reader"],
                                     stdout=open(self.said_path, "wb"),
                                     stderr=open(self.errors_path, "wb"))

    def said(self):
        with open(self.said_path, encoding="utf-8", errors="replace") as f:
            return f.read().splitlines()

    def listening(self, number):
        check(self.process.poll() is None, f"the screen reader ended: {self.errors()}")
        return f"listening {number}" in self.said()

    def errors(self):
        with open(self.errors_path, encoding="utf-8", errors="replace") as f:
            return f.read()


# --- Reading the tree ----------------------------------------------------------------------

def connect_atspi(session):
    os.environ.update({k: session.env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")})
    import gi
    gi.require_version("Atspi", "2.0")
    import pyatspi
    return pyatspi


def find_application(pyatspi):
    from gi.repository import GLib
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        try:
            if app is not None and app.name == "Sample":
                return app
        except GLib.GError:
            continue  # an application that left the bus while the desktop was read
    return None


def nodes(root):
    yield root
    for child in root:
        yield from nodes(child)


def states(pyatspi, node):
    return {pyatspi.stateToString(s) for s in node.getState().getStates()}


def find(app, role, name):
    for node in nodes(app):
        if node.getRoleName() == role and node.name == name:
            return node
    raise Failure(f"no {role} {name!r} in the tree")


def started_with_bus(sample, bell_watch, enabled=True, **env):
    session = Session(sample, bell_watch)
    session.start_bus(enabled)
    pyatspi = connect_atspi(session)
    session.start_sample(**env)
    app = wait_for("Sample on the accessibility bus", lambda: find_application(pyatspi))
    wait_for("the window's children", lambda: app.childCount == 1 and app[0].childCount > 0)
    return session, pyatspi, app


def pump_glib():
    from gi.repository import GLib
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


# --- Cases ---------------------------------------------------------------------------------

def case_tree(session, pyatspi, app):
    frame = app[0]
    check(frame.getRoleName() == "frame" and frame.name == "Lumora - Sample", "the window")
    check(app.get_toolkit_name() == "FLTK", "the toolkit's name")
    wait_for("the window active", lambda: "active" in states(pyatspi, frame))
    expected = [
        ("push button", "Start", {"enabled", "focusable", "showing"}, ["click"]),
        ("push button", "Beep!", {"enabled", "focusable", "showing"}, ["click"]),
        ("check box", "Ball", {"checkable", "focusable", "showing"}, ["click"]),
        ("radio button", "Blue", {"checked", "focused", "showing"}, ["click"]),
        ("radio button", "Red", {"checkable", "showing"}, ["click"]),
        ("scroll bar", "Pick a Number", {"horizontal", "focusable"}, []),
        ("label", "0", {"showing"}, []),
        ("text", "Type here", {"editable", "multi line", "focusable"}, []),
        ("panel", "Bouncing ball", {"focusable", "showing"}, []),
        ("animation", "Red ball", {"showing"}, []),
    ]
    for role, name, must, actions in expected:
        node = find(app, role, name)
        have = states(pyatspi, node)
        check(must <= have, f"{role} {name!r} has {sorted(have)}, lacks {sorted(must - have)}")
        names = []
        if actions:
            action = node.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
        check(names == actions, f"{role} {name!r} has the actions {names}")
    check("checked" not in states(pyatspi, find(app, "radio button", "Red")), "Red is not checked")
    # Flat review reads a line by its objects' names, and a check box's state: the ball, which
    # passes the Ball check box's line, is told apart from it and has no check state of its own.
    ball = find(app, "animation", "Red ball")
    check(not {"checked", "checkable"} & states(pyatspi, ball), "the ball is nothing to check")
    check(ball.description == "Ball stopped, near the bottom", f"the ball's {ball.description!r}")
    # The pictures are in the tree only while shown.
    check(not [n for n in nodes(app) if n.getRoleName() == "image"], "no hidden picture")

    # The option buttons are one group, the frame labels them.
    red = find(app, "radio button", "Red")
    relations = {r.getRelationType(): [r.getTarget(i) for i in range(r.getNTargets())]
                 for r in red.getRelationSet()}
    group = relations.get(pyatspi.RELATION_MEMBER_OF, [])
    check(sorted(t.name for t in group) == ["Black", "Blue", "Green", "Red"], "the colour group")
    # Its own caption names it: the group's name is said once, by the group.
    check(not relations.get(pyatspi.RELATION_LABELLED_BY), "Red has its own name alone")
    colour = find(app, "panel", "Color")
    check(colour.queryText().getText(0, -1) == "Color", "the frame shows its caption as text")
    bar = find(app, "scroll bar", "Pick a Number")
    # Its frame's caption names the bar, and the frame is no named group around it: a reader
    # that says the groups it enters says "Pick a Number" once. Flat review reads the caption.
    pick = bar.parent
    check((pick.getRoleName(), pick.name) == ("filler", ""),
          f"the bar's frame is a {pick.getRoleName()} named {pick.name!r}")
    check(pick.queryText().getText(0, -1) == "Pick a Number", "the frame shows its caption")
    value = bar.queryValue()
    check((value.currentValue, value.minimumValue, value.maximumValue) == (0, 0, 100),
          "the scroll bar's value and range")
    controls = [r for r in bar.getRelationSet()
                if r.getRelationType() == pyatspi.RELATION_CONTROLLER_FOR]
    check(controls and controls[0].getTarget(0).name == "0", "the bar controls the label")

    # Screen coordinates match the X window's.
    window = session.window_id()
    geometry = subprocess.run(["xdotool", "getwindowgeometry", window], env=session.env,
                              capture_output=True, text=True).stdout
    position = geometry.split("Position: ")[1].split()[0]
    x, y = (int(v) for v in position.split(","))
    extents = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    check((extents.x, extents.y, extents.width, extents.height) == (x, y, 386, 340),
          f"the window's extents {extents} against its position {x},{y}")
    blue = find(app, "radio button", "Blue").queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    check((blue.x - x, blue.y - y) == (152, 200), "Blue's place in the window")
    at = frame.queryComponent().getAccessibleAtPoint(blue.x + 5, blue.y + 5,
                                                     pyatspi.DESKTOP_COORDS)
    check(at is not None and at.name == "Color", "the frame is under a point of Blue")


def case_beep(session, pyatspi, app):
    beep = find(app, "push button", "Beep!")
    check(session.read_bells() == 0, "no bell before")
    check(beep.queryAction().doAction(0), "Beep! takes its action")
    wait_for("one bell", lambda: session.read_bells() >= 1)
    # The action has run in full once the tree answers again; no second bell came.
    find(app, "push button", "Beep!")
    check(session.read_bells() == 1, f"one bell, not {session.bells}")


def case_start(session, pyatspi, app):
    start = find(app, "push button", "Start")
    ball = find(app, "animation", "Red ball").queryComponent()
    before = ball.getExtents(pyatspi.WINDOW_COORDS).y
    check(start.queryAction().doAction(0), "Start takes its action")
    wait_for("the button to say Stop", lambda: start.name == "Stop")
    wait_for("the ball to move", lambda: ball.getExtents(pyatspi.WINDOW_COORDS).y < before)


def case_ball(session, pyatspi, app):
    box = find(app, "check box", "Ball")
    added = []
    pyatspi.Registry.registerEventListener(
        lambda e: added.append(e.any_data.name if e.any_data else None),
        "object:children-changed:add")
    check(box.queryAction().doAction(0), "Ball takes its action")
    wait_for("Ball checked", lambda: "checked" in states(pyatspi, box))
    wait_for("the picture come into the tree", lambda: "Ball picture" in added, pump=pump_glib)
    images = [n for n in nodes(app) if n.getRoleName() == "image"]
    check([i.name for i in images] == ["Ball picture"] and
          "showing" in states(pyatspi, images[0]), "one picture, showing")
    # The ball's picture is the one at the top left of the pictures.
    place = images[0].queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    check((place.x, place.y) == (104, 16), f"the ball's picture at {place.x},{place.y}")
    check(box.queryAction().doAction(0), "Ball takes its action again")
    wait_for("the picture gone", lambda: not [n for n in nodes(app) if n.getRoleName() == "image"])


def case_announcements(session, pyatspi, app):
    """What each demonstration does is announced: a notification that shows with its text."""
    said = []
    showing = []

    def listener(event):
        if event.source is not None and event.source.getRoleName() == "notification":
            showing.append(event.detail1)
            if event.detail1 == 1:
                said.append(event.source.name)
    pyatspi.Registry.registerEventListener(listener, "object:state-changed:showing")
    ball = find(app, "animation", "Red ball")
    check(ball.description == "Ball stopped, near the bottom", f"the ball: {ball.description!r}")
    for role, name, heard in (("radio button", "Red", "Window colour: Red"),
                              ("check box", "Bear", "Bear picture shown"),
                              ("push button", "Start", "Ball moving, near the bottom")):
        check(find(app, role, name).queryAction().doAction(0), f"{name} takes its action")
        wait_for(repr(heard), lambda: heard in said, pump=pump_glib)
    wait_for("a bounce", lambda: "Bounce at the top" in said, pump=pump_glib)
    check(find(app, "push button", "Beep!").queryAction().doAction(0), "Beep! takes its action")
    wait_for("the beep", lambda: "Beep" in said, pump=pump_glib)
    check(said[:4] == ["Window colour: Red", "Bear picture shown", "Ball moving, near the bottom",
                       "Bounce at the top"] and said[-1] == "Beep" and
          all(s.startswith("Bounce at the ") for s in said[4:-1]), f"announced {said}")
    # Each announcement turns the showing state on: off first, from the second on.
    check(showing == [1] + [0, 1] * (len(said) - 1), f"showing went {showing}")
    # Read on demand: where the ball is now, and that it moves.
    check(ball.description.startswith("Ball moving, near the "), f"the ball: {ball.description!r}")
    box = find(app, "panel", "Bouncing ball").description
    check(box.startswith("Ball moving, near the "), f"the ball's box: {box!r}")
    # The announcement stays readable: the last one, as its name and its text.
    notice = next(n for n in app[0] if n is not None and n.getRoleName() == "notification")
    check(notice.name == "Beep" and notice.queryText().getText(0, -1) == "Beep",
          f"the notification reads {notice.name!r}")


def close_window(session):
    """Asks the window to close, as its close box does, and waits for the program's end."""
    tool = os.path.join(os.path.dirname(session.bell_watch), "close_window")
    subprocess.run([tool, session.window_id()], env=session.env, check=True, timeout=DEADLINE)
    return session.program.wait(timeout=DEADLINE)


def case_close(session, pyatspi, app):
    """Closed while it is published and read: the bridge leaves without a complaint."""
    # The events a screen reader listens to: the bridge sends only those that someone wants.
    pyatspi.Registry.registerEventListener(
        lambda e: None, "object:state-changed", "object:children-changed",
        "object:property-change", "object:bounds-changed", "window:activate",
        "window:deactivate", "window:destroy", "focus:")
    for node in nodes(app):
        node.name  # a client that has read every node, as a screen reader has
    find(app, "push button", "Beep!").queryAction().doAction(0)  # an announcement made
    wait_for("the announcement", lambda: any(n.getRoleName() == "notification"
                                             for n in app[0] if n is not None))
    status = close_window(session)
    check(status == 0, f"the program ended with {status}")
    complaints = glib_complaints(session.stderr())
    check(not complaints, f"the program complained: {complaints}")


def case_scroll(session, pyatspi, app):
    bar = find(app, "scroll bar", "Pick a Number")
    label = find(app, "label", "0")
    bar.queryValue().currentValue = 7
    wait_for("the label to show 7", lambda: label.name == " 7")
    check(bar.queryValue().currentValue == 7, "the bar stands at 7")
    # Both ends can be set; beyond them nothing moves.
    for value, shown in ((100, " 100"), (0, " 0"), (100, " 100")):
        bar.queryValue().currentValue = value
        wait_for(f"the label to show {value}", lambda: label.name == shown)
    # (The bridge answers a property's Set without the adapter's refusal: only the value shows it.)
    bar.queryValue().currentValue = 101
    bar.queryValue().currentValue = -1
    find(app, "push button", "Beep!")  # the program has answered what came before
    check(bar.queryValue().currentValue == 100 and label.name == " 100", "the bar stays at 100")


def case_red(session, pyatspi, app):
    red = find(app, "radio button", "Red")
    frame = app[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    # A point of the window's own surface, left free by every control.
    x, y = frame.x + 3, frame.y + 3
    check(session.pixel(x, y) == "0000ff", "blue at start")
    check(red.queryAction().doAction(0), "Red takes its action")
    wait_for("Red checked", lambda: "checked" in states(pyatspi, red))
    wait_for("the surface red", lambda: session.pixel(x, y) == "ff0000")
    check("checked" not in states(pyatspi, find(app, "radio button", "Blue")), "Blue cleared")


def case_typing(session, pyatspi, app):
    text = find(app, "text", "Type here")
    events = []
    pyatspi.Registry.registerEventListener(
        lambda e: events.append((e.type, e.detail1, e.detail2, e.any_data)),
        "object:text-changed")
    check(text.queryComponent().grabFocus(), "the text box takes the focus")
    wait_for("the text box focused", lambda: "focused" in states(pyatspi, text))
    window = session.window_id()
    session.xdotool("type", "--window", window, "--delay", "20", "hi")
    wait_for("two insertions", lambda: len(events) >= 2, pump=pump_glib)
    inserted = [(e[1], e[3]) for e in events if e[0].startswith("object:text-changed:insert")]
    check(inserted[:2] == [(0, "h"), (1, "i")], f"the insertions {events}")
    check(text.queryText().getText(0, -1) == "hi", "the text")
    session.xdotool("key", "--window", window, "BackSpace")
    wait_for("a deletion", lambda: any(e[0].startswith("object:text-changed:delete")
                                       for e in events), pump=pump_glib)
    deleted = [(e[1], e[3]) for e in events if e[0].startswith("object:text-changed:delete")]
    check(deleted == [(1, "i")], f"the deletion {events}")
    check(text.queryText().caretOffset == 1, "the caret after the deletion")


def case_text(session, pyatspi, app):
    """The text read back as a screen reader reads it: by the older boundary calls."""
    text = find(app, "text", "Type here")
    check(text.queryComponent().grabFocus(), "the text box takes the focus")
    wait_for("the text box focused", lambda: "focused" in states(pyatspi, text))
    window = session.window_id()
    session.map_keysyms("odiaeresis")
    session.xdotool("type", "--window", window, "--delay", "20", "hello w\u00f6rld")
    session.xdotool("key", "--window", window, "Return")
    session.xdotool("type", "--window", window, "--delay", "20", "again. Yes")
    t = text.queryText()
    whole = "hello w\u00f6rld\nagain. Yes"
    try:
        wait_for("the typed text", lambda: t.getText(0, -1) == whole)
    except Failure:
        raise Failure(f"the box holds {t.getText(0, -1)!r}, not {whole!r}")
    B = pyatspi
    cases = [
        (t.getTextAtOffset, 7, B.TEXT_BOUNDARY_CHAR, ("\u00f6", 7, 8)),
        (t.getTextAtOffset, 7, B.TEXT_BOUNDARY_WORD_START, ("w\u00f6rld\n", 6, 12)),
        (t.getTextBeforeOffset, 7, B.TEXT_BOUNDARY_WORD_START, ("hello ", 0, 6)),
        (t.getTextAfterOffset, 7, B.TEXT_BOUNDARY_WORD_START, ("again. ", 12, 19)),
        (t.getTextAtOffset, 7, B.TEXT_BOUNDARY_WORD_END, (" w\u00f6rld", 5, 11)),
        (t.getTextAtOffset, 14, B.TEXT_BOUNDARY_SENTENCE_START, ("again. ", 12, 19)),
        (t.getTextAtOffset, 3, B.TEXT_BOUNDARY_LINE_START, ("hello w\u00f6rld\n", 0, 12)),
        (t.getTextAfterOffset, 3, B.TEXT_BOUNDARY_LINE_START, ("again. Yes", 12, 22)),
        (t.getTextBeforeOffset, 14, B.TEXT_BOUNDARY_LINE_START, ("hello w\u00f6rld\n", 0, 12)),
        (t.getTextAtOffset, 14, B.TEXT_BOUNDARY_LINE_END, ("\nagain. Yes", 11, 22)),
    ]
    for call, offset, boundary, expected in cases:
        got = call(offset, boundary)
        check(tuple(got) == expected,
              f"{call.__name__}({offset}, {boundary}) gave {tuple(got)}, not {expected}")
    word = t.getStringAtOffset(7, pyatspi.TEXT_GRANULARITY_WORD)
    check(tuple(word) == ("w\u00f6rld\n", 6, 12), f"the word at 7: {tuple(word)}")

    # Each character where it is drawn, and found again at its place.
    frame = app[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    box = text.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    places = [t.getCharacterExtents(i, pyatspi.DESKTOP_COORDS) for i in (0, 1, 12)]
    for i, (x, y, w, h) in zip((0, 1, 12), places):
        check(w > 0 and h > 0 and box.x <= x < box.x + box.width and
              box.y <= y < box.y + box.height, f"character {i} at {x},{y} {w}x{h} in the box")
        at = t.getOffsetAtPoint(x + w // 2, y + h // 2, pyatspi.DESKTOP_COORDS)
        check(at == i, f"the point of character {i} is character {at}: "
              f"{[t.getCharacterExtents(j, pyatspi.DESKTOP_COORDS) for j in range(10, 14)]}")
    check(places[1][0] > places[0][0] and places[2][1] > places[0][1],
          "the second character right of the first, the second line below")
    wx, wy, _, _ = t.getCharacterExtents(0, pyatspi.WINDOW_COORDS)
    check((wx + frame.x, wy + frame.y) == places[0][:2], "window and screen places agree")
    rx, ry, rw, rh = t.getRangeExtents(0, 5, pyatspi.DESKTOP_COORDS)
    check((rx, ry) == places[0][:2] and rw > 3 * places[0][2], f"the first word {rx},{ry} {rw}")

    attributes = dict(a.split(":", 1) for a in t.getDefaultAttributes().split(";"))
    # The face drawn: the one installed in the definition's "MS Sans Serif"'s place.
    check(attributes.get("family-name") == "DejaVu Sans" and attributes.get("size") == "9.75",
          f"the box's font {attributes}")
    run = t.getAttributeRun(3, True)
    check((run[1], run[2]) == (0, 22), f"one run over the text: {run[1:]}")

    # The caret and the selection, moved as the user's keys move them.
    check(t.setCaretOffset(3), "the caret moves")
    wait_for("the caret at 3", lambda: t.caretOffset == 3, pump=pump_glib)
    check(t.setSelection(0, 6, 11), "a selection is made")
    wait_for("one selection", lambda: t.getNSelections() == 1, pump=pump_glib)
    check(tuple(t.getSelection(0)) == (6, 11), f"the selection {tuple(t.getSelection(0))}")
    check(t.removeSelection(0), "the selection is removed")
    wait_for("no selection", lambda: t.getNSelections() == 0, pump=pump_glib)


def case_announced(sample, bell_watch):
    """The window says itself and its focused control when first shown and back at the front."""
    session = Session(sample, bell_watch)
    session.start_bus()
    pyatspi = connect_atspi(session)
    heard = []

    def listener(event):
        source = event.source
        heard.append((event.type, source.getRoleName() if source else "", source.name if source else "",
                      event.detail1))

    pyatspi.Registry.registerEventListener(listener, "window:activate",
                                           "object:state-changed:focused")
    session.start_sample()
    said = ("window:activate", "frame", "Lumora - Sample", 0)
    focused = ("object:state-changed:focused", "radio button", "Blue", 1)

    def heard_in_order():
        pump_glib()
        return said in heard and focused in heard[heard.index(said):]

    try:
        wait_for("the window and its focus announced", heard_in_order)
    except Failure as failure:
        raise Failure(f"{failure}; heard {heard}")
    # Away from the front, and back.
    root = subprocess.run(["xwininfo", "-root"], env=session.env, capture_output=True,
                          text=True).stdout.split("Window id: ")[1].split()[0]
    # The keyboard to the window itself, then to the root window with the pointer off the
    # program's window (there is no window manager: the root's focus follows the pointer).
    session.xdotool("windowfocus", session.window_id())
    session.xdotool("mousemove", "1000", "700")
    session.xdotool("windowfocus", root)
    app = wait_for("Sample on the bus", lambda: find_application(pyatspi))
    wait_for("the window inactive", lambda: "active" not in states(pyatspi, app[0]), pump=pump_glib)
    del heard[:]
    session.xdotool("windowfocus", session.window_id())
    wait_for("the window and its focus announced again", heard_in_order)
    return session


def case_keys(session, pyatspi, app):
    """A screen reader hears every key first and may keep one for itself, as its commands."""
    text = find(app, "text", "Type here")
    heard = []

    def listener(event):
        heard.append(event.event_string)
        return event.event_string == "q"  # kept: the program never sees it

    pyatspi.Registry.registerKeystrokeListener(
        listener, kind=(pyatspi.KEY_PRESSED_EVENT,), synchronous=True, preemptive=True)
    check(text.queryComponent().grabFocus(), "the text box takes the focus")
    wait_for("the text box focused", lambda: "focused" in states(pyatspi, text), pump=pump_glib)
    window = session.window_id()
    for key in ("a", "q", "b"):
        session.xdotool("key", "--window", window, key)
        wait_for(f"the key {key} heard", lambda: key in heard, pump=pump_glib)
    wait_for("the text ab", lambda: text.queryText().getText(0, -1) == "ab", pump=pump_glib)
    # Keys that type nothing visible are heard by their names, as screen readers echo them.
    for key in ("Return", "BackSpace", "KP_Enter", "space", "Tab"):
        del heard[:]
        session.xdotool("key", "--window", window, key)
        wait_for(f"the key {key} heard", lambda: heard, pump=pump_glib)
        check(heard == [key], f"{key} was heard as {heard}")


# --- Start-up without a listener: nothing waits ----------------------------------------------

def mapped_and_alive(session):
    wait_for("the window", session.window_id)
    check(session.program.poll() is None, "the program runs")


def responsive(session):
    # A click on Beep! is answered: the program's loop is not held by a bus.
    window = session.window_id()
    session.xdotool("mousemove", "--window", window, "260", "285", "click", "1")
    wait_for("the bell of a click", lambda: session.read_bells() >= 1)


def no_daemon_started(session):
    props = subprocess.run(["xprop", "-root"], env=session.env, capture_output=True,
                           text=True).stdout
    check("AT_SPI_BUS" not in props and "_DBUS_SESSION_BUS" not in props,
          "no bus was launched on the display")


def case_no_session_bus(session):
    session.start_sample()
    mapped_and_alive(session)
    responsive(session)
    no_daemon_started(session)
    check(session.stderr() == "", f"nothing to say: {session.stderr()!r}")


def case_no_accessibility_service(session):
    bus = session.start(["dbus-daemon", "--session", "--nofork", "--print-address"],
                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    session.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
    session.start_sample()
    mapped_and_alive(session)
    responsive(session)
    no_daemon_started(session)
    # Asking never activated the accessibility service.
    check(session.gdbus("org.freedesktop.DBus", "/org/freedesktop/DBus",
                        "org.freedesktop.DBus.NameHasOwner", "org.a11y.Bus") == "(false,)",
          "org.a11y.Bus was started")
    check(session.stderr() == "", f"nothing to say: {session.stderr()!r}")


def case_silent_bus(session):
    # A socket that takes connections and never answers.
    path = os.path.join(session.work, "silent-bus")
    silent = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    silent.bind(path)
    silent.listen(8)
    session.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + path
    session.start_sample()
    mapped_and_alive(session)
    mapped_at = time.monotonic() - session.started_at
    line = wait_for("the give-up line", lambda: session.stderr())
    check(line.count("\n") == 1 and "the session's bus did not answer within 1.5 s" in line,
          f"said {line!r}")
    # The window showed before the bus was given up, and the program runs on.
    check(mapped_at < time.monotonic() - session.started_at, "the window came first")
    responsive(session)
    no_daemon_started(session)
    silent.close()


def case_silent_accessibility_bus(session):
    # The session answers that a screen reader listens; the accessibility bus it names never
    # answers: the message names that bus.
    session.start_bus()
    path = os.path.join(session.work, "silent-accessibility-bus")
    silent = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    silent.bind(path)
    silent.listen(8)
    session.start_sample(AT_SPI_BUS_ADDRESS="unix:path=" + path)
    mapped_and_alive(session)
    line = wait_for("the give-up line", lambda: session.stderr())
    check(line.count("\n") == 1 and "the accessibility bus did not answer within 1.5 s" in line,
          f"said {line!r}")
    responsive(session)
    silent.close()


def case_stalled(sample, bell_watch):
    """A session bus that stalls at start-up is given up with one line, and the window is
    published once it answers again."""
    session = Session(sample, bell_watch)
    session.start_bus()
    os.kill(session.bus.pid, signal.SIGSTOP)
    try:
        session.start_sample()
        mapped_and_alive(session)
        line = wait_for("the give-up line", lambda: session.stderr())
        check("the session's bus did not answer within 1.5 s" in line, f"said {line!r}")
    finally:
        os.kill(session.bus.pid, signal.SIGCONT)
    pyatspi = connect_atspi(session)
    app = wait_for("Sample on the bus once it answers", lambda: find_application(pyatspi))
    wait_for("its window", lambda: app.childCount == 1 and app[0].childCount > 0)
    check(session.stderr().count("\n") == 1, f"said {session.stderr()!r}")
    return session


def glib_complaints(text):
    """GLib's and its libraries' CRITICAL and WARNING lines ("(Sample:12): Atk-CRITICAL **")."""
    return [line for line in text.splitlines() if "-CRITICAL **" in line or "-WARNING **" in line
            or line.startswith("** (") or "CRITICAL" in line]


def report_session(faulty, bell_watch, mode):
    """The faulty program on a bus, its stderr kept, and the events of its report."""
    session = Session(faulty, bell_watch)
    session.start_bus()
    pyatspi = connect_atspi(session)
    heard = []
    pyatspi.Registry.registerEventListener(
        lambda e: heard.append((e.type, e.source.getRoleName(), e.source.name)
                               if e.source else None),
        "window:activate", "object:state-changed:focused")
    session.sample = faulty
    session.stderr_path = os.path.join(session.work, "stderr")
    session.program = session.start([faulty, mode], stderr=open(session.stderr_path, "wb"))
    app = wait_for("the program on the bus", lambda: find_application(pyatspi))
    return session, pyatspi, app, heard


def read_report(session, pyatspi, app, heard, handler):
    """The report is a dialog of the alert role: its text as a label to read again, and an OK
    button that has the focus; it is said as it shows."""
    alert = wait_for("the alert", lambda: next(
        (c for c in app if c is not None and c.getRoleName() == "alert"), None))
    check(alert.name == "Sample", f"the alert is named {alert.name!r}")
    check(alert.childCount == 2, f"the alert holds {alert.childCount} objects")
    label, ok = alert[0], alert[1]
    check(label.getRoleName() == "label" and handler in label.name,
          f"the label says {label.name!r}")
    check(label.queryText().getText(0, -1) == label.name, "the label's text is the report")
    check(ok.getRoleName() == "push button" and ok.name == "OK", "the OK button")
    check({"focused", "focusable", "showing"} <= states(pyatspi, ok), "OK has the focus")
    check({"active", "modal", "showing"} <= states(pyatspi, alert), "the alert is at the front")
    place = ok.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    window = alert.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    check(window.x <= place.x and place.x + place.width <= window.x + window.width and
          place.width > 0, "OK inside the dialog")
    wait_for("the alert announced", lambda: ("window:activate", "alert", "Sample") in heard,
             pump=pump_glib)
    wait_for("OK's focus announced", lambda: any(
        h and h[0].startswith("object:state-changed:focused") and h[1] == "push button" and
        h[2] == "OK" for h in heard), pump=pump_glib)
    return alert, ok


def ended_quietly(session):
    status = session.program.wait(timeout=DEADLINE)
    check(status == 1, f"the program ended with {status}")
    complaints = glib_complaints(session.stderr())
    check(not complaints, f"the program complained: {complaints}")


def case_error(sample, bell_watch, faulty):
    """A run-time error during a tick: the report over the window, closed with Escape."""
    session, pyatspi, app, heard = report_session(faulty, bell_watch, "tick")
    start = wait_for("Start", lambda: find(app, "push button", "Start"))
    check(start.queryAction().doAction(0), "Start takes its action")
    read_report(session, pyatspi, app, heard, "timBall_Timer")
    check(app.childCount == 2 and app[0].getRoleName() == "frame", "the window, then the report")
    keys = []
    pyatspi.Registry.registerKeystrokeListener(
        lambda e: keys.append(e.event_string), kind=(pyatspi.KEY_PRESSED_EVENT,),
        synchronous=False, preemptive=False)
    report = wait_for("the report's window", lambda: subprocess.run(
        ["xdotool", "search", "--name", "^Sample$"], env=session.env, capture_output=True,
        text=True).stdout.split())[0]
    session.xdotool("key", "--window", report, "Escape")
    wait_for("Escape heard while the report is up", lambda: "Escape" in keys, pump=pump_glib)
    ended_quietly(session)
    return session


def case_error_load(sample, bell_watch, faulty):
    """A run-time error during the load: the report is published alone, and OK closes it."""
    session, pyatspi, app, heard = report_session(faulty, bell_watch, "load")
    _, ok = read_report(session, pyatspi, app, heard, "Form_Load")
    check(app.childCount == 1, "the report alone: the window never showed")
    check(ok.queryAction().doAction(0), "OK takes its action")
    ended_quietly(session)
    return session


def set_enabled(session, value):
    session.gdbus("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                  "org.a11y.Status", "IsEnabled", "<true>" if value else "<false>")


def case_events(sample, bell_watch):
    """With --events the log's window is published beside the window: a frame with a list of
    the log's lines, read as they come."""
    session = Session(sample, bell_watch)
    session.start_bus()
    pyatspi = connect_atspi(session)
    session.start_sample("--events")
    app = wait_for("Sample on the accessibility bus", lambda: find_application(pyatspi))
    wait_for("both windows", lambda: app.childCount == 2)
    check(app[0].getRoleName() == "frame" and app[0].name == "Lumora - Sample", "the window first")
    events = app[1]
    check(events.getRoleName() == "frame" and events.name == "Lumora - Sample: Events",
          f"the events window, not {events.getRoleName()} {events.name!r}")
    check(events.childCount == 1, "the events window holds its list")
    log = events[0]
    check(log.getRoleName() == "list" and log.name == "Events", "a list named Events")

    def names():
        return [log[i].name for i in range(log.childCount)]
    wait_for("the load's lines", lambda: any(n.endswith("  Form_Load") for n in names()))
    lines = names()
    load = next(i for i, n in enumerate(lines) if n.endswith("  Form_Load"))
    check(lines[load + 1].strip() == "optBlue.Value = True     (was False)",
          f"the load's first write after it, not {lines[load + 1]!r}")
    check(all(log[i].getRoleName() == "list item" for i in range(log.childCount)),
          "each line a list item")

    beep = find(app[0], "push button", "Beep!")
    check(beep.queryAction().doAction(0), "Beep! takes its action")

    def clicked():
        lines = names()
        return len(lines) >= 2 and lines[-2].endswith("  cmdBeep_Click") and lines[-1].strip() == "Beep"
    wait_for("the click's lines, newest last", clicked)
    return session


def case_late(sample, bell_watch):
    """A screen reader switched on after the program started, off again, and its bus restarted:
    the program follows each without a restart."""
    session = Session(sample, bell_watch)
    session.start_bus(enabled=False)
    pyatspi = connect_atspi(session)
    session.start_sample()
    mapped_and_alive(session)
    responsive(session)  # the program has looked, and runs on
    check(find_application(pyatspi) is None, "published while nobody listens")
    set_enabled(session, True)
    app = wait_for("Sample on the bus once switched on", lambda: find_application(pyatspi))
    wait_for("its window", lambda: app.childCount == 1 and app[0].childCount > 0)
    check(find(app, "push button", "Beep!") is not None, "the tree is there")
    set_enabled(session, False)
    wait_for("Sample off the bus once switched off", lambda: find_application(pyatspi) is None)
    set_enabled(session, True)
    wait_for("Sample back on the bus", lambda: find_application(pyatspi))

    # The accessibility bus goes away and a new one comes.
    restart_bus(session)
    # A client of the new bus (pyatspi keeps its first one): a fresh process asks.
    probe = ("import gi; gi.require_version('Atspi', '2.0'); from gi.repository import Atspi; "
             "d = Atspi.get_desktop(0); "
             "print([d.get_child_at_index(i).get_name() for i in range(d.get_child_count())])")
    wait_for("Sample on the new bus", lambda: "'Sample'" in subprocess.run(
        [sys.executable, "-c", probe], env=session.env, capture_output=True, text=True,
        timeout=DEADLINE).stdout)
    check(session.program.poll() is None and session.stderr() == "",
          f"the program ran on quietly: {session.stderr()!r}")
    return session


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))


def open_fds(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


LISTENING = 0x10000  # /proc/net/unix's flag of a socket that accepts connections


def fd_kinds(pid):
    """What the descriptors are: files, pipes, sockets (by their path: a listening one, or
    one it accepted)."""
    paths = {}
    with open("/proc/net/unix") as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            if len(fields) >= 8:
                how = "listening" if int(fields[3], 16) & LISTENING else "accepted at"
                path = os.path.basename(os.path.dirname(fields[7])) + "/" + \
                    os.path.basename(fields[7])
                paths[fields[6]] = how + " " + path
    kinds = {}
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        if target.startswith("socket:["):
            target = "socket " + paths.get(target[8:-1], "connected")
        kinds[target] = kinds.get(target, 0) + 1
    return kinds


def bridge_sockets(kinds):
    """The bridge's listening sockets (at-spi2-core 2.46 opens one at each start and never
    closes it: atk_bridge_adaptor_cleanup leaves its DBusServer open)."""
    return sum(n for kind, n in kinds.items()
               if kind.startswith("socket listening ") and "at-spi2-" in kind)


def own_descriptors(kinds):
    """Every other descriptor: the program's, and the connections the bridge accepted (a
    client that has gone is closed once the program has read its end)."""
    return sum(kinds.values()) - bridge_sockets(kinds)


def case_toggles(sample, bell_watch):
    """Published and withdrawn 40 times: what each publish made is freed (memory and
    descriptors flat), and nothing is complained of."""
    session = Session(sample, bell_watch)
    session.start_bus(enabled=False)
    pyatspi = connect_atspi(session)
    session.start_sample()
    mapped_and_alive(session)
    responsive(session)
    pid = session.program.pid
    measured = {}
    try:
        toggle_40_times(session, pyatspi, pid, measured)
    except Failure as failure:
        raise Failure(f"{failure}; the program said {session.stderr()!r}")
    print(f"after 10 toggles: {measured[10]}; after 40: {measured[40]} (KiB resident, fds, "
          "fds not the bridge's)")
    # The bridge keeps one listening socket per publish; every other descriptor is given back
    # (a question to the session may still be on its way, a client's connection be closing).
    try:
        wait_for("the program's own descriptors as after 10",
                 lambda: own_descriptors(fd_kinds(pid)) <= measured[10][2])
    except Failure:
        raise Failure(f"descriptors grew beyond the bridge's: {fd_kinds(pid)}")
    kinds = fd_kinds(pid)
    check(bridge_sockets(kinds) <= 40, f"more than the bridge's one socket per publish: {kinds}")
    # Each publish frees its tree; what grows is the bridge's own (its server, its copy of the
    # addresses, its reference on the root): about 4 KiB a publish, against 11 KiB when the
    # tree was kept.
    grown = measured[40][0] - measured[10][0]
    check(grown <= 30 * 6, f"memory grew by {grown} KiB over 30 publishes: {measured}")
    complaints = glib_complaints(session.stderr())
    check(not complaints, f"the program complained: {complaints}")
    return session


SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "libraries.supp")


def case_toggles_freed(sample, bell_watch, leak_runtime):
    """Published and withdrawn 40 times under LeakSanitizer, then closed: nothing is lost but
    what libraries.supp names as the libraries' own, and the bridge's table is among that, one
    a start (so the check ran, and the bridge's loss is the one the entry describes)."""
    session = Session(sample, bell_watch)
    session.start_bus(enabled=False)
    pyatspi = connect_atspi(session)
    session.start_sample(
        LD_PRELOAD=leak_runtime,
        # GLib's slice allocator keeps freed and lost objects alike in blocks of its own, and
        # leaves stale pointers behind that would keep a lost object reachable.
        G_SLICE="always-malloc", G_DEBUG="gc-friendly",
        # Debian's libraries keep no frame pointers: unwound by their tables instead.
        LSAN_OPTIONS=f"suppressions={SUPPRESSIONS}:print_suppressions=1:"
                     "fast_unwind_on_malloc=0:malloc_context_size=40")
    mapped_and_alive(session)
    responsive(session)
    toggle_40_times(session, pyatspi, session.program.pid, {}, while_published=announced_once)
    # Closed as its close box closes it; the check and its report come before the exit.
    tool = os.path.join(os.path.dirname(session.bell_watch), "close_window")
    subprocess.run([tool, session.window_id()], env=session.env, check=True, timeout=DEADLINE)
    try:
        status = session.program.wait(timeout=3 * DEADLINE)
    except subprocess.TimeoutExpired:
        raise Failure("the program did not end after its window closed")
    said = session.stderr()
    summary = [line for line in said.splitlines() if line.startswith("SUMMARY: LeakSanitizer")]
    check(status == 0 and not summary, f"the program ended with {status}: {summary}")
    used = suppressions_used(said)
    check(used, f"LeakSanitizer did not report at the end: {said!r}")
    bridge = used.get("atk_bridge_adaptor_init")
    # The table, its arrays and names: at least five blocks a start, for 30 of the 40 at least
    # (a start's table may still be pointed at from a stale word, and so not counted lost).
    check(bridge and bridge[0] >= 30 * 5,
          f"the bridge's table was not lost at each start (suppressions used: {used})")
    print("suppressed: " + "; ".join(f"{name}: {count} blocks, {size} bytes"
                                     for name, (count, size) in used.items()))
    print(f"the bridge's per start: {bridge[1] / 40:.0f} bytes")
    return session


def announced_once(app):
    """Beep! pressed: each publish makes its announcement's object too."""
    find(app, "push button", "Beep!").queryAction().doAction(0)
    wait_for("the announcement", lambda: any(n is not None and n.getRoleName() == "notification"
                                             for n in app[0]))


def suppressions_used(said):
    """LeakSanitizer's closing list of the suppressions that matched: template -> (blocks,
    bytes)."""
    used = {}
    lines = said.splitlines()
    for at, line in enumerate(lines):
        if line.strip() == "Suppressions used:":
            for entry in lines[at + 2:]:
                fields = entry.split()
                if len(fields) != 3 or not fields[0].isdigit():
                    break
                used[fields[2].removeprefix("leak:")] = (int(fields[0]), int(fields[1]))
    return used


def toggle_40_times(session, pyatspi, pid, measured, while_published=None):
    for toggle in range(1, 41):
        set_enabled(session, True)
        app = wait_for(f"Sample on the bus ({toggle})", lambda: find_application(pyatspi))
        wait_for("its window", lambda: app.childCount == 1 and app[0].childCount > 0)
        for node in nodes(app):
            node.name  # read as a screen reader reads it
        if while_published:
            while_published(app)
        set_enabled(session, False)
        wait_for(f"Sample off the bus ({toggle})", lambda: find_application(pyatspi) is None)
        check(session.program.poll() is None, f"the program ended: {session.program.poll()}")
        responsive(session)
        if toggle in (10, 40):
            kinds = fd_kinds(pid)
            measured[toggle] = (resident_kib(pid), open_fds(pid), own_descriptors(kinds))


DESKTOP_NAMES = (
    "import gi; gi.require_version('Atspi', '2.0'); from gi.repository import Atspi; "
    "d = Atspi.get_desktop(0); "
    "print([d.get_child_at_index(i).get_name() for i in range(d.get_child_count())])")


def listed(session):
    """How many times the desktop of the current accessibility bus lists Sample, asked by a
    fresh client (pyatspi keeps its first bus)."""
    out = subprocess.run([sys.executable, "-c", DESKTOP_NAMES], env=session.env,
                         capture_output=True, text=True, timeout=DEADLINE).stdout
    return out.count("'Sample'")


def restart_bus(session, comes_on=False):
    """The accessibility bus stopped and a new one started: switched on as it comes (the
    setting remembered), or switched on after it came, as a screen reader starting does."""
    os.killpg(session.launcher.pid, signal.SIGTERM)
    session.launcher.wait(timeout=DEADLINE)
    session.start_launcher(remembered=comes_on)
    if comes_on:
        check(session.gdbus("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties.Get",
                            "org.a11y.Status", "IsEnabled") == "(<true>,)", "the new bus came on")
    else:
        set_enabled(session, True)  # at once, while the program may still be asking


def heard_on(session, reader, number):
    """Beep! clicked until the screen reader hears its announcement on bus `number`: the
    program learns of the reader's registration on its own time, and a click's events go
    only to the listeners it knows of. Each click waits for its bell."""
    window = session.window_id()
    for click in range(1, 21):
        bells = session.read_bells()
        session.xdotool("mousemove", "--window", window, "260", "285", "click", "1")
        wait_for("the bell of a click", lambda: session.read_bells() > bells)
        # The announcement's object shows, after the bell: wait on the reader's words.
        try:
            wait_for(f"the announcement heard on bus {number}", lambda: any(
                line.startswith(f"heard {number} StateChanged showing 1 ")
                for line in reader.said()), deadline=DEADLINE / 4)
            return
        except Failure:
            continue
    raise Failure(f"the screen reader heard nothing on bus {number}: {reader.said()[-10:]}")


def case_restarts(sample, bell_watch, with_reader=False):
    """The accessibility bus restarted 20 times: the program is listed once on each new bus,
    complains of nothing, and keeps no more descriptors than the bridge's own; with a screen
    reader listening throughout, it is heard on each new bus."""
    session = Session(sample, bell_watch)
    session.start_bus()
    reader = ScreenReader(session) if with_reader else None
    if reader:
        wait_for("the screen reader listening", lambda: reader.listening(1))
    session.start_sample()
    wait_for("Sample on the bus", lambda: listed(session) >= 1)
    pid = session.program.pid
    before = fd_kinds(pid)
    for restart in range(1, 21):
        # Both ways a new bus comes: each has its own order of the session's signals.
        comes_on = restart % 2 == 1
        restart_bus(session, comes_on)
        wait_for(f"Sample on the new bus ({restart}, {'on' if comes_on else 'switched on'})",
                 lambda: listed(session) >= 1)
        if reader:
            wait_for(f"the screen reader on the new bus ({restart})",
                     lambda: reader.listening(restart + 1))
            heard_on(session, reader, restart + 1)
        else:
            responsive(session)  # what the program had to do for the new bus is done
        count = listed(session)
        check(count == 1, f"listed {count} times after restart {restart}")
    # A question to the session may still be on its way: wait for the count, not a time.
    try:
        wait_for("the program's own descriptors as before",
                 lambda: own_descriptors(fd_kinds(pid)) <= own_descriptors(before))
    except Failure:
        raise Failure(f"descriptors grew: {before} before, {fd_kinds(pid)} after")
    after = fd_kinds(pid)
    print(f"descriptors: {before} before, {after} after 20 restarts")
    # One publish per bus: a restart published twice (withdrawn on an old answer) shows here.
    check(bridge_sockets(after) <= 21, f"more than the bridge's one socket per start: {after}")
    if reader:
        # Each registry announced the program once at most (none when it came before the
        # reader listened): never listed twice, even for a moment.
        said = reader.said()
        for number in range(1, 22):
            added = [line for line in said if line.startswith(f"heard {number} ChildrenChanged add ")
                     and line.endswith("/org/a11y/atspi/accessible/root")]
            check(len(added) <= 1, f"bus {number}'s registry added {len(added)} applications")
        check(reader.errors() == "", f"the screen reader failed: {reader.errors()}")
    complaints = glib_complaints(session.stderr())
    check(not complaints, f"the program complained: {complaints}")
    return session


# The runtime's roles as AT-SPI names them.
ATSPI_ROLES = {"graphic": "animation"}


def core_order(order_tool, toys):
    """The runtime's tree in its reading order: (depth, role, name) from sample_accessible_order."""
    printed = subprocess.run([order_tool] + (["--toys"] if toys else []), capture_output=True,
                             text=True, check=True, timeout=DEADLINE).stdout
    out = []
    for line in printed.splitlines():
        depth, role, name, _control = line.split("\t")
        out.append((int(depth), ATSPI_ROLES.get(role, role), name))
    return out


def atspi_order(root, depth=0):
    yield (depth, root.getRoleName(), root.name)
    for child in root:
        # The carrier of the window's announcements is the adapter's own, not a control.
        if child.getRoleName() != "notification":
            yield from atspi_order(child, depth + 1)


def case_order(session, pyatspi, app, order_tool):
    """The window's tree reads in the runtime's order, with every picture shown and hidden."""
    frame = app[0]
    toys = ["Ball", "Bear", "Doll", "Top", "Wagon", "Trike"]
    for shown in (False, True, False):
        wanted = core_order(order_tool, shown)
        check(len([n for n in wanted if n[1] == "image"]) == (6 if shown else 0),
              f"the runtime's tree with the pictures {'shown' if shown else 'hidden'}: {wanted}")
        # The pictures come and go as the screen reader's cache is told, in no fixed time.
        seen = []

        def same():
            seen[:] = list(atspi_order(frame))
            return seen == wanted
        try:
            wait_for("the runtime's order", same, pump=pump_glib)
        except Failure:
            raise Failure(f"AT-SPI reads {seen}, the runtime {wanted}")
        for toy in toys:
            check(find(app, "check box", toy).queryAction().doAction(0), f"{toy} takes its action")


def case_forced(session, pyatspi, app):
    # Published although the session says nobody listens: FORMS_ACCESSIBILITY=1.
    check(find(app, "push button", "Beep!") is not None, "the tree is there")
    check(session.stderr() == "", f"nothing to say: {session.stderr()!r}")


CASES_WITH_BUS = {
    "tree": case_tree,
    "beep": case_beep,
    "start": case_start,
    "ball": case_ball,
    "scroll": case_scroll,
    "announcements": case_announcements,
    "close": case_close,
    "red": case_red,
    "typing": case_typing,
    "text": case_text,
    "keys": case_keys,
}
CASES_WITHOUT = {
    "no_session_bus": case_no_session_bus,
    "no_accessibility_service": case_no_accessibility_service,
    "silent_bus": case_silent_bus,
    "silent_accessibility_bus": case_silent_accessibility_bus,
}


class OutOfTime(Exception):
    pass


def on_signal(number, frame):
    raise OutOfTime(f"the case ran out of its {BUDGET:g} s" if number == signal.SIGTERM
                    else f"stopped by signal {number}")


def case_hang(session, pyatspi, app):
    """Waits for what never comes: the test of the watchdog makes the case overrun."""
    wait_for("nothing", lambda: False, deadline=3600)


CASES_WITH_BUS["hang"] = case_hang


def case_ends_everything(sample, bell_watch):
    """A case that overruns, or is killed as a test runner kills it, leaves no process."""
    for how in ("overrun", "killed"):
        marker = f"{MARKER}-{how}"
        env = dict(os.environ, ATSPI_TEST_MARKER=marker, ATSPI_TEST_BUDGET="6")
        # A file, not a pipe: what the case started may hold it open after the case ends.
        said_file = tempfile.TemporaryFile()
        child = subprocess.Popen([sys.executable, os.path.abspath(__file__), sample, bell_watch,
                                  "hang"], env=env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=said_file)
        try:
            # The case is under way once the program runs in it.
            wait_for(f"the program started ({how})",
                     lambda: any("Sample" in open(f"/proc/{p}/cmdline").read()
                                 for p in marked(marker) if os.path.exists(f"/proc/{p}")))
            if how == "killed":
                child.kill()
            child.wait(timeout=60)
            said_file.seek(0)
            said = said_file.read().decode(errors="replace")
            if how == "overrun":
                check(child.returncode == 1 and "ran out of its 6 s" in said,
                      f"the overrun case ended {child.returncode}: {said!r}")
            wait_for(f"every process of the {how} case ended", lambda: not marked(marker))
        finally:
            if child.poll() is None:
                child.kill()
                child.wait()
            end_marked(marker)


def main():
    if sys.argv[1] == "--watchdog":
        return watchdog(int(sys.argv[2]), sys.argv[3], float(sys.argv[4]))
    if sys.argv[1] == "--reader":
        return screen_reader()
    sample, bell_watch, name = sys.argv[1:4]
    become_subreaper()
    guard = start_watchdog()
    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    session = None
    try:
        if name == "late":
            session = case_late(sample, bell_watch)
        elif name == "toggles_freed":
            session = case_toggles_freed(sample, bell_watch, sys.argv[4])
        elif name == "toggles":
            session = case_toggles(sample, bell_watch)
        elif name == "restarts":
            session = case_restarts(sample, bell_watch)
        elif name == "restarts_heard":
            session = case_restarts(sample, bell_watch, with_reader=True)
        elif name == "stalled":
            session = case_stalled(sample, bell_watch)
        elif name == "error":
            session = case_error(sample, bell_watch, sys.argv[4])
        elif name == "events":
            session = case_events(sample, bell_watch)
        elif name == "error_load":
            session = case_error_load(sample, bell_watch, sys.argv[4])
        elif name == "ends_everything":
            case_ends_everything(sample, bell_watch)
        elif name == "order":
            session, pyatspi, app = started_with_bus(sample, bell_watch)
            case_order(session, pyatspi, app, sys.argv[4])
        elif name == "announced":
            session = case_announced(sample, bell_watch)
        elif name == "forced":
            session, pyatspi, app = started_with_bus(sample, bell_watch, enabled=False,
                                                     FORMS_ACCESSIBILITY="1")
            case_forced(session, pyatspi, app)
        elif name in CASES_WITH_BUS:
            session, pyatspi, app = started_with_bus(sample, bell_watch)
            CASES_WITH_BUS[name](session, pyatspi, app)
        elif name in CASES_WITHOUT:
            session = Session(sample, bell_watch)
            CASES_WITHOUT[name](session)
        else:
            print("unknown case " + name, file=sys.stderr)
            return 2
    except (Failure, OutOfTime) as failure:
        print("FAILED: " + str(failure), file=sys.stderr)
        session = session or Session.latest
        if session is not None and hasattr(session, "stderr_path"):
            print("the program said: " + session.stderr(), file=sys.stderr)
        return 1
    finally:
        signal.signal(signal.SIGTERM, signal.SIG_IGN)  # cleaning up is not to be cut short
        session = session or Session.latest
        if session is not None:
            session.close()
        end_marked(MARKER)
        guard.kill()
        guard.wait()
    print("passed: " + name)
    return 0


if __name__ == "__main__":
    sys.exit(main())

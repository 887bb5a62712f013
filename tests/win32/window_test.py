#!/usr/bin/python3
"""Sample.exe's real window under Wine, on a virtual X server of its own with openbox, driven by
xdotool as a user drives it; what Windows shows of the window is read by win32_probe.exe, the
X bell is counted through XKB, and the screen's pixels come from ImageMagick's import.

    window_test.py BUILD_DIR FORM_DEFINITION CASE

BUILD_DIR holds Sample.exe, SampleFaulty.exe, win32_probe.exe, the bell watcher and the Wine
prefix that the fixture made; each case runs in a copy of that prefix of its own, and ends every
process it started however it ends. Every wait polls for a state, with a generous deadline.
"""
import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

DEADLINE = 90.0  # seconds, for any one state to come; a loaded machine is slow
SCREEN = (1280, 1024)
CAPTION = "Lumora - Sample"
WINE_ENV = {"WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}


class Failure(Exception):
    pass


PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


def _die_with_parent():
    """In a child: killed when the test is, however it ends (ctest's time-out kills it)."""
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def _end_on_signal(number, frame):
    raise SystemExit(f"ended by signal {number}")


def wait_for(what, probe, deadline=DEADLINE, interval=0.1):
    """Polls `probe` until it gives something true; that value, or Failure naming `what`."""
    end = time.monotonic() + deadline
    last = None
    while True:
        last = probe()
        if last:
            return last
        if time.monotonic() > end:
            raise Failure(f"timed out waiting for {what} (last seen: {last!r})")
        time.sleep(interval)


def check(what, actual, wanted):
    if actual != wanted:
        raise Failure(f"{what}: {actual!r}, expected {wanted!r}")


def control_names(definition_path):
    """The controls' names in definition order: the window is 0, as the backend numbers them."""
    with open(definition_path, encoding="utf-8") as f:
        text = f.read()
    return re.findall(r"^\s*[A-Z][A-Za-z]*\s+([a-z][A-Za-z]*)\s*\{", text, re.M)


def design_value(definition_path, name):
    with open(definition_path, encoding="utf-8") as f:
        return int(re.search(rf"\b{name}:\s*(\d+)", f.read()).group(1))


class Session:
    """An X server, openbox, a bell watcher and a Wine prefix of one case's own."""

    def __init__(self, build, dpi=96, scratch=None):
        """`scratch`: where the case's copy of the prefix goes, a folder of its own removed at
        the end; the build folder unless said (the copy then links the prefix's DLLs)."""
        self.build = os.path.abspath(build)
        self.dpi = dpi
        self.processes = []
        self.bells = 0
        self.bell_lock = threading.Lock()
        self.work = tempfile.mkdtemp(prefix="win32-case-", dir=scratch or self.build)
        self.prefix = os.path.join(self.work, "prefix")
        self.display = None

    # --- start and end -------------------------------------------------------------------
    def __enter__(self):
        try:
            self._copy_prefix()
            self._start_x()
            self._start_bell_watch()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        try:
            subprocess.run(["wineserver", "-k"], env=self.env(), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=False, timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            pass
        for process in reversed(self.processes):
            self._end(process)
        shutil.rmtree(self.work, ignore_errors=True)
        return False

    def _end(self, process):
        if process.poll() is not None:
            return
        try:
            os.killpg(process.pid, signal.SIGTERM)
            process.wait(timeout=10)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()

    def _copy_prefix(self):
        master = os.path.join(self.build, "wine-prefix")
        if not os.path.isfile(os.path.join(master, "system.reg")):
            raise Failure(f"no Wine prefix in {master}: the fixture win32.prefix makes it")
        # Wine rewrites files in place (the registry, the installer's records), so the case
        # works on copies; only the system's DLLs, which nothing here writes, are linked.
        system = os.path.join("drive_c", "windows", "system32")
        shutil.copytree(master, self.prefix, symlinks=True,
                        ignore=lambda folder, names: ["system32"] if folder == os.path.join(
                            master, "drive_c", "windows") else [])
        linked = subprocess.run(["cp", "-al", os.path.join(master, system),
                                 os.path.join(self.prefix, system)], stderr=subprocess.DEVNULL,
                                check=False)
        if linked.returncode != 0:  # another file system: copied
            shutil.rmtree(os.path.join(self.prefix, system), ignore_errors=True)
            subprocess.run(["cp", "-a", os.path.join(master, system),
                            os.path.join(self.prefix, system)], check=True)
        if self.dpi != 96:
            subprocess.run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                            "/t", "REG_DWORD", "/d", str(self.dpi), "/f"], env=self.env(display=False),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True,
                           timeout=DEADLINE)
            # The server saves the registry as it ends; the next program starts one that reads
            # it as written now.
            subprocess.run(["wineserver", "-k"], env=self.env(display=False), check=False,
                           timeout=DEADLINE)
            subprocess.run(["wineserver", "-w"], env=self.env(display=False), check=False,
                           timeout=DEADLINE)

    def _spawn(self, command, preexec_fn=None, **kwargs):
        def prepare():
            _die_with_parent()
            if preexec_fn:
                preexec_fn()
        process = subprocess.Popen(command, start_new_session=True, preexec_fn=prepare,
                                   **kwargs)
        self.processes.append(process)
        return process

    def _start_x(self):
        read_end, write_end = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                     f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp", "-dpi", str(self.dpi)],
                    pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            raise Failure("Xvfb did not start")
        self.display = ":" + number
        window_manager = [None]
        exits = []

        def managed():
            # A window manager that ended before it managed the screen is started again.
            if window_manager[0] is None or window_manager[0].poll() is not None:
                if window_manager[0] is not None:
                    exits.append(window_manager[0].returncode)
                window_manager[0] = self._spawn(["openbox"], env=self.env(),
                                                stdout=subprocess.DEVNULL,
                                                stderr=subprocess.DEVNULL)
            return "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"])
        try:
            wait_for("openbox to manage the screen", managed)
        except Failure as failure:
            raise Failure(f"{failure}; openbox ended with {exits}") from None

    def _start_bell_watch(self):
        watch = self._spawn([os.path.join(self.build, "host-tests", "bell_watch")],
                            env=self.env(), stdout=subprocess.PIPE, text=True)
        check("bell watcher", watch.stdout.readline().strip(), "ready")

        def count():
            for line in watch.stdout:
                if line.startswith("bell"):
                    with self.bell_lock:
                        self.bells += 1
        threading.Thread(target=count, daemon=True).start()

    def env(self, display=True):
        env = dict(os.environ, WINEPREFIX=self.prefix, **WINE_ENV)
        if display and self.display:
            env["DISPLAY"] = self.display
        else:
            env.pop("DISPLAY", None)
        return env

    def run(self, command):
        try:
            return subprocess.run(command, env=self.env(), capture_output=True, text=True,
                                  check=False, timeout=DEADLINE).stdout
        except subprocess.TimeoutExpired:
            return ""

    def bell_count(self):
        with self.bell_lock:
            return self.bells

    # --- the program ---------------------------------------------------------------------
    def start(self, program="Sample.exe", *arguments):
        self.program = self._spawn(["wine", os.path.join(self.build, program), *arguments],
                                   env=self.env(), stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        return self.program

    def wait_window(self, caption=CAPTION):
        return wait_for(f"the window {caption!r}",
                        lambda: self.run(["xdotool", "search", "--onlyvisible", "--name",
                                          f"^{caption}$"])
                        .split())[0]

    def dump(self):
        """What Windows shows: the window's client area, and each control window by its id."""
        try:
            out = subprocess.run(["wine", os.path.join(self.build, "win32_probe.exe"), "dump",
                                  CAPTION], env=self.env(), capture_output=True, text=True,
                                 check=False, timeout=DEADLINE).stdout
        except subprocess.TimeoutExpired:
            return None
        lines = out.splitlines()
        # "busy": a control did not answer in time; the next poll asks again.
        if not lines or not lines[0].startswith("window ") or "busy" in lines:
            return None
        window = dict(item.split("=", 1) for item in lines[0].split()[1:])
        controls = {}
        for line in lines[1:]:
            head, _, text = line.partition(" text=")
            fields = dict(item.split("=", 1) for item in head.split())
            fields["text"] = text.replace("\\n", "\n").replace("\\r", "\r").replace("\\\\", "\\")
            fields["box"] = tuple(int(v) for v in fields["box"].split(","))
            fields["sel"] = tuple(int(v) for v in fields["sel"].split(","))
            for key in ("id", "visible", "enabled", "check", "pushed", "pos", "focus", "undo",
                        "bytes"):
                fields[key] = int(fields[key])
            controls[fields["id"]] = fields
        window["client"] = tuple(int(v) for v in window["client"].split(","))
        window["origin"] = tuple(int(v) for v in window["origin"].split(","))
        window["outer"] = tuple(int(v) for v in window["outer"].split(","))
        window["dpi"] = int(window["dpi"])
        window["controls"] = controls
        return window

    def screen(self):
        # Silently: without -silent, import rings the X bell as it captures, which the bell
        # count beside it would take for the program's.
        data = subprocess.run(["import", "-silent", "-window", "root", "-depth", "8", "rgb:-"],
                              env=self.env(), capture_output=True, check=True,
                              timeout=DEADLINE).stdout
        return lambda x, y: tuple(data[(y * SCREEN[0] + x) * 3:(y * SCREEN[0] + x) * 3 + 3])

    def press_until(self, window_id, key, done, what):
        """Activates the window and presses the key until `done` holds: the window manager may
        not take the activation at once, and a key that went nowhere is pressed again."""
        end = time.monotonic() + DEADLINE
        while not done():
            if time.monotonic() > end:
                raise Failure(f"timed out waiting for {what}")
            try:
                subprocess.run(["xdotool", "windowactivate", "--sync", window_id],
                               env=self.env(), stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, check=False, timeout=5)
            except subprocess.TimeoutExpired:
                pass  # pressed anyway, and again until it is done
            subprocess.run(["xdotool", "key", key], env=self.env(), stdout=subprocess.DEVNULL,
                           check=False, timeout=DEADLINE)
            wait_end = time.monotonic() + 2
            while not done() and time.monotonic() < wait_end:
                time.sleep(0.1)

    def clip(self, count, lines=False):
        """Puts `count` bytes of text on the clipboard, in lines of 64 or on one line."""
        put = subprocess.run(["wine", os.path.join(self.build, "win32_probe.exe"), "clip",
                              str(count), *(["lines"] if lines else [])], env=self.env(),
                             capture_output=True, text=True, check=False, timeout=DEADLINE)
        check("the clipboard set", put.stdout.strip(), "ok")

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], env=self.env(), check=True,
                       stdout=subprocess.DEVNULL, timeout=DEADLINE)


class Window:
    """The running program's window, its controls found by name through the probe."""

    def __init__(self, session, names):
        self.session = session
        self.names = names
        self.refresh()

    def refresh(self):
        self.state = wait_for("the probe to read the window", self.session.dump)
        return self.state

    def control(self, name, state=None):
        state = state or self.refresh()
        found = state["controls"].get(100 + self.names.index(name))
        if found is None:
            raise Failure(f"no window for {name}")
        return found

    def centre(self, name):
        x, y, w, h = self.control(name)["box"]
        return x + w // 2, y + h // 2

    def click(self, name, dx=None, dy=None):
        x, y, w, h = self.control(name)["box"]
        at = (x + (w // 2 if dx is None else dx), y + (h // 2 if dy is None else dy))
        self.session.xdotool("mousemove", str(at[0]), str(at[1]), "click", "1")

    def wait(self, what, test):
        return wait_for(what, lambda: test(self.refresh()))

    def focused(self):
        for name_id, fields in self.refresh()["controls"].items():
            if fields["focus"]:
                return self.names[name_id - 100]
        return None

    def surface(self):
        """The window's own surface, where no control covers it: its top-left client pixel."""
        x, y = self.state["origin"]
        return self.session.screen()(x + 2, y + 2)


def start_window(session, names):
    session.start()
    session.wait_window()
    window = Window(session, names)
    # Running: Form_Load has selected Blue, and the window shows it.
    window.wait("the blue surface", lambda s: window.surface() == (0, 0, 255))
    return window


# --- the cases ----------------------------------------------------------------------------
def case_layout(build, definition, names, dpi):
    with Session(build, dpi) as session:
        window = start_window(session, names)
        state = window.state
        check("DPI the window is laid out at", state["dpi"], dpi)
        scale = dpi / 1440
        wanted = (round(design_value(definition, "ClientWidth") * scale),
                  round(design_value(definition, "ClientHeight") * scale))
        check("client area", state["client"], wanted)
        # The ball's box stands where its twips put it at this DPI, yellow inside.
        x, y, w, h = window.control("picBall")["box"]
        check("ball box left in the client", x - state["origin"][0], round(4920 * scale))
        check("ball box width", w, round(735 * scale))
        check("ball box inside", session.screen()(x + w // 2, y + 4 * dpi // 96), (255, 255, 0))
        x_window = session.wait_window()
        check("title", session.run(["xdotool", "getwindowname", x_window]).strip(), CAPTION)
        # Fixed size: the window manager is told the client's size as its least and most.
        hints = session.run(["xprop", "-id", x_window, "WM_NORMAL_HINTS"])
        size = f"{wanted[0]} by {wanted[1]}"
        check("fixed size", (f"minimum size: {size}" in hints, f"maximum size: {size}" in hints),
              (True, True))
        # The icon reaches the taskbar at the large and small sizes of this DPI.
        icon = session.run(["xprop", "-id", x_window, "_NET_WM_ICON"])
        large, small = 32 * dpi // 96, 16 * dpi // 96
        check("the window's icons", (f"Icon ({large} x {large})" in icon,
                                     f"Icon ({small} x {small})" in icon), (True, True))


class Watched:
    """SampleWatched.exe, Sample with hooks on its own thread, and the lines it says as they
    come: what another process cannot see of the window (its moves, its controls' fonts)."""

    def __init__(self, session):
        self.lines = []
        self.lock = threading.Lock()
        program = session.start("SampleWatched.exe")

        def read():
            for line in program.stdout:
                with self.lock:
                    self.lines.append(line.rstrip("\n"))
        threading.Thread(target=read, daemon=True).start()

    def mark(self):
        with self.lock:
            return len(self.lines)

    def until(self, what, mark, prefix):
        """The lines said since `mark` up to the first that starts with `prefix`, once it comes."""
        def said():
            with self.lock:
                lines = self.lines[mark:]
            for i, line in enumerate(lines):
                if line.startswith(prefix):
                    return lines[:i + 1]
            return None
        return wait_for(what, said)


def font_heights(field):
    """"ID:HEIGHT,..." as {id: height} ("dead" stays as it is)."""
    return {int(i): (int(h) if h.isdigit() else h)
            for i, h in (item.split(":") for item in field.split(",") if item)}


def picture_cells(pixel, box, n=6):
    """The picture as n by n cells of its mean colour: the same drawing at another size gives
    about the same cells (its sharp edges fall a pixel apart: up to about 50 of 255 in a cell),
    one drawn at the old size and shown in the new box does not."""
    x, y, w, h = box
    cells = []
    for i in range(n):
        for j in range(n):
            seen = [pixel(px, py) for px in range(x + i * w // n, x + (i + 1) * w // n)
                    for py in range(y + j * h // n, y + (j + 1) * h // n)]
            cells.append(tuple(sum(p[c] for p in seen) / len(seen) for c in range(3)))
    return cells


def cells_apart(a, b):
    return max(abs(p - q) for cell_a, cell_b in zip(a, b) for p, q in zip(cell_a, cell_b))


def case_dpi_change(build, definition, names, dpi):
    """The window moved to a monitor of another DPI: laid out, drawn, given fonts and icons anew,
    and put where the system suggests in one move; no control is left with a deleted font."""
    with Session(build) as session:
        watched = Watched(session)
        window = start_window_of(session, names)
        window.click("chkBall")
        window.wait("imgBall shown", lambda s: window.control("imgBall", s)["visible"] == 1)
        box = window.control("imgBall")["box"]
        wait_for("imgBall drawn", lambda: drawn(session.screen(), box, (0, 0, 255)))
        picture = picture_cells(session.screen(), box)
        x_window = session.wait_window()
        left, top, right, bottom = window.refresh()["outer"]
        heights = None
        for new_dpi in (144, 192):
            # Its size at 96 DPI scaled, near the screen's top left (where it fits).
            suggested = (new_dpi // 10, new_dpi // 20, new_dpi // 10 + (right - left) * new_dpi // 96,
                         new_dpi // 20 + (bottom - top) * new_dpi // 96)
            mark = watched.mark()

            def sent():
                out = subprocess.run(["wine", os.path.join(build, "win32_probe.exe"), "dpi",
                                      CAPTION, str(new_dpi), *map(str, suggested)],
                                     env=session.env(), capture_output=True, text=True,
                                     check=False, timeout=DEADLINE).stdout.split("\n")
                return out if "ok" in out else None
            wait_for(f"WM_DPICHANGED for {new_dpi} sent", sent)
            said = watched.until(f"the change to {new_dpi} taken", mark, "dpi end ")
            begin = [line for line in said if line.startswith("dpi begin ")]
            check(f"WM_DPICHANGED for {new_dpi} taken once", len(begin), 1)
            said = said[said.index(begin[0]):]
            # One move, straight to the suggested rectangle.
            check(f"the window's moves while taking {new_dpi}",
                  [tuple(map(int, line.split()[1:])) for line in said if line.startswith("moved ")],
                  [suggested])
            # At each control's new font, every other control's font was still a live one.
            check(f"the ids of controls found with a deleted font at {new_dpi}",
                  sorted({int(line.split()[2]) for line in said if line.startswith("dead font")}),
                  [])
            end = re.match(r"dpi end (\d+) icons (\d+) (\d+) fonts (\S*) freed (\d+) of (\d+)$",
                           said[-1])
            if not end:
                raise Failure(f"what the window said of the change: {said[-1]!r}")
            if heights is None:
                heights = font_heights(re.match(r"dpi begin \d+ fonts (\S*)", begin[0]).group(1))
            got = font_heights(end.group(4))
            if sorted(got) != sorted(heights) or any(
                    not isinstance(got[i], int) or abs(got[i] - heights[i] * new_dpi / 96) > 1
                    for i in got):
                raise Failure(f"the fonts at {new_dpi} DPI: {got}, at 96: {heights}")
            check(f"the fonts of the DPI before {new_dpi} freed", end.group(5), end.group(6))
            check(f"the icons' sizes at {new_dpi}", (int(end.group(2)), int(end.group(3))),
                  (32 * new_dpi // 96, 16 * new_dpi // 96))
            check(f"the window's place at {new_dpi}", window.refresh()["outer"], suggested)
            scale = new_dpi / 1440
            state = window.wait("the controls laid out anew",
                                lambda s: window.control("picBall", s)["box"][2] ==
                                round(735 * scale) and s)
            x, y, w, h = window.control("picBall", state)["box"]
            check("ball box left in the client", x - state["origin"][0], round(4920 * scale))
            wait_for("the ball box drawn at its new size",
                     lambda: session.screen()(x + w // 2, y + 4 * new_dpi // 96) ==
                     (255, 255, 0))
            box = window.control("imgBall", state)["box"]
            check("imgBall's new size", box[2:], (round(975 * scale), round(1095 * scale)))
            # The picture drawn again for its new size: the same drawing as at 96 DPI, larger.
            try:
                wait_for(f"imgBall drawn anew at {new_dpi}", lambda: cells_apart(
                    picture_cells(session.screen(), box), picture) <= 64)
            except Failure as failure:
                raise Failure(f"{failure}; its cells apart from 96 DPI's: " + str(cells_apart(
                    picture_cells(session.screen(), box), picture))) from None
            # The icons of this DPI reach the window manager.
            large, small = 32 * new_dpi // 96, 16 * new_dpi // 96
            wait_for(f"the icons of {new_dpi} DPI",
                     lambda: all(f"Icon ({n} x {n})" in session.run(
                         ["xprop", "-id", x_window, "_NET_WM_ICON"]) for n in (large, small)))


def case_stale_ticks(build, definition, names, dpi):
    """A tick of the ball's timer queued before a Stop that arrives after the next Start is
    dropped, not taken for a tick of the new start."""
    with Session(build) as session:
        watched = Watched(session)
        window = start_window_of(session, names)
        start = window.control("shpBall")["box"]
        window.click("cmdBall")
        window.wait("the ball moving", lambda s: window.control("shpBall", s)["box"] != start)
        for caption in ("Start", "Stop"):
            window.click("cmdBall")
            window.wait(f"the button to say {caption}",
                        lambda s: window.control("cmdBall", s)["text"] == caption)
        mark = watched.mark()

        def sent():
            out = subprocess.run(["wine", os.path.join(build, "win32_probe.exe"), "message",
                                  CAPTION, "SampleWatched.stale", "20"], env=session.env(),
                                 capture_output=True, text=True, check=False,
                                 timeout=DEADLINE).stdout.strip()
            return out == "ok"
        wait_for("the stale ticks asked for", sent)
        said = watched.until("the stale ticks taken", mark, "stale ")
        check("timer events of 20 ticks of the first start", said[-1], "stale 20 ticks 0")


def case_colours(build, definition, names, dpi):
    with Session(build) as session:
        window = start_window(session, names)
        options = {"optRed": (255, 0, 0), "optBlack": (0, 0, 0), "optGreen": (0, 255, 0),
                   "optBlue": (0, 0, 255)}
        frame = window.control("fraStuff")["box"]
        label = window.control("lblPick")["box"]
        ball = window.control("picBall")["box"]
        for option, colour in options.items():
            window.click(option)
            window.wait(f"{option} selected alone",
                        lambda s: [n for n in options if self_check(window, n, s)] == [option])
            wait_for(f"the surface in {colour}", lambda: window.surface() == colour)
            # Only the surface changes: the frames, the label and the ball's box keep theirs.
            pixel = session.screen()
            check("frame inside", pixel(frame[0] + 6, frame[1] + frame[3] - 6), (192, 192, 192))
            # Around its line the frame shows the surface, in the new colour.
            wait_for(f"the band inside the frame in {colour}",
                     lambda: session.screen()(frame[0] + 2, frame[1] + frame[3] // 2) == colour)
            check("label inside", pixel(label[0] + 4, label[1] + label[3] // 2), (255, 255, 255))
            check("ball box inside", pixel(ball[0] + ball[2] // 2, ball[1] + 6), (255, 255, 0))


def self_check(window, name, state):
    return window.control(name, state)["check"] == 1


def case_ball(build, definition, names, dpi):
    with Session(build) as session:
        window = start_window(session, names)
        bottom = window.control("shpBall")["box"][1]
        bells = session.bell_count()
        window.click("cmdBall")
        window.wait("the button to say Stop", lambda s: window.control("cmdBall", s)["text"] == "Stop")
        # Up to the top edge with no bell, one bell there, down again with that one, the second
        # at the bottom. The edges last one tick each, so the run is judged by its samples.
        samples = []
        end = time.monotonic() + DEADLINE
        while session.bell_count() < bells + 2:
            if time.monotonic() > end:
                raise Failure(f"timed out waiting for two bells (samples: {samples})")
            rung = session.bell_count() - bells
            samples.append((rung, window.control("shpBall")["box"][1]))
        # The bell reaches the watcher a little after the ball turns: two steps of slack. (Where
        # it turns is the runtime's rule, checked headless; the probe samples too seldom on a
        # loaded machine to catch the one tick at the edge.)
        box = window.control("picBall")["box"]
        inner_top = box[1] + 2
        slack = 2 * round((box[3] - 4) / 50)
        turn = min(range(len(samples)), key=lambda i: samples[i][1])
        tops = [top for _, top in samples]
        if tops[:turn + 1] != sorted(tops[:turn + 1], reverse=True):
            raise Failure(f"the ball did not go straight up: {samples}")
        # Down to the bottom, where it turns again (perhaps before the watcher has the bell).
        down = tops[turn:]
        bottom_turn = max(range(len(down)), key=lambda i: down[i])
        if down[:bottom_turn + 1] != sorted(down[:bottom_turn + 1]):
            raise Failure(f"the ball did not go straight down: {samples}")
        for rung, top in samples[:turn]:
            if rung != 0 and top > inner_top + slack:
                raise Failure(f"a bell before the top edge: {samples}")
        # The top's bell may reach the watcher a few steps late on a loaded machine; what
        # matters is that it comes on the way down, alone, and the second only at the bottom.
        way_down = [(rung, top) for rung, top in samples[turn:] if top < bottom - slack]
        if any(rung > 1 for rung, _ in way_down):
            raise Failure(f"a second bell before the bottom: {samples}")
        if way_down and not any(rung == 1 for rung, _ in way_down):
            raise Failure(f"not one bell on the way down: {samples}")
        wait_for("the ball at the bottom", lambda: window.control("shpBall")["box"][1] >= bottom - 12)
        window.click("cmdBall")
        window.wait("the button to say Start",
                    lambda s: window.control("cmdBall", s)["text"] == "Start")
        stopped = window.control("shpBall")["box"]
        # Stopped: several ticks' time later it has not moved, and no bell rang.
        rung = session.bell_count()
        time.sleep(1.0)
        check("the stopped ball", window.control("shpBall")["box"], stopped)
        check("bells after the stop", session.bell_count(), rung)
        # The ball shows where its window is, on the box's yellow, and nothing of it stays where
        # it went on the way up and down.
        x, y, w, h = stopped
        pixel = session.screen()
        check("red across the ball", (255, 0, 0) in [pixel(x + i, y + h // 2) for i in range(w)],
              True)
        check("the ball's corner", pixel(x + 1, y + 1), (255, 255, 0))
        check("the box above the ball", {pixel(x + w // 2, j) for j in range(inner_top, y)},
              {(255, 255, 0)})


def case_picker(build, definition, names, dpi):
    with Session(build) as session:
        window = start_window(session, names)
        bar = window.control("hsbPick")
        x, y, w, h = bar["box"]

        def value(expected):
            window.wait(f"the picker at {expected}",
                        lambda s: window.control("hsbPick", s)["pos"] == expected and
                        window.control("lblPick", s)["text"] == f" {expected}")

        window.click("hsbPick", dx=w - h // 2)  # the right arrow
        value(1)
        window.click("hsbPick", dx=w - h - 4)  # the trough right of the thumb
        value(11)
        window.click("hsbPick", dx=h // 2)  # the left arrow
        value(10)
        session.xdotool("key", "End")
        value(100)
        window.click("hsbPick", dx=h + 2)  # the trough left of the thumb
        value(90)
        for key, expected in (("End", 100), ("Left", 99), ("Prior", 89), ("Home", 0),
                              ("Right", 1), ("Next", 11), ("Down", 12), ("Up", 11)):
            session.xdotool("key", key)
            value(expected)
        # The wheel over the bar: one step a notch, down towards the end.
        session.xdotool("mousemove", str(x + w // 2), str(y + h // 2), "click", "5")
        value(12)
        session.xdotool("click", "4", "click", "4")
        value(10)
        # Dragging the thumb to the far right end: 100, shown while it moves.
        session.xdotool("mousemove", str(x + h + 12), str(y + h // 2), "mousedown", "1")
        session.xdotool("mousemove", str(x + w - h - 2), str(y + h // 2))
        window.wait("the thumb tracked", lambda s: window.control("hsbPick", s)["pos"] > 50)
        session.xdotool("mousemove", str(x + w + 40), str(y + h // 2), "mouseup", "1")
        window.wait("the label after the drag",
                    lambda s: window.control("lblPick", s)["text"] ==
                    f" {window.control('hsbPick', s)['pos']}")


def case_picker_reversed(build, definition, names, dpi):
    """Min 100 at the left, Max 0 at the right: the bar runs as on the other faces."""
    with Session(build) as session:
        session.start("SampleReversed.exe")
        session.wait_window()
        window = Window(session, names)
        window.wait("the blue surface", lambda s: window.surface() == (0, 0, 255))
        x, y, w, h = window.control("hsbPick")["box"]

        def at(position):
            window.wait(f"the picker {position} from the left",
                        lambda s: window.control("hsbPick", s)["pos"] == position and
                        window.control("lblPick", s)["text"] == f" {100 - position}")

        # Value 0 is Max: the thumb at the right end.
        window.wait("the thumb at the right", lambda s: window.control("hsbPick", s)["pos"] == 100)
        window.click("hsbPick", dx=h // 2)  # the left arrow: towards Min
        at(99)
        window.click("hsbPick", dx=h + 2)  # the trough left of the thumb
        at(89)
        window.click("hsbPick", dx=w - h // 2)  # the right arrow: towards Max
        at(90)
        session.xdotool("key", "Home")
        at(0)
        # Dragging the thumb right goes towards Max, shown while it moves.
        session.xdotool("mousemove", str(x + h + 2), str(y + h // 2), "mousedown", "1")
        session.xdotool("mousemove", str(x + w - h - 2), str(y + h // 2))
        window.wait("the thumb tracked", lambda s: window.control("hsbPick", s)["pos"] > 50 and
                    window.control("lblPick", s)["text"] ==
                    f" {100 - window.control('hsbPick', s)['pos']}")
        # Let go on the bar: one let go far from it puts the thumb back where it started.
        session.xdotool("mouseup", "1")
        window.wait("the label after the drag",
                    lambda s: window.control("hsbPick", s)["pos"] > 50 and
                    window.control("lblPick", s)["text"] ==
                    f" {100 - window.control('hsbPick', s)['pos']}")


SB = {"SB_LINELEFT": 0, "SB_LINERIGHT": 1, "SB_PAGELEFT": 2, "SB_PAGERIGHT": 3,
      "SB_THUMBPOSITION": 4, "SB_THUMBTRACK": 5, "SB_LEFT": 6, "SB_RIGHT": 7, "SB_ENDSCROLL": 8}
# Each request as the bar sends it, with its thumb position, and where the thumb is then (from
# the left): the same on a reversed bar, whose value runs the other way.
SCROLL_REQUESTS = (("SB_THUMBPOSITION", 50, 50), ("SB_LEFT", 0, 0), ("SB_LINERIGHT", 0, 1), ("SB_PAGERIGHT", 0, 11),
                   ("SB_LINELEFT", 0, 10), ("SB_PAGELEFT", 0, 0), ("SB_RIGHT", 0, 100),
                   ("SB_PAGELEFT", 0, 90), ("SB_LINELEFT", 0, 89), ("SB_THUMBTRACK", 40, 40),
                   ("SB_THUMBTRACK", 45, 45), ("SB_ENDSCROLL", 0, 45),
                   ("SB_THUMBPOSITION", 30, 30), ("SB_ENDSCROLL", 0, 30))


def scroll_requests(build, names, program, value_at):
    with Session(build) as session:
        session.start(program)
        session.wait_window()
        window = Window(session, names)
        window.wait("the blue surface", lambda s: window.surface() == (0, 0, 255))
        bar_id = 100 + names.index("hsbPick")
        for request, position, wanted in SCROLL_REQUESTS:
            def sent():
                out = subprocess.run(["wine", os.path.join(build, "win32_probe.exe"), "hscroll",
                                      CAPTION, str(bar_id), str(SB[request]), str(position)],
                                     env=session.env(), capture_output=True, text=True,
                                     check=False, timeout=DEADLINE).stdout.strip()
                return out == "ok"
            wait_for(f"{request} sent", sent)
            window.wait(f"{request} {position}: the thumb {wanted} from the left",
                        lambda s: window.control("hsbPick", s)["pos"] == wanted and
                        window.control("lblPick", s)["text"] == f" {value_at(wanted)}")


def case_scroll_requests(build, definition, names, dpi):
    scroll_requests(build, names, "Sample.exe", lambda position: position)


def case_scroll_requests_reversed(build, definition, names, dpi):
    scroll_requests(build, names, "SampleReversed.exe", lambda position: 100 - position)


def case_toys(build, definition, names, dpi):
    with Session(build) as session:
        window = start_window(session, names)
        for toy in ("Ball", "Bear", "Doll", "Top", "Wagon", "Trike"):
            image = "img" + toy
            check(f"{image} at start", window.control(image)["visible"], 0)
            window.click("chk" + toy)
            window.wait(f"{image} shown", lambda s: window.control(image, s)["visible"] == 1 and
                        window.control("chk" + toy, s)["check"] == 1)
            box = window.control(image)["box"]
            wait_for(f"{image} drawn", lambda: drawn(session.screen(), box, (0, 0, 255)))
        window.click("chkBear")
        window.wait("imgBear hidden again", lambda s: window.control("imgBear", s)["visible"] == 0)


def case_picture_read_once(build, definition, names, dpi):
    """A picture is read once: its reader's warning is said once, however often it is drawn."""
    with Session(build) as session:
        session.start("SampleOddPicture.exe")
        session.wait_window()
        window = Window(session, names)
        window.wait("the blue surface", lambda s: window.surface() == (0, 0, 255))
        window.click("chkBall")
        window.wait("imgBall shown", lambda s: window.control("imgBall", s)["visible"] == 1)
        box = window.control("imgBall")["box"]
        wait_for("imgBall drawn", lambda: drawn(session.screen(), box, (0, 0, 255)))
        # Drawn again on each colour, and again when shown again.
        for option, colour in (("optRed", (255, 0, 0)), ("optGreen", (0, 255, 0)),
                               ("optBlack", (0, 0, 0))):
            window.click(option)
            wait_for(f"imgBall drawn on {option}",
                     lambda: window.surface() == colour and drawn(session.screen(), box, colour))
        for shown in (0, 1):
            window.click("chkBall")
            window.wait(f"imgBall visible {shown}",
                        lambda s: window.control("imgBall", s)["visible"] == shown)
        wait_for("imgBall drawn again", lambda: drawn(session.screen(), box, (0, 0, 0)))
        session.press_until(session.wait_window(), "alt+F4",
                            lambda: session.program.poll() is not None, "the program to end")
        said = [line for line in session.program.stderr.read().splitlines()
                if "imgBall" in line and "checksum" in line]
        check("the picture's warnings", len(said), 1)


def case_framed_picture(build, definition, names, dpi):
    """BorderStyle 1 frames the ball's box in black, one pixel wide, over the picture; Stretch
    False draws the picture at its own size cut to the box: the beach ball is 187 pixels across,
    its outline a circle from 6 to 180, so (62, 70) of the box is inside it and (2, 2) outside,
    where a ball stretched into the box would leave (62, 70) to the window's blue."""
    with Session(build) as session:
        session.start("SampleFramed.exe")
        session.wait_window()
        window = Window(session, names)
        window.wait("the blue surface", lambda s: window.surface() == (0, 0, 255))
        window.click("chkBall")
        window.wait("imgBall shown", lambda s: window.control("imgBall", s)["visible"] == 1)
        x, y, w, h = window.control("imgBall")["box"]
        ring = [(x + i, y + j) for i in range(w) for j in (0, h - 1)]
        ring += [(x + i, y + j) for i in (0, w - 1) for j in range(1, h - 1)]

        def framed():
            pixel = session.screen()
            return all(pixel(px, py) == (0, 0, 0) for px, py in ring)
        wait_for("imgBall framed", framed)
        pixel = session.screen()
        second = sum(pixel(x + i, y + 1) == (0, 0, 0) for i in range(1, w - 1))
        check("a frame of one pixel: black pixels a row in", second < w // 2, True)
        check("inside the ball at its own size", pixel(x + 62, y + 70) != (0, 0, 255), True)
        check("the picture's corner, outside the ball", pixel(x + 2, y + 2), (0, 0, 255))


PHASES = ["main", "start", "backend", "window", "controls", "placed, values", "icons",
          "accessibility", "loaded", "shown", "painted"]


def case_phases(build, definition, names, dpi):
    """FORMS_PHASES: each step of the start-up said once, in order, at times that only grow; and
    without it, nothing said."""
    with Session(build) as session:
        for asked in (True, False):
            env = dict(session.env(), **({"FORMS_PHASES": "1"} if asked else {}))
            session.program = session._spawn(["wine", os.path.join(build, "Sample.exe")], env=env,
                                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                              text=True)
            start_window_of(session, names)
            session.press_until(session.wait_window(), "alt+F4",
                                lambda: session.program.poll() is not None, "the program to end")
            said = [line for line in session.program.stderr.read().splitlines()
                    if line.startswith("phase ")]
            if not asked:
                check("the phases said unasked", said, [])
                continue
            steps = [re.match(r"phase (.+?) +([0-9.]+) ms, CPU +([0-9.]+) ms$", line)
                     for line in said]
            check("each phase line's form", [bool(step) for step in steps], [True] * len(steps))
            check("the phases", [step.group(1) for step in steps], PHASES)
            for clock in (2, 3):  # the time since the start, the CPU time
                times = [float(step.group(clock)) for step in steps]
                check("the phases' times in order", times, sorted(times))


def start_window_of(session, names):
    """The window of the program the session has started, running with its blue surface."""
    session.wait_window()
    window = Window(session, names)
    window.wait("the blue surface", lambda s: window.surface() == (0, 0, 255))
    return window


def drawn(pixel, box, background):
    """Whether a picture shows in the box: some of its pixels are not the background."""
    x, y, w, h = box
    return any(pixel(x + i, y + j) != background for i in range(4, w - 4, 3)
               for j in range(4, h - 4, 3))


def case_keys(build, definition, names, dpi):
    with Session(build) as session:
        window = start_window(session, names)
        order = ["optBlue", "cmdBeep", "txtBox", "chkBall", "chkBear", "chkDoll", "chkWagon",
                 "chkTrike", "hsbPick", "chkTop", "picBall", "cmdBall"]
        wait_for("the first Tab stop focused", lambda: window.focused() == "optBlue")
        for name in order[1:] + order[:1]:
            session.xdotool("key", "Tab")
            wait_for(f"Tab to {name}", lambda: window.focused() == name)
        session.xdotool("key", "shift+Tab")
        wait_for("Shift+Tab back to Start", lambda: window.focused() == "cmdBall")
        session.xdotool("key", "Tab")
        wait_for("round to the colours", lambda: window.focused() == "optBlue")
        # Arrows select within the colours, round the ends.
        session.xdotool("key", "Down")
        window.wait("Red selected", lambda s: window.control("optRed", s)["check"] == 1)
        wait_for("the surface red", lambda: window.surface() == (255, 0, 0))
        session.xdotool("key", "Up", "Up")
        window.wait("round to Black", lambda s: window.control("optBlack", s)["check"] == 1)
        # Space toggles a toy; Enter and Space press a button.
        while window.focused() != "chkBall":
            session.xdotool("key", "Tab")
        session.xdotool("key", "space")
        window.wait("the ball toy shown", lambda s: window.control("imgBall", s)["visible"] == 1)
        session.xdotool("key", "shift+Tab", "shift+Tab")
        wait_for("Beep! focused", lambda: window.focused() == "cmdBeep")
        bells = session.bell_count()
        session.xdotool("key", "Return")
        wait_for("a bell from Enter", lambda: session.bell_count() == bells + 1)
        session.xdotool("key", "space")
        wait_for("a bell from Space", lambda: session.bell_count() == bells + 2)


def case_held_keys(build, definition, names, dpi):
    """Space presses Beep! when let go, showing it pushed while held; a press the focus leaves
    first presses nothing; a held Enter rings once however often the server repeats it."""
    with Session(build) as session:
        window = start_window(session, names)
        x_window = session.wait_window()
        wait_for("the first Tab stop focused", lambda: window.focused() == "optBlue")
        session.xdotool("key", "Tab")
        wait_for("Beep! focused", lambda: window.focused() == "cmdBeep")
        bells = session.bell_count()
        session.xdotool("keydown", "space")
        window.wait("Beep! pushed", lambda s: window.control("cmdBeep", s)["pushed"] == 1)
        check("bells while Space is held", session.bell_count(), bells)
        session.xdotool("keyup", "space")
        wait_for("a bell when Space is let go", lambda: session.bell_count() == bells + 1)
        window.wait("Beep! let go", lambda s: window.control("cmdBeep", s)["pushed"] == 0)

        session.xdotool("keydown", "space")
        window.wait("Beep! pushed again", lambda s: window.control("cmdBeep", s)["pushed"] == 1)
        session.xdotool("key", "Tab")
        wait_for("the text box focused", lambda: window.focused() == "txtBox")
        window.wait("the press let go", lambda s: window.control("cmdBeep", s)["pushed"] == 0)
        session.xdotool("keyup", "space")
        session.xdotool("key", "shift+Tab")
        wait_for("Beep! focused again", lambda: window.focused() == "cmdBeep")

        # The window's own key presses, as the server sends them to Wine: the held Enter is let
        # go once the server has repeated it three times.
        watch = session._spawn(["xev", "-id", x_window, "-event", "keyboard"], env=session.env(),
                               stdout=subprocess.PIPE, text=True)
        presses = []

        def count():
            pressed = False
            for line in watch.stdout:
                if "event, serial" in line:
                    pressed = line.startswith("KeyPress")
                elif pressed and "Return" in line:
                    presses.append(line)
        threading.Thread(target=count, daemon=True).start()
        session.xdotool("keydown", "Return")
        try:
            wait_for("three repeats of the held Enter", lambda: len(presses) >= 4)
        finally:
            session.xdotool("keyup", "Return")
        wait_for("a bell from Enter", lambda: session.bell_count() >= bells + 2)
        # Whatever rang late has rung before the colour a later click selects is shown.
        window.click("optRed")
        wait_for("the surface red", lambda: window.surface() == (255, 0, 0))
        check("bells from the held Enter", session.bell_count(), bells + 2)


def case_focus_kept(build, definition, names, dpi):
    """The focused control keeps the keyboard when the window goes to the back and returns."""
    with Session(build) as session:
        window = start_window(session, names)
        x_window = session.wait_window()
        window.click("txtBox")
        wait_for("the text box focused", lambda: window.focused() == "txtBox")
        session.xdotool("type", "--delay", "20", "ab")
        window.wait("ab typed", lambda s: window.control("txtBox", s)["text"] == "ab")
        # Minimised and brought back, as from the taskbar.
        session.xdotool("windowminimize", x_window)
        wait_for("the window minimised",
                 lambda: x_window not in session.run(["xdotool", "search", "--onlyvisible",
                                                      "--name", f"^{CAPTION}$"]).split())
        session.press_until(x_window, "c", lambda: window.control("txtBox")["text"] != "ab",
                            "a key after the window came back")
        # Pressed again only if it seemed to go nowhere: one c or more, after the ab.
        window.wait("the key in the text box",
                    lambda s: re.fullmatch("abc+", window.control("txtBox", s)["text"]))
        check("the focus", window.focused(), "txtBox")


def case_second_copy(build, definition, names, dpi):
    """A second copy opens cascaded from the first, not over it."""
    with Session(build) as session:
        start_window(session, names)
        first = session.wait_window()
        second_copy = session._spawn(["wine", os.path.join(build, "Sample.exe")], env=session.env(),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        def windows():
            found = session.run(["xdotool", "search", "--onlyvisible", "--name",
                                 f"^{CAPTION}$"]).split()
            return found if len(found) == 2 else None
        both = wait_for("the second window", windows)

        def place(window_id):
            out = session.run(["xdotool", "getwindowgeometry", "--shell", window_id])
            values = dict(line.split("=", 1) for line in out.split())
            return int(values["X"]), int(values["Y"])
        second = [window_id for window_id in both if window_id != first][0]
        (x1, y1), (x2, y2) = place(first), place(second)
        check("the second copy down and to the right, as far each way",
              (x2 - x1 > 0, x2 - x1 == y2 - y1), (True, True))
        check("the second copy running", second_copy.poll(), None)


def case_picture_focus_cue(build, definition, names, dpi):
    """The ball's box shows the focus, with the system's dotted rectangle just inside it."""
    with Session(build) as session:
        window = start_window(session, names)
        inner = window.control("picBall")["box"]

        def cue_pixels():
            pixel = session.screen()
            # The client area lies inside the sunken edge, two pixels each side.
            x, y, w = inner[0] + 2, inner[1] + 2, inner[2] - 4
            return [pixel(x + i, y + 1) for i in range(2, w - 2)]

        check("no cue before the focus", set(cue_pixels()), {(255, 255, 0)})
        def tabbed_to():
            if window.focused() == "picBall":
                return True
            session.xdotool("key", "Tab")
            return False
        wait_for("Tab to the ball's box", tabbed_to)
        wait_for("the focus cue", lambda: set(cue_pixels()) != {(255, 255, 0)})
        session.xdotool("key", "Tab")
        wait_for("the cue gone with the focus", lambda: set(cue_pixels()) == {(255, 255, 0)})


def case_beep(build, definition, names, dpi):
    with Session(build) as session:
        window = start_window(session, names)
        bells = session.bell_count()
        for n in range(1, 4):
            window.click("cmdBeep")
            wait_for(f"bell {n}", lambda: session.bell_count() == bells + n)


def case_typing(build, definition, names, dpi):
    with Session(build) as session:
        window = start_window(session, names)
        window.click("txtBox")
        wait_for("the text box focused", lambda: window.focused() == "txtBox")
        session.xdotool("type", "--delay", "20", "hello")
        session.xdotool("key", "Return")
        session.xdotool("type", "--delay", "20", "wine")
        window.wait("the typed text", lambda s: window.control("txtBox", s)["text"] == "hello\r\nwine")
        # The control's own undo, which only it can foresee, is taken as it comes.
        bells = session.bell_count()
        session.xdotool("key", "ctrl+z")
        window.wait("the typing undone", lambda s: window.control("txtBox", s)["text"] != "hello\r\nwine")
        session.xdotool("key", "ctrl+z")
        window.wait("the undo undone", lambda s: window.control("txtBox", s)["text"] == "hello\r\nwine")
        check("bells from undoing", session.bell_count(), bells)

        def box():
            return window.control("txtBox")

        def emptied():
            session.xdotool("key", "ctrl+a", "BackSpace")
            window.wait("the box empty", lambda s: window.control("txtBox", s)["bytes"] == 0)

        def paste(count, lines, what, wanted_bytes):
            session.clip(count, lines)
            started = time.monotonic()
            session.xdotool("key", "ctrl+v")
            window.wait(what, lambda s: window.control("txtBox", s)["bytes"] == wanted_bytes)
            print(f"typing: {what} in {time.monotonic() - started:.2f} s")

        # A paste that fills the box to its 64 KiB exactly, in lines as a user's text comes,
        # arrives whole (the control's text has "\r\n" where the runtime counts one byte).
        emptied()
        paste(65536, True, "64 KiB in lines pasted", 65536 + 65536 // 64)
        # One more byte is refused with the beep, and the box stays as it was.
        before = box()
        bells = session.bell_count()
        session.xdotool("key", "x")
        wait_for("the refusal's bell", lambda: session.bell_count() == bells + 1)
        after = box()
        check("the full box", (after["bytes"], after["sel"]), (before["bytes"], before["sel"]))
        # One long line, as long as Wine's edit control lays out quickly, arrives whole.
        emptied()
        paste(4096, False, "a line of 4 KiB pasted", 4096)
        # A paste of 1 MiB is refused whole and at once, on one line (which the control would
        # take hours to lay out) as in lines: the text, its selection and the control's undo as
        # they were, for it never reached the control.
        emptied()
        session.xdotool("type", "--delay", "20", "okay")
        window.wait("the box holds okay", lambda s: window.control("txtBox", s)["text"] == "okay")
        session.xdotool("key", "shift+Left", "shift+Left")
        window.wait("ay selected", lambda s: window.control("txtBox", s)["sel"] == (2, 4))
        check("typing to undo", box()["undo"], 1)
        for lines, shape in ((False, "on one line"), (True, "in lines")):
            session.clip(1024 * 1024, lines)
            bells = session.bell_count()
            started = time.monotonic()
            session.xdotool("key", "ctrl+v")
            wait_for(f"the bell of 1 MiB {shape}", lambda: session.bell_count() == bells + 1)
            print(f"typing: 1 MiB {shape} refused with the bell in "
                  f"{time.monotonic() - started:.2f} s")
            after = box()
            check(f"the box after 1 MiB {shape}", (after["text"], after["sel"], after["undo"]),
                  ("okay", (2, 4), 1))
        check("the program", session.program.poll(), None)


def case_error(build, definition, names, dpi):
    with Session(build) as session:
        program = session.start("SampleFaulty.exe")
        # The report comes before any window: a message box titled with the program's name.
        box = session.wait_window("Sample")
        check("the window never shown", session.run(["xdotool", "search", "--onlyvisible",
                                                       "--name", f"^{CAPTION}$"]).split(), [])
        session.press_until(box, "Return", lambda: program.poll() is not None,
                            "the program to end")
        check("exit status", program.returncode, 1)
        check("the report on stderr", "Run-time error" in program.stderr.read(), True)


def case_close(build, definition, names, dpi):
    with Session(build) as session:
        window = start_window(session, names)
        window.click("cmdBall")
        window.wait("the ball running", lambda s: window.control("cmdBall", s)["text"] == "Stop")
        session.press_until(session.wait_window(), "alt+F4",
                            lambda: session.program.poll() is not None, "the program to end")
        check("exit status", session.program.returncode, 0)
        bells = session.bell_count()
        time.sleep(1.0)
        check("no bell after the close", session.bell_count(), bells)


def case_command_line(build, definition, names, dpi):
    with Session(build) as session:
        def run(*arguments, display=False):
            return subprocess.run(["wine", os.path.join(build, "Sample.exe"), *arguments],
                                  env=session.env(display=display), capture_output=True,
                                  text=True, timeout=DEADLINE, check=False)
        # Answered on the handles it was given, without a window, in Windows' line ends.
        for asking in ("--version", "--help"):
            said = subprocess.run(["wine", os.path.join(build, "Sample.exe"), asking],
                                  env=session.env(display=False), capture_output=True,
                                  timeout=DEADLINE, check=False).stdout
            check(f"{asking}'s line ends", (said.count(b"\n") > 1,
                                             said.count(b"\n") == said.count(b"\r\n")),
                  (True, True))
        version = run("--version")
        check("--version status", version.returncode, 0)
        check("--version", version.stdout.splitlines()[:1], ["Sample (Lumora Sample) 1.00"])
        for asking in ("--help", "/?"):
            help_run = run(asking)
            check(f"{asking} status", help_run.returncode, 0)
            check(f"{asking} first line", help_run.stdout.splitlines()[:1],
                  ["Usage: Sample [OPTION]"])
            check(f"{asking} names /?", "Sample /? shows this help too." in help_run.stdout, True)
        for wrong, said in (("--bogus", "unrecognized option '--bogus'"),
                            ("-x", "invalid option '-x'"), ("file.txt", "unexpected argument")):
            refused = run(wrong)
            check(f"{wrong} status", refused.returncode, 2)
            check(f"{wrong} on stdout", refused.stdout, "")
            check(f"{wrong} said", said in refused.stderr and "Usage: Sample" in refused.stderr,
                  True)
        # With no handle and no console to answer in, a message box says it.
        closed = session._spawn(["wine", os.path.join(build, "Sample.exe"), "--version"],
                                env=session.env(), stdin=subprocess.DEVNULL,
                                preexec_fn=lambda: (os.close(1), os.close(2)))
        box = session.wait_window("Sample")
        session.press_until(box, "Return", lambda: closed.poll() is not None,
                            "the program to end")
        check("status after the message box", closed.returncode, 0)


def case_package(build, definition, names, dpi):
    """The MSI installed, run from where it put the program, and removed; and the zip."""
    import zipfile
    msi = os.path.join(build, "Sample-1.00.msi")
    with zipfile.ZipFile(os.path.join(build, "Sample-1.00-windows.zip")) as archive:
        check("the zip's files", archive.namelist(), ["Sample.exe"])
        with open(os.path.join(build, "package", "Sample.exe"), "rb") as f:
            check("the zip's Sample.exe is the packaged one", archive.read("Sample.exe") == f.read(),
                  True)
    size = os.path.getsize(os.path.join(build, "package", "Sample.exe"))
    check("Sample.exe stripped within 2 MB", size <= 2 * 1024 * 1024, True)
    with Session(build) as session:
        drive = os.path.join(session.prefix, "drive_c")
        installed = os.path.join(drive, "Program Files", "Lumora Sample", "Sample.exe")
        # Windows puts an all-users install's shortcut in the common Start menu; Wine 8 puts it
        # in the user's.
        shortcuts = [os.path.join(drive, *parts, "Microsoft", "Windows", "Start Menu", "Programs",
                                  "Lumora Sample.lnk")
                     for parts in [("ProgramData",)] + [
                         ("users", user, "AppData", "Roaming")
                         for user in os.listdir(os.path.join(drive, "users"))]]

        def msiexec(*arguments):
            return subprocess.run(["wine", "msiexec", *arguments], env=session.env(),
                                  capture_output=True, text=True, timeout=4 * DEADLINE,
                                  check=False).returncode

        def entries():
            """The installed programs' entries that name Sample."""
            listed = session.run(["wine", "reg", "query",
                                  r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall",
                                  "/s"])
            return len(re.findall(r"DisplayName\s+REG_SZ\s+Lumora Sample\s*$", listed, re.M))

        check("installing", msiexec("/i", msi, "/qn"), 0)
        check("Sample.exe under Program Files", os.path.isfile(installed), True)
        # A second build of the same version (another product code) replaces the first.
        again = os.path.join(session.work, "Sample-again.msi")
        subprocess.run(["wixl", "--arch", "x64", "-o", again, "Sample.wxs"],
                       cwd=os.path.join(build, "package"), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True, timeout=DEADLINE)
        check("installing again", msiexec("/i", again, "/qn"), 0)
        check("entries in the installed programs", entries(), 1)
        check("Sample.exe under Program Files", os.path.isfile(installed), True)
        check("the Start-menu shortcut", sum(os.path.isfile(path) for path in shortcuts), 1)
        program = session._spawn(["wine", r"C:\Program Files\Lumora Sample\Sample.exe"],
                                 env=session.env(), stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        window_id = session.wait_window()
        window = Window(session, names)
        window.wait("the installed program's blue surface",
                    lambda s: window.surface() == (0, 0, 255))
        session.press_until(window_id, "alt+F4", lambda: program.poll() is not None,
                            "the installed program to end")
        check("the installed program's status", program.returncode, 0)
        check("removing", msiexec("/x", again, "/qn"), 0)
        check("entries after removing", entries(), 0)
        check("Sample.exe removed", os.path.exists(installed), False)
        check("the shortcut removed", [path for path in shortcuts if os.path.exists(path)], [])


# MSAA's roles, as oleacc numbers them.
ROLE_STATICTEXT, ROLE_GROUPING, ROLE_SCROLLBAR, ROLE_TEXT, ROLE_GRAPHIC, ROLE_ANIMATION = (
    41, 20, 3, 42, 40, 54)
STATE_INVISIBLE = 0x8000


def msaa_tree(session):
    """The window as a Windows screen reader reads it: (depth, role, name, value, description)."""
    try:
        out = subprocess.run(["wine", os.path.join(session.build, "msaa_probe.exe"), "tree",
                              CAPTION], env=session.env(), capture_output=True, text=True,
                             check=False, timeout=DEADLINE).stdout
    except subprocess.TimeoutExpired:
        return None
    rows = []
    for line in out.splitlines():
        fields = line.split("\t")
        if len(fields) != 6:
            return None
        depth, role, state, name, value, description = fields
        # What is not shown is not read: a hidden picture's window is still there.
        if not int(state) & STATE_INVISIBLE:
            rows.append((int(depth), int(role), name, value, description))
    return rows or None


def msaa_hit(session, x, y):
    """The object a screen reader finds at a point of the screen: (role, name)."""
    out = subprocess.run(["wine", os.path.join(session.build, "msaa_probe.exe"), "hit", CAPTION,
                          str(x), str(y)], env=session.env(), capture_output=True, text=True,
                         check=False, timeout=DEADLINE).stdout
    role, _, name = out.rstrip("\n").partition("\t")
    return (int(role), name) if role.lstrip("-").isdigit() else out


# The runtime's roles as MSAA's; the window itself is the system's client object.
MSAA_ROLES = {"frame": 10, "panel": ROLE_GROUPING, "push button": 43, "check box": 44,
              "radio button": 45, "scroll bar": ROLE_SCROLLBAR, "label": ROLE_STATICTEXT,
              "text": ROLE_TEXT, "image": ROLE_GRAPHIC, "graphic": ROLE_ANIMATION,
              "filler": ROLE_GROUPING}


def check_reading_order(session, toys_shown):
    """MSAA lists the controls in the runtime's reading order, as AT-SPI and the page do."""
    printed = subprocess.run(["wine", os.path.join(session.build, "tests", "sample",
                                                   "sample_accessible_order.exe"),
                              *(["--toys"] if toys_shown else [])], env=session.env(display=False),
                             capture_output=True, text=True, check=True, timeout=DEADLINE).stdout
    wanted = []
    for line in printed.splitlines():
        depth, role, name, _control = line.split("\t")
        wanted.append((int(depth), MSAA_ROLES[role], name))
    seen = []

    def same():
        rows = msaa_tree(session) or []
        # The announcements' label is the adapter's, not a control.
        seen[:] = [(d, r, n) for d, r, n, _, _ in rows if (d, r) != (1, ROLE_STATICTEXT)]
        return seen == wanted
    try:
        wait_for("the runtime's reading order", same)
    except Failure:
        raise Failure(f"MSAA reads {seen}, the runtime {wanted}") from None


def case_msaa(build, definition, names, dpi):
    """A Windows screen reader reads the runtime's names, roles and values, and hears what each
    demo does: the announcements in order, and the scroll bar's value change."""
    with Session(build) as session:
        window = start_window(session, names)
        check_reading_order(session, toys_shown=False)
        for toy in ("Ball", "Bear", "Doll", "Top", "Wagon", "Trike"):
            window.click("chk" + toy)
        window.wait("every picture shown",
                    lambda s: all(window.control("img" + t, s)["visible"] == 1
                                  for t in ("Ball", "Bear", "Doll", "Top", "Wagon", "Trike")))
        check_reading_order(session, toys_shown=True)
        rows = wait_for("the MSAA tree", lambda: msaa_tree(session))
        found = {(role, name) for _, role, name, _, _ in rows}
        wanted = {(ROLE_GROUPING, "Bouncing ball"), (ROLE_ANIMATION, "Red ball"),
                  (ROLE_TEXT, "Type here"), (ROLE_SCROLLBAR, "Pick a Number")}
        wanted |= {(ROLE_GRAPHIC, f"{toy} picture")
                   for toy in ("Ball", "Bear", "Doll", "Top", "Wagon", "Trike")}
        check("the objects that MSAA reads", sorted(wanted - found), [])
        ball = [description for _, role, name, _, description in rows
                if (role, name) == (ROLE_ANIMATION, "Red ball")]
        check("the ball's description", bool(ball and ball[0].startswith("Ball")), True)
        bar = [value for _, role, name, value, _ in rows if (role, name) == (ROLE_SCROLLBAR,
                                                                               "Pick a Number")]
        check("the scroll bar's value", bar, ["0"])
        # The frame's caption names the bar, and no group around it as well: said once.
        check("what is named Pick a Number",
              [role for _, role, name, _, _ in rows if name == "Pick a Number"], [ROLE_SCROLLBAR])
        # What a reader finds under the pointer where the ball shows red: the ball; above it,
        # the ball's box.
        x, y, w, h = window.control("picBall")["box"]
        pixel = session.screen()
        red = [(i, j) for i in range(x, x + w) for j in range(y, y + h)
               if pixel(i, j) == (255, 0, 0)]
        check("the ball's red", bool(red), True)
        middle = ((min(i for i, _ in red) + max(i for i, _ in red)) // 2,
                  (min(j for _, j in red) + max(j for _, j in red)) // 2)
        check("the object at the ball", msaa_hit(session, *middle), (ROLE_ANIMATION, "Red ball"))
        check("the object above the ball",
              msaa_hit(session, middle[0], min(j for _, j in red) - 4),
              (ROLE_GROUPING, "Bouncing ball"))
        for toy in ("Ball", "Bear", "Doll", "Top", "Wagon", "Trike"):
            window.click("chk" + toy)
        window.wait("every picture hidden",
                    lambda s: all(window.control("img" + t, s)["visible"] == 0
                                  for t in ("Ball", "Bear", "Doll", "Top", "Wagon", "Trike")))

        listener = session._spawn(["wine", os.path.join(build, "msaa_probe.exe"), "events",
                                   CAPTION, "600"], env=session.env(), stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True)
        check("the event listener", listener.stdout.readline().strip(), "listening")
        heard, lock = [], threading.Lock()

        def listen():
            for line in listener.stdout:
                with lock:
                    heard.append(tuple(line.rstrip("\n").split("\t")))
        threading.Thread(target=listen, daemon=True).start()

        def announced():
            with lock:
                return [name for event, role, name in heard
                        if event == "live-region" and role == str(ROLE_STATICTEXT)]

        def said(text):
            return lambda: any(a.startswith(text) for a in announced())
        window.click("optRed")
        wait_for("Window colour: Red", said("Window colour: Red"))
        window.click("chkBear")
        wait_for("Bear picture shown", said("Bear picture shown"))
        window.click("cmdBall")
        wait_for("a bounce", said("Bounce at the"))
        window.click("cmdBall")
        window.click("cmdBeep")
        wait_for("Beep", said("Beep"))
        order = [a for a in announced() if a.startswith(("Window colour", "Bear picture",
                                                          "Bounce at", "Beep"))]
        firsts = []
        for text in order:
            head = text.split(":")[0] if text.startswith("Window") else " ".join(text.split()[:2])
            if head not in firsts:
                firsts.append(head)
        check("the announcements' order", firsts,
              ["Window colour", "Bear picture", "Bounce at", "Beep"])
        # The ball says where it is when it starts and stops and at a bounce, never per tick.
        check("no announcement per tick", len(announced()) <= 8, True)

        window.click("hsbPick", dx=window.control("hsbPick")["box"][2] - 3)
        wait_for("the scroll bar's value change", lambda: any(
            event == "value" and role == str(ROLE_SCROLLBAR) for event, role, _ in list(heard)))


CASES = {"msaa": case_msaa, "package": case_package, "command_line": case_command_line, "layout": case_layout, "colours": case_colours, "ball": case_ball,
         "picker": case_picker, "picker_reversed": case_picker_reversed,
         "scroll_requests": case_scroll_requests,
         "scroll_requests_reversed": case_scroll_requests_reversed, "toys": case_toys, "dpi_change": case_dpi_change, "stale_ticks": case_stale_ticks, "picture_read_once": case_picture_read_once, "framed_picture": case_framed_picture, "phases": case_phases, "keys": case_keys, "held_keys": case_held_keys, "beep": case_beep, "picture_focus_cue": case_picture_focus_cue, "second_copy": case_second_copy, "focus_kept": case_focus_kept,
         "typing": case_typing, "error": case_error, "close": case_close}


def main():
    # A terminated test still ends what it started: the session's exit runs.
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, _end_on_signal)
    build, definition, case = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    dpi = int(sys.argv[4]) if len(sys.argv) > 4 else 96
    names = control_names(definition)
    try:
        CASES[case](build, definition, names, dpi)
    except Failure as failure:
        print(f"{case}: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""A private X display and the few things a person does on it: look, point, click and type.

The end-to-end test drives the real program through these helpers. Everything goes through the
X server the way a desktop user's input would: xdotool sends pointer and key events through the
XTEST extension, ImageMagick's import reads the screen back, and xwininfo tells where windows are.

The display is a private Xvfb server, so tests that run in parallel never share a pointer or a
keyboard focus. It has no window manager; the two things a window manager would do for the user
are done here by hand, and only those:
  - giving keyboard focus to the window the user is about to type into (click-to-focus), and
  - asking a window to close through the WM_DELETE_WINDOW protocol (the title bar's close button).
Files are dragged onto a window through the XDND protocol, as a file manager drags them.
"""

import os
import re
import select
import shutil
import subprocess
import time

# How long the tests wait for what they expect to see. They poll and go on as soon as it shows,
# so these only matter on a slow or busy machine (a sanitizer build, two cores shared with a
# compiler), where a window or a tool can take tens of seconds.
WINDOW_TIMEOUT_S = 120
TOOL_TIMEOUT_S = 60

from xprotocol import FileDrag, XConnection, XProtocolError


class DesktopError(XProtocolError):
    """A step on the desktop did not happen in time, or a tool failed."""


class Display:
    """A private Xvfb server, started on a free display number and stopped by close()."""

    def __init__(self, width=1280, height=1024):
        for tool, package in (("Xvfb", "xvfb"), ("xdotool", "xdotool"), ("xwininfo", "x11-utils"),
                              ("import", "imagemagick")):
            if shutil.which(tool) is None:
                raise DesktopError(f"{tool} is not installed (package {package}; scripts/setup "
                                   "installs it)")

        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)

        # Xvfb writes its display number and a newline to the descriptor once it is ready.
        number = b""
        deadline = time.monotonic() + 15
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([read_end], [], [], 0.1)
            if ready:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
        os.close(read_end)
        if not number.strip().isdigit():
            self.close()
            raise DesktopError("Xvfb did not start (no display number reported)")

        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name)

    def close(self):
        if self.server.poll() is None:
            self.server.terminate()
            try:
                self.server.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()

    # --- tools -------------------------------------------------------------------------------

    def run(self, *args, timeout=TOOL_TIMEOUT_S, check=True):
        """Runs an X tool against this display and returns its standard output."""
        try:
            done = subprocess.run(list(args), env=self.env, capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise DesktopError(f"timed out after {timeout} s: {' '.join(args)}")
        if check and done.returncode != 0:
            raise DesktopError(f"{' '.join(args)} failed ({done.returncode}): "
                               f"{done.stderr.decode(errors='replace').strip()}")
        return done.stdout.decode(errors="replace")

    # --- windows -----------------------------------------------------------------------------

    def find_windows(self, title):
        """Ids of the mapped windows whose title is exactly `title`."""
        out = self.run("xdotool", "search", "--onlyvisible", "--name", "^" + re.escape(title) + "$",
                       check=False)
        return [int(line) for line in out.split() if line.isdigit()]

    def wait_for_window(self, title, timeout=WINDOW_TIMEOUT_S):
        """Waits until a window titled `title` is mapped and stays so; returns its id."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            windows = self.find_windows(title)
            if windows:
                # A starting program may map a window and replace it at once (JUCE makes a new
                # native window when a component's peer is recreated), so the id must hold a moment.
                time.sleep(0.2)
                if windows[-1] in self.find_windows(title):
                    return windows[-1]
                continue
            time.sleep(0.05)
        raise DesktopError(f"no window titled '{title}' appeared within {timeout} s")

    def wait_for_window_gone(self, title, timeout=WINDOW_TIMEOUT_S):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self.find_windows(title):
                return
            time.sleep(0.05)
        raise DesktopError(f"the window titled '{title}' did not close within {timeout} s")

    def geometry(self, window):
        """(x, y, width, height) of a window on the screen."""
        out = self.run("xwininfo", "-id", str(window))
        values = {}
        for key, label in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                           ("w", "Width"), ("h", "Height")):
            match = re.search(label + r":\s+(-?\d+)", out)
            if match is None:
                raise DesktopError(f"xwininfo gave no '{label}' for window {window}")
            values[key] = int(match.group(1))
        return values["x"], values["y"], values["w"], values["h"]

    def focus(self, window):
        """What a click-to-focus window manager does when the user turns to a window."""
        self.run("xdotool", "windowfocus", "--sync", str(window))

    # --- pointer and keyboard ----------------------------------------------------------------

    def click(self, x, y, button=1):
        self.run("xdotool", "mousemove", "--sync", str(int(x)), str(int(y)), "click", str(button))

    def move_pointer(self, x, y):
        self.run("xdotool", "mousemove", "--sync", str(int(x)), str(int(y)))

    def key(self, *keys):
        self.run("xdotool", "key", "--clearmodifiers", *keys)

    def type(self, text):
        self.run("xdotool", "type", "--clearmodifiers", "--delay", "8", text, timeout=2 * TOOL_TIMEOUT_S)

    # --- looking -----------------------------------------------------------------------------

    def grab(self, x, y, w, h):
        """The screen rectangle as an Image (RGB pixels)."""
        try:
            done = subprocess.run(
                ["import", "-silent", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                 "-depth", "8", "ppm:-"], env=self.env, capture_output=True, timeout=TOOL_TIMEOUT_S)
        except subprocess.TimeoutExpired:
            raise DesktopError("import timed out")
        if done.returncode != 0:
            raise DesktopError("import failed: " + done.stderr.decode(errors="replace").strip())
        return Image.from_ppm(done.stdout)

    def screenshot(self, path):
        """Saves the whole screen as a picture (an artefact for people, not a check)."""
        subprocess.run(["import", "-silent", "-window", "root", path], env=self.env,
                       capture_output=True, timeout=TOOL_TIMEOUT_S)

    # --- window manager protocol ---------------------------------------------------------------

    def intern_wm_atoms(self):
        """Creates the ICCCM atoms that a window manager session always has.

        JUCE looks these up with only_if_exists, so on a bare server (no window manager ever ran)
        it would find none and never take part in the WM_DELETE_WINDOW protocol. Interning them
        before the program starts gives it the session a desktop would.
        """
        with XConnection(self.name) as x:
            for atom in (b"WM_PROTOCOLS", b"WM_DELETE_WINDOW", b"WM_TAKE_FOCUS", b"WM_STATE",
                         b"WM_CHANGE_STATE"):
                x.atom(atom)

    def request_close(self, window):
        """Sends WM_DELETE_WINDOW, as a window manager does when the close button is clicked."""
        with XConnection(self.name) as x:
            x.send_delete_window(window)

    def drag_files(self, window, paths, uris=()):
        """A file drag onto `window` (see FileDrag), to use with `with`."""
        return FileDrag(self.name, window, paths, uris)


class Image:
    """RGB pixels of a screen rectangle."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    @staticmethod
    def from_ppm(blob):
        # P6 <width> <height> <maxval> <one whitespace byte> <width * height * 3 bytes>
        fields, pos = [], 0
        while len(fields) < 4:
            while blob[pos:pos + 1].isspace():
                pos += 1
            if blob[pos:pos + 1] == b"#":
                pos = blob.index(b"\n", pos) + 1
                continue
            end = pos
            while not blob[end:end + 1].isspace():
                end += 1
            fields.append(blob[pos:end])
            pos = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise DesktopError("unexpected picture format from import")
        width, height = int(fields[1]), int(fields[2])
        return Image(width, height, blob[pos + 1:pos + 1 + width * height * 3])

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def pixels(self):
        for i in range(0, len(self.data), 3):
            yield tuple(self.data[i:i + 3])


def near(rgb, argb, tolerance=24):
    """True when an RGB pixel is within `tolerance` per channel of a 0xAARRGGBB colour."""
    target = ((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF)
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, target))

#!/usr/bin/env python3
"""End-to-end: the real program, used with mouse and keyboard as a person would use it.

usage: convert_as_a_person.py APP SYX2QVEL REAL_DUMPS_DIR [ARTEFACTS_DIR]

On a private X display it starts the converter, clicks the empty drop area, picks a real dump in
the file chooser that opens, names the collection, clicks Convert, answers the save chooser and
waits for the result; then it renames the first patch through the row menu and the rename alert
and converts again. Each written collection is checked with `syx2qvel inspect` against what
`syx2qvel scan` finds in the dump. Finally it closes the window and expects a clean exit.

Screenshots of the main steps (and of a failure) are kept in ARTEFACTS_DIR (default:
./e2e-artefacts). The program gets a temporary home folder (its file chooser starts there and
its desktop is there), which is removed afterwards with everything else the test made.

Positions on the converter window are in its 442 x 520 design pixels and scaled to the window's
real size; positions in the file choosers are those of JUCE's own chooser dialog at its default
size, which the program shows where no desktop file dialog (zenity, kdialog) is installed. The
program is started with a search path that holds none, so it always shows JUCE's own.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Display, DesktopError, near  # noqa: E402

WINDOW_TITLE = "Quorvell SysEx Conversion Tool"
OPEN_TITLE = "Select .syx files"
SAVE_TITLE = "Save collection"
MENU_TITLE = "menu"  # JUCE names its pop-up menu windows so
DESIGN_W, DESIGN_H = 442, 520

DUMP = "rubidium_FACTORY1_XP.syx"  # 100 single patches, first in its folder in any sort order
COLLECTION_NAME = "E2E Pads"
NEW_NAME = "Renamed Lead"

# The converter panel, in design pixels.
DROP_AREA_CENTRE = (221, 202)           # drop area (20, 64, 402, 276)
NAME_EDITOR = (221, 402)                # (20, 388, 402, 28)
CONVERT_BUTTON = (221, 465)             # (147, 447, 148, 36), a pill
CONVERT_FILL_PROBE = (156, 465)         # inside the pill, left of any text
STATUS_LINE = (20, 500, 402, 18)
LIST_TOP, ROW_HEIGHT, VISIBLE_ROWS = 72, 36, 7
MARKER_BAND = (350, 416)                # x range holding a row's three-dot marker
FIRST_ROW_NAME = (32, 74, 170, 16)      # where row 0 draws its name
FIRST_ROW_POINT = (150, 90)
# The rename alert: 416 x 250 centred, so at (13, 135); its parts at scale 0.32.
ALERT_TEXT_BOX = (13 + 102 + 105, 135 + 165 + 10)
ALERT_CONFIRM = (13 + 114 + 42, 135 + 216 + 9)
ALERT_CONFIRM_PROBE = (13 + 114 + 8, 135 + 216 + 9)

ACCENT = 0xFFFFB047          # enabled Convert button, primary alert button
DISABLED_FILL = 0xFF333333   # disabled Convert button
MARKER = 0xFFCCCCCC


class Failure(Exception):
    pass


class Session:
    def __init__(self, app, syx2qvel, dumps, artefacts):
        self.app, self.syx2qvel, self.dumps, self.artefacts = app, syx2qvel, dumps, artefacts
        self.work = tempfile.mkdtemp(prefix="quorvell-e2e-")
        self.home = os.path.join(self.work, "home")
        self.out = os.path.join(self.work, "out")
        os.makedirs(os.path.join(self.home, "Desktop"))
        os.makedirs(self.out)
        self.display = None
        self.program = None
        self.window = None
        self.step = "start"
        self.shots = 0

    # --- bookkeeping ---------------------------------------------------------------------------

    def log(self, text):
        print(f"[{time.strftime('%H:%M:%S')}] {text}", flush=True)

    def begin(self, step):
        self.step = step
        self.log(step)

    def shot(self, name):
        self.shots += 1
        path = os.path.join(self.artefacts, f"{self.shots:02d}-{name}.png")
        self.display.screenshot(path)

    def close(self):
        if self.program is not None and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        if self.display is not None:
            self.display.close()
        shutil.rmtree(self.work, ignore_errors=True)

    # --- the window in design pixels -------------------------------------------------------------

    def to_screen(self, point):
        x, y, w, h = self.display.geometry(self.window)
        return x + point[0] * w / DESIGN_W, y + point[1] * h / DESIGN_H

    def grab_design(self, rect):
        x, y, w, h = self.display.geometry(self.window)
        sx, sy = w / DESIGN_W, h / DESIGN_H
        return self.display.grab(int(x + rect[0] * sx), int(y + rect[1] * sy),
                                 max(1, int(rect[2] * sx)), max(1, int(rect[3] * sy)))

    def colour_at(self, point):
        return self.grab_design((point[0], point[1], 1, 1)).pixel(0, 0)

    def click_design(self, point, button=1):
        self.display.click(*self.to_screen(point), button=button)

    def wait_until(self, what, condition, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if condition():
                return
            time.sleep(0.05)
        raise Failure(f"{what}: not seen within {timeout} s")

    def convert_button_enabled(self):
        return near(self.colour_at(CONVERT_FILL_PROBE), ACCENT)

    def convert_button_disabled(self):
        return near(self.colour_at(CONVERT_FILL_PROBE), DISABLED_FILL)

    def rows_with_marker(self):
        rows = 0
        for row in range(VISIBLE_ROWS):
            centre = LIST_TOP + row * ROW_HEIGHT + ROW_HEIGHT // 2
            band = self.grab_design((MARKER_BAND[0], centre - 1, MARKER_BAND[1] - MARKER_BAND[0], 3))
            if any(near(p, MARKER, 40) for p in band.pixels()):
                rows += 1
        return rows

    def alert_shown(self):
        return near(self.colour_at(ALERT_CONFIRM_PROBE), ACCENT)

    # --- the command-line tool ---------------------------------------------------------------------

    def cli(self, *args):
        done = subprocess.run([self.syx2qvel, *args], capture_output=True, timeout=60)
        if done.returncode != 0:
            raise Failure(f"syx2qvel {' '.join(args)} failed ({done.returncode}): "
                          f"{done.stderr.decode(errors='replace').strip()}")
        return done.stdout.decode(errors="replace")

    def scan_names(self, dump):
        return [line.split("\t")[0] for line in self.cli("scan", dump).splitlines() if "\t" in line]

    def inspect(self, path):
        with open(path, "rb") as f:
            head = f.read(2)
        if head != b"\x78\x9c":
            raise Failure(f"{os.path.basename(path)} does not start with a zlib header: {head.hex()}")
        header, names = {}, []
        for line in self.cli("inspect", path).splitlines():
            if "\t" in line:
                names.append(line.split("\t", 1)[1])
            elif ": " in line:
                key, value = line.split(": ", 1)
                header[key] = value
        return header, names

    def check_collection(self, path, name, expected_names):
        header, names = self.inspect(path)
        if header.get("Collection") != name:
            raise Failure(f"collection name is {header.get('Collection')!r}, expected {name!r}")
        if header.get("Patches") != str(len(expected_names)) or len(names) != len(expected_names):
            raise Failure(f"collection holds {header.get('Patches')} patches ({len(names)} listed), "
                          f"expected {len(expected_names)}")
        for index, (got, want) in enumerate(zip(names, expected_names)):
            if got != want:
                raise Failure(f"patch {index + 1} is named {got!r} in the collection, expected {want!r}")
        self.log(f"  {os.path.basename(path)}: '{name}', {len(names)} patches, first '{names[0]}'")

    # --- JUCE's own file chooser ---------------------------------------------------------------------

    def chooser(self, title):
        dialog = self.display.wait_for_window(title)
        x, y, w, h = self.display.geometry(dialog)
        self.display.focus(dialog)
        ok_probe = self.display.grab(x + w - 80, y + h - 24, 1, 1).pixel(0, 0)
        if not near(ok_probe, 0xFFFFFFFF, 40):
            raise Failure(f"'{title}' does not look like JUCE's chooser dialog (no button at the "
                          f"bottom right; pixel {ok_probe})")
        return dialog, (x, y, w, h)

    def save_as(self, path):
        """Answers the save chooser: types the full path into its file name box, confirms."""
        dialog, (x, y, w, h) = self.chooser(SAVE_TITLE)
        self.shot("save-chooser")
        self.display.click(x + w // 2, y + h - 63)     # the "file:" box
        self.display.key("ctrl+a")
        self.display.type(path)
        self.display.key("Return")                      # goes to the folder, keeps the name
        self.display.key("Return")                      # and saves
        self.display.wait_for_window_gone(SAVE_TITLE)

    def wait_for_collection(self, path, status_before):
        """Waits until the conversion's result is shown: the file is there, the button is back."""
        def finished():
            return (os.path.exists(path) and self.convert_button_enabled()
                    and self.grab_design(STATUS_LINE).data != status_before)
        self.wait_until(f"the conversion into {os.path.basename(path)}", finished, timeout=30)
        size = os.path.getsize(path)
        time.sleep(0.1)
        if os.path.getsize(path) != size or size == 0:
            raise Failure(f"{path} is still changing (or empty) after the result was shown")

    # --- the scenario -----------------------------------------------------------------------------

    def run(self):
        dump = os.path.join(self.dumps, DUMP)
        expected = self.scan_names(dump)
        if not expected:
            raise Failure(f"syx2qvel scan finds no patches in {dump}")

        self.begin("start the program on a private display")
        self.display = Display()
        self.display.intern_wm_atoms()
        no_dialog_tools = os.path.join(self.work, "bin")
        os.makedirs(no_dialog_tools)
        os.symlink(shutil.which("which") or "/usr/bin/which", os.path.join(no_dialog_tools, "which"))
        env = {"DISPLAY": self.display.name, "HOME": self.home, "PATH": no_dialog_tools,
               "LANG": "C.UTF-8"}
        for passed in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "LD_LIBRARY_PATH"):
            if passed in os.environ:
                env[passed] = os.environ[passed]
        self.app_log = open(os.path.join(self.work, "program.log"), "w+b")
        self.program = subprocess.Popen([self.app], env=env, cwd=self.home,
                                        stdout=self.app_log, stderr=subprocess.STDOUT)
        self.window = self.display.wait_for_window(WINDOW_TITLE, timeout=20)
        self.wait_until("the empty window (disabled Convert)", self.convert_button_disabled)
        self.shot("started")

        self.begin("click the drop area and pick the dump in the file chooser")
        self.click_design(DROP_AREA_CENTRE)
        dialog, (x, y, w, h) = self.chooser(OPEN_TITLE)
        self.shot("open-chooser")
        self.display.click(x + int(w * 0.4), y + 61)   # the folder box at the top
        self.display.key("ctrl+a")
        self.display.type(self.dumps)
        self.display.key("Return")
        time.sleep(0.2)                                 # the list is filled on the message thread
        self.display.click(x + 150, y + 94)             # the first file of the folder
        self.shot("dump-selected")
        self.display.click(x + w - 55, y + h - 24)      # Open
        self.display.wait_for_window_gone(OPEN_TITLE)
        self.wait_until("the patch list (a marker on every visible row)",
                        lambda: self.rows_with_marker() == VISIBLE_ROWS)
        self.wait_until("Convert enabled by the added patches", self.convert_button_enabled)
        self.shot("patches-listed")

        self.begin(f"name the collection '{COLLECTION_NAME}' and convert")
        self.display.focus(self.window)
        self.click_design(NAME_EDITOR)
        self.display.key("ctrl+a")
        self.display.type(COLLECTION_NAME)
        status = self.grab_design(STATUS_LINE).data
        self.click_design(CONVERT_BUTTON)
        first = os.path.join(self.out, "first.qvelCol")
        self.save_as(first)
        self.wait_for_collection(first, status)
        self.shot("converted")
        self.check_collection(first, COLLECTION_NAME, expected)

        self.begin(f"rename the first patch to '{NEW_NAME}' through the row menu")
        self.display.focus(self.window)
        self.click_design(FIRST_ROW_POINT, button=3)
        menu = self.display.wait_for_window(MENU_TITLE)
        mx, my, mw, mh = self.display.geometry(menu)
        if mh < 60:
            raise Failure(f"the row menu is {mh} pixels high; three items of 20 expected")
        name_before = self.grab_design(FIRST_ROW_NAME).data
        self.shot("row-menu")
        self.display.click(mx + mw // 2, my + (mh - 60) // 2 + 10)   # "Rename", the first item
        self.display.wait_for_window_gone(MENU_TITLE)
        self.wait_until("the rename alert", self.alert_shown)
        self.shot("rename-alert")
        self.display.focus(self.window)
        self.click_design(ALERT_TEXT_BOX)
        self.display.key("ctrl+a")
        self.display.type(NEW_NAME)
        self.click_design(ALERT_CONFIRM)
        self.wait_until("the rename alert to close", lambda: not self.alert_shown())
        self.wait_until("the first row to show another name",
                        lambda: self.grab_design(FIRST_ROW_NAME).data != name_before)
        self.shot("renamed")

        self.begin("convert again")
        status = self.grab_design(STATUS_LINE).data
        self.click_design(CONVERT_BUTTON)
        second = os.path.join(self.out, "second.qvelCol")
        self.save_as(second)
        self.wait_for_collection(second, status)
        self.shot("converted-again")
        self.check_collection(second, COLLECTION_NAME, [NEW_NAME] + expected[1:])

        self.begin("close the window")
        self.display.request_close(self.window)
        try:
            code = self.program.wait(timeout=15)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not exit within 15 s of the window being closed")
        if code != 0:
            raise Failure(f"the program exited with {code}")
        self.app_log.seek(0)
        for line in self.app_log.read().decode(errors="replace").splitlines():
            if "JUCE Assertion failure" in line or "Leaked objects" in line:
                raise Failure("the program reported: " + line.strip())

    def report_failure(self, error):
        print(f"FAILED at '{self.step}': {error}", file=sys.stderr, flush=True)
        if self.display is not None:
            path = os.path.join(self.artefacts, f"failure-{self.step.split()[0]}.png")
            self.display.screenshot(path)
            print(f"screenshot of the failure: {path}", file=sys.stderr)
        if getattr(self, "app_log", None) is not None:
            self.app_log.seek(0)
            lines = [l for l in self.app_log.read().decode(errors="replace").splitlines()
                     if "BadAtom" not in l]   # JUCE asks for window-manager atoms that are absent
            if lines:
                print("program output (last lines):\n  " + "\n  ".join(lines[-20:]), file=sys.stderr)


def main(argv):
    if len(argv) not in (4, 5):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    app, syx2qvel, dumps = (os.path.abspath(a) for a in argv[1:4])
    artefacts = os.path.abspath(argv[4] if len(argv) == 5 else "e2e-artefacts")
    os.makedirs(artefacts, exist_ok=True)
    for old in os.listdir(artefacts):
        if old.endswith(".png"):
            os.remove(os.path.join(artefacts, old))

    # CTest stops a test that runs too long with SIGTERM: clean up on the way out.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))

    session = Session(app, syx2qvel, dumps, artefacts)
    started = time.monotonic()
    try:
        session.run()
    except (Failure, DesktopError) as error:
        session.report_failure(error)
        return 1
    finally:
        session.close()
    print(f"passed in {time.monotonic() - started:.1f} s; screenshots in {artefacts}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

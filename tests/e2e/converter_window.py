"""The converter program on a private display, and what a person sees of it and does with it.

Positions on the converter window are in its 442 x 520 design pixels and scaled to the window's
real size. Positions in the file choosers are those of JUCE's own chooser dialog, which the
program shows where no desktop file dialog (zenity, kdialog) is installed; the program is
started with a search path that holds neither, so it always shows JUCE's own. The results are
checked with the command-line tool: `syx2qvel scan` says which patches a dump holds, `syx2qvel
inspect` what a written collection holds.
"""

import os
import shutil
import subprocess
import tempfile
import time

from chooser_checks import check_focused_box, check_repainted, check_selected_row
from desktop import WINDOW_TIMEOUT_S, Display, near
from xprotocol import XProtocolError

WINDOW_TITLE = "Quorvell SysEx Conversion Tool"
OPEN_TITLE = "Select SysEx dumps"
SAVE_TITLE = "Save collection"
MENU_TITLE = "menu"  # JUCE names its pop-up menu windows so
DESIGN_W, DESIGN_H = 442, 520

# The converter panel, in design pixels.
DROP_AREA_CENTRE = (221, 202)       # drop area (20, 64, 402, 276)
DROP_OUTLINE_PROBE = (21, 202)      # on its left edge: 1 px white, or 2 px accent during a drag
NAME_EDITOR = (221, 402)            # (20, 388, 402, 28)
CONVERT_BUTTON = (221, 465)         # (147, 447, 148, 36), a pill
CONVERT_FILL_PROBE = (156, 465)     # inside the pill, left of any text
STATUS_LINE = (20, 500, 402, 18)
LIST_TOP, ROW_HEIGHT, VISIBLE_ROWS = 72, 36, 7
MARKER_BAND = (350, 416)            # x range holding a row's three-dot marker
MARKER_X = 392                      # its middle dot, in the list's rightmost 40 pixels
POINTER_REST = (8, 200)              # the panel's left margin, beside the list: no control
ROW_MENU = ("Rename", "Remove", "Remove All")  # the row menu's items, 20 pixels each
# The rename alert: 416 x 250 centred, so at (13, 135); its parts at scale 0.32.
ALERT_TEXT_BOX = (13 + 102 + 105, 135 + 165 + 10)
ALERT_CONFIRM = (13 + 114 + 42, 135 + 216 + 9)
ALERT_CONFIRM_PROBE = (13 + 114 + 8, 135 + 216 + 9)

ACCENT = 0xFFFFB047         # enabled Convert button, primary alert button, drag outline
DISABLED_FILL = 0xFF333333  # disabled Convert button
MARKER = 0xFFCCCCCC
BACKGROUND, BACKGROUND_PROBE = 0xFF1A1A1A, (8, 200)   # the panel, left of the drop area
BAND, BAND_PROBE = 0xFF2B2B2B, (8, 470)               # the bottom band (0, 432, 442, 88)
# The white 1 px outline runs along x = 20.5: half of it covers each of two pixels.
OUTLINE_ON_HALF_PIXEL = 0xFF8C8C8C


class Failure(Exception):
    """The program did not do what a person expects of it."""


class Session:
    """One run of the program with a temporary home folder; close() removes all it made."""

    def __init__(self, app, syx2qvel, artefacts):
        self.app, self.syx2qvel, self.artefacts = app, syx2qvel, artefacts
        self.work = tempfile.mkdtemp(prefix="quorvell-e2e-")
        self.home = os.path.join(self.work, "home")
        self.out = os.path.join(self.work, "out")
        os.makedirs(os.path.join(self.home, "Desktop"))
        os.makedirs(self.out)
        self.display = None
        self.program = None
        self.program_log = None
        self.window = None
        self.step = "start"
        self.shots = 0
        self.look_failures = []  # what looked wrong; reported at the end of the scenario
        self.dialog_rect = None  # where the last chooser or menu was on the screen

    # --- bookkeeping ---------------------------------------------------------------------------

    def log(self, text):
        print(f"[{time.strftime('%H:%M:%S')}] {text}", flush=True)

    def begin(self, step):
        self.step = step
        self.log(step)

    def shot(self, name):
        """A picture of the screen for people; taken after a moment, so that the parts a closed
        dialog uncovered are repainted (checks never depend on these)."""
        time.sleep(0.2)
        self.shots += 1
        self.display.screenshot(os.path.join(self.artefacts, f"{self.shots:02d}-{name}.png"))

    def expect(self, failures):
        """Notes what looked wrong without stopping the scenario."""
        for failure in failures:
            self.log("  LOOKS WRONG: " + failure)
        self.look_failures += [f"{self.step}: {failure}" for failure in failures]

    def check_looks(self):
        if self.look_failures:
            raise Failure(f"{len(self.look_failures)} thing(s) looked wrong:\n  "
                          + "\n  ".join(self.look_failures))

    def program_output(self):
        if self.program_log is None:
            return []
        self.program_log.seek(0)
        return self.program_log.read().decode(errors="replace").splitlines()

    def report_failure(self, error):
        print(f"FAILED at '{self.step}': {error}", flush=True)
        if self.display is not None:
            path = os.path.join(self.artefacts, "failure.png")
            self.display.screenshot(path)
            print(f"screenshot of the failure: {path}")
        # JUCE asks for window-manager atoms that a bare display lacks; those errors are noise.
        lines = [line for line in self.program_output() if "BadAtom" not in line]
        if lines:
            print("program output (last lines):\n  " + "\n  ".join(lines[-20:]))

    def close(self):
        if self.program is not None and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        if self.program_log is not None:
            self.program_log.close()
        if self.display is not None:
            self.display.close()
        shutil.rmtree(self.work, ignore_errors=True)

    # --- the program ---------------------------------------------------------------------------

    def start(self, args=(), cwd=None):
        """Starts the program (again, on the same display, once the last run has ended) with
        `args` on its command line, in the working directory `cwd` (default: the home folder).
        Without arguments the window must open empty."""
        self.begin("start the program on a private display"
                   + (f" with {' '.join(args)} in {cwd or self.home}" if args else ""))
        if self.display is None:
            self.display = Display()
            self.display.intern_wm_atoms()
        # A search path without zenity and kdialog; JUCE looks for them with `which`.
        tools = os.path.join(self.work, "bin")
        if not os.path.isdir(tools):
            os.makedirs(tools)
            os.symlink(shutil.which("which") or "/usr/bin/which", os.path.join(tools, "which"))
        env = {"DISPLAY": self.display.name, "HOME": self.home, "PATH": tools, "LANG": "C.UTF-8"}
        for passed in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "LD_LIBRARY_PATH"):
            if passed in os.environ:
                env[passed] = os.environ[passed]
        if self.program_log is not None:
            self.program_log.close()
        self.program_log = open(os.path.join(self.work, "program.log"), "w+b")
        self.program = subprocess.Popen([self.app, *args], env=env, cwd=cwd or self.home,
                                        stdout=self.program_log, stderr=subprocess.STDOUT)
        self.window = self.display.wait_for_window(WINDOW_TITLE)
        if args:
            return
        self.wait_until("the empty window (disabled Convert)", self.convert_button_disabled)
        self.shot("started")
        self.check_first_look()

    def check_first_look(self):
        """The window opens at its design size: background, bottom band, white drop outline."""
        _, _, w, h = self.display.geometry(self.window)
        if (w, h) != (DESIGN_W, DESIGN_H):
            raise Failure(f"the window opened at {w} x {h}, not {DESIGN_W} x {DESIGN_H}")
        for what, point, colour in (("background", BACKGROUND_PROBE, BACKGROUND),
                                    ("bottom band", BAND_PROBE, BAND),
                                    ("drop outline", DROP_OUTLINE_PROBE, OUTLINE_ON_HALF_PIXEL)):
            seen = self.colour_at(point)
            if not near(seen, colour, 8):
                raise Failure(f"the {what} at {point} is {seen}, not {colour:#010x}")

    def close_window(self, timeout=WINDOW_TIMEOUT_S):
        """Closes the window as its close button does and expects a clean exit."""
        self.display.request_close(self.window)
        try:
            code = self.program.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not exit within {timeout} s of the window being closed")
        if code != 0:
            raise Failure(f"the program exited with {code}")
        for line in self.program_output():
            if "JUCE Assertion failure" in line or "Leaked objects" in line:
                raise Failure("the program reported: " + line.strip())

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

    def click_to_open(self, point, title, patience=20, button=1):
        """Clicks `point` until a window titled `title` appears, as a person clicks again when
        nothing happens: a click that lands while a busy program starts up can be lost. Each click
        is given `patience` seconds; three clicks at most."""
        for _ in range(3):
            self.click_design(point, button=button)
            deadline = time.monotonic() + patience
            while time.monotonic() < deadline:
                if self.display.find_windows(title):
                    return
                time.sleep(0.1)
        raise Failure(f"no window titled '{title}' appeared after three clicks")

    def status_line(self):
        """The status line's pixels: compared, not read."""
        return self.grab_design(STATUS_LINE).data

    def wait_until(self, what, condition, timeout=WINDOW_TIMEOUT_S):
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

    def drop_outline_highlighted(self):
        return near(self.colour_at(DROP_OUTLINE_PROBE), ACCENT, 40)

    def rows_with_marker(self):
        rows = 0
        for row in range(VISIBLE_ROWS):
            centre = LIST_TOP + row * ROW_HEIGHT + ROW_HEIGHT // 2
            band = self.grab_design((MARKER_BAND[0], centre - 1, MARKER_BAND[1] - MARKER_BAND[0], 3))
            if any(near(p, MARKER, 40) for p in band.pixels()):
                rows += 1
        return rows

    def rest_pointer(self):
        """Moves the pointer onto the panel's left margin, over no control, as a person's hand
        leaves a list it looks at: a row under a resting pointer shows its tooltip over the rows
        below it, and the tooltip goes only when the pointer reaches another part of the window."""
        x, y = self.to_screen(POINTER_REST)
        self.display.run("xdotool", "mousemove", "--sync", str(int(x)), str(int(y)))
        self.display.run("xdotool", "mousemove", "--sync", str(int(x) + 1), str(int(y)))

    def wait_for_listed_patches(self):
        self.rest_pointer()
        self.wait_until("the patch list (a marker on every visible row)",
                        lambda: self.rows_with_marker() == VISIBLE_ROWS)
        self.wait_until("Convert enabled by the added patches", self.convert_button_enabled)

    def row_name(self, row):
        """The pixels of the name a visible row shows: compared, not read."""
        return self.grab_design((32, LIST_TOP + row * ROW_HEIGHT + 2, 170, 16)).data

    def choose_from_row_menu(self, row, item, on_marker=False, patience=15):
        """Opens a visible row's menu, with a right click on the row or a left click on its
        three-dot marker, and chooses an item. The row or marker is clicked again while no menu
        comes, and the item while the menu stays open, as a person clicks again when nothing
        happens: a busy program (the sanitizer build on a loaded machine) can lose a click. Each
        click is given `patience` seconds; three clicks at most."""
        self.display.focus(self.window)
        y = LIST_TOP + row * ROW_HEIGHT + ROW_HEIGHT // 2
        if on_marker:
            self.click_to_open((MARKER_X, y), MENU_TITLE, patience)
        else:
            self.click_to_open((150, y), MENU_TITLE, patience, button=3)
        menu = self.display.wait_for_window(MENU_TITLE)
        x, y, w, h = self.dialog_rect = self.display.geometry(menu)
        items = len(ROW_MENU)
        if h < 20 * items or h > 20 * items + 16:
            raise Failure(f"the row menu is {h} pixels high; {items} items of 20 expected")
        self.shot("row-menu")
        item_y = y + (h - 20 * items) // 2 + 20 * ROW_MENU.index(item) + 10
        for _ in range(3):
            self.display.click(x + w // 2, item_y)
            deadline = time.monotonic() + patience
            while time.monotonic() < deadline:
                if not self.display.find_windows(MENU_TITLE):
                    self.rest_pointer()
                    return
                time.sleep(0.05)
            self.shot("row-menu-still-open")
        raise Failure(f"the row menu stayed open after three clicks on '{item}'")

    def rename_row(self, row, text):
        """Renames a visible row through its menu and the rename alert: types `text` into the
        clicked text box and clicks Confirm."""
        self.choose_from_row_menu(row, "Rename")
        self.wait_until("the rename alert", self.alert_shown)
        self.shot("rename-alert")
        self.display.focus(self.window)
        self.click_design(ALERT_TEXT_BOX)
        self.display.key("ctrl+a")
        self.display.type(text)
        self.click_design(ALERT_CONFIRM)
        self.wait_until("the rename alert to close", lambda: not self.alert_shown())

    def alert_shown(self):
        return near(self.colour_at(ALERT_CONFIRM_PROBE), ACCENT)

    def drag_files(self, paths, uris=()):
        # The window is looked up again: a program slow to start (the sanitizer build on a busy
        # machine) may replace its first native window after it was found, and a drag sent to the
        # old one reaches nobody.
        self.window = self.display.wait_for_window(WINDOW_TITLE)
        return self.display.drag_files(self.window, paths, uris)

    def drop_files(self, paths, entry=(100, 150), shot=None, patience=40, uris=(), drags=3):
        """Drags `paths` (and the links `uris`) in at `entry`, onto the drop area's centre, and
        drops them there once its outline is lit, as a person drags again when nothing lights
        up. Each drag is given `patience` seconds; `drags` drags at most. `shot` names a
        screenshot taken while the outline is lit."""
        for _ in range(drags):
            with self.drag_files(paths, uris) as drag:
                try:
                    drag.enter(*self.to_screen(entry))
                    drag.move(*self.to_screen(DROP_AREA_CENTRE))
                except XProtocolError as unanswered:
                    self.log(f"  dragged again: {unanswered}")
                    drag.leave()
                    continue
                deadline = time.monotonic() + patience
                while time.monotonic() < deadline and not self.drop_outline_highlighted():
                    time.sleep(0.1)
                if not self.drop_outline_highlighted():
                    drag.leave()
                    continue
                if shot:
                    self.shot(shot)
                drag.drop()
                return
        raise Failure(f"the drop outline in the accent colour: not seen in {drags} drag(s)")

    # --- JUCE's own file chooser ---------------------------------------------------------------------

    def chooser(self, title):
        """Waits for JUCE's chooser dialog; returns its id, geometry and its buttons' centres
        from left to right (the last one confirms, the one before it cancels)."""
        dialog = self.display.wait_for_window(title)
        x, y, w, h = self.dialog_rect = self.display.geometry(dialog)
        self.display.focus(dialog)
        # The buttons are white pills along the bottom edge; a row just above their text
        # crosses each of them in one white run.
        row = self.display.grab(x, y + h - 30, w, 1)
        runs, start = [], None
        for i in range(w + 1):
            white = i < w and near(row.pixel(i, 0), 0xFFFFFFFF, 8)
            if white and start is None:
                start = i
            elif not white and start is not None:
                if i - start >= 20:
                    runs.append((x + (start + i) // 2, y + h - 24))
                start = None
        if len(runs) < 2:
            raise Failure(f"'{title}' does not look like JUCE's chooser dialog: "
                          f"{len(runs)} button(s) found along its bottom edge")
        return dialog, (x, y, w, h), runs

    def choose_first_file_in(self, folder):
        """Answers the open chooser: types the folder into the box at the top, clicks the first
        file listed and Open."""
        dialog, (x, y, w, h), buttons = self.chooser(OPEN_TITLE)
        self.shot("open-chooser")

        def file_list():            # the first rows of the list, 22 pixels each from y 83
            return self.display.grab(x + 30, y + 83, 300, 88).data

        def file_name_box():        # read-only here: it shows the selected names
            box = self.display.grab(x + 50, y + h - 70, 250, 14)
            return any(min(p) > 0xA0 for p in box.pixels())

        before = file_list()
        self.display.click(x + int(w * 0.4), y + 61)   # the folder box at the top
        self.display.key("ctrl+a")
        self.display.type(folder)
        self.display.key("Return")
        # The folder is read on a background thread and the list sorted as it fills: wait
        # until it shows something else than before and holds still.
        shown = [before]

        def settled():
            now = file_list()
            still = now == shown[-1] and now != before
            shown.append(now)
            return still
        self.wait_until("the chooser listing the folder", settled)
        self.display.click(x + 150, y + 94)             # the first row of the list
        self.wait_until("the chosen file's name in the chooser's file box", file_name_box)
        self.expect(check_selected_row(self, (x, y, w, h)))
        self.shot("file-selected")
        self.display.click(*buttons[-1])                # Open
        self.display.wait_for_window_gone(OPEN_TITLE)

    def cancel_chooser(self, title):
        _, _, buttons = self.chooser(title)
        self.display.click(*buttons[-2])                # Cancel
        self.display.wait_for_window_gone(title)

    def save_as(self, path):
        """Answers the save chooser: types the full path into its file name box, confirms with
        the Save button."""
        _, (x, y, w, h), buttons = self.chooser(SAVE_TITLE)
        self.shot("save-chooser")
        self.display.click(x + w // 2, y + h - 63)     # the "file:" box
        self.expect(check_focused_box(self, (x, y, w, h)))
        self.display.key("ctrl+a")
        self.display.type(path)
        self.display.key("Return")                      # goes to the folder, keeps the name
        self.display.click(*buttons[-1])                # and saves
        self.display.wait_for_window_gone(SAVE_TITLE)

    def check_repainted_after_dialog(self, what):
        """The last chooser or menu has closed: the panel shows its own pixels where it was."""
        self.expect(check_repainted(self, self.dialog_rect, what))

    def start_conversion(self, name):
        """Clicks Convert and saves as `name` in the output folder; returns the file's path."""
        path = os.path.join(self.out, name)
        self.click_to_open(CONVERT_BUTTON, SAVE_TITLE)
        self.save_as(path)
        return path

    def convert_into(self, name, timeout=3 * WINDOW_TIMEOUT_S):
        """Converts into `name` and waits for the result: the file is there, the button is back
        and the status line has changed."""
        status_before = self.status_line()
        path = self.start_conversion(name)

        def finished():
            return (os.path.exists(path) and self.convert_button_enabled()
                    and self.status_line() != status_before)
        self.wait_until(f"the conversion into {name}", finished, timeout=timeout)
        size = os.path.getsize(path)
        time.sleep(0.1)
        if size == 0 or os.path.getsize(path) != size:
            raise Failure(f"{name} is empty or still changing after the result was shown")
        self.shot("converted")
        return path

    # --- the command-line tool ---------------------------------------------------------------------

    def cli(self, *args):
        done = subprocess.run([self.syx2qvel, *args], capture_output=True, timeout=120)
        if done.returncode != 0:
            raise Failure(f"syx2qvel {' '.join(args)} failed ({done.returncode}): "
                          f"{done.stderr.decode(errors='replace').strip()}")
        return done.stdout.decode(errors="replace")

    def scan_names(self, path):
        """The names of the patches `syx2qvel scan` finds, in its order."""
        names = [line.split("\t")[0] for line in self.cli("scan", path).splitlines() if "\t" in line]
        if not names:
            raise Failure(f"syx2qvel scan finds no patches in {path}")
        return names

    def check_collection(self, path, name, expected_names):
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
        if header.get("Collection") != name:
            raise Failure(f"collection name is {header.get('Collection')!r}, expected {name!r}")
        if header.get("Patches") != str(len(expected_names)) or len(names) != len(expected_names):
            raise Failure(f"collection holds {header.get('Patches')} patches ({len(names)} listed), "
                          f"expected {len(expected_names)}")
        for index, (got, want) in enumerate(zip(names, expected_names)):
            if got != want:
                raise Failure(f"patch {index + 1} is named {got!r} in the collection, expected {want!r}")
        self.log(f"  {os.path.basename(path)}: '{name}', {len(names)} patches, first '{names[0]}'")


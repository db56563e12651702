#!/usr/bin/env python3
"""End-to-end: the real program, used with mouse and keyboard as a person would use it.

usage: convert_as_a_person.py browse|drop|left-out|progress|command-line|undo|copies|not-a-file APP SYX2QVEL REAL_DUMPS_DIR [ARTEFACTS_DIR]

browse: clicks the empty drop area, cancels the file chooser once, then picks a real dump in
        it; cancels the save chooser once; names the collection, converts, and checks the file.
        Then renames the first patch through the row menu (right click) and the rename alert,
        removes the second (left click on its marker), converts again and finds both changes in the collection; empties the list
        with "Remove All".
        In the choosers the selected row, the texts and the focused box must be legible, and
        after every chooser (and a row menu) the window must show the panel's own pixels where
        it was.
drop:   drags a file the panel does not take over the window (no highlight), then drags the
        folder of real dumps over it (the outline turns to the accent colour) and drops it;
        converts under the name the panel took from the first file, closes the window while
        the collection is being written, and checks the file once the program has exited. The
        save chooser's focused box must be legible here too.

left-out, progress: see report_scenarios.py; command-line: see command_line_scenarios.py;
undo, copies: see list_history_scenarios.py.
not-a-file: see drop_scenarios.py.

All end with the window closed (as its close button does) and a clean exit. Screenshots of
the main steps (and of a failure) are kept in ARTEFACTS_DIR (default: e2e-artefacts/<scenario>).
The positions and colours the checks use are in converter_window.py, the desktop in desktop.py.
"""

import os
import signal
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from converter_window import (  # noqa: E402
    CONVERT_BUTTON, DROP_AREA_CENTRE, NAME_EDITOR, OPEN_TITLE,
    SAVE_TITLE, Failure, Session, XProtocolError)

DUMP = "rubidium_FACTORY1_XP.syx"  # 100 single patches; first in its folder in any sort order
COLLECTION_NAME = "E2E Pads"
NEW_NAME = "Renamed Lead"


def browse(s, dumps):
    expected = s.scan_names(os.path.join(dumps, DUMP))
    s.start()

    s.begin("open the file chooser and cancel it")
    status = s.status_line()
    s.click_to_open(DROP_AREA_CENTRE, OPEN_TITLE)
    s.cancel_chooser(OPEN_TITLE)
    time.sleep(0.3)  # room for a wrong reaction to show
    if not s.convert_button_disabled() or s.rows_with_marker() != 0 or s.status_line() != status:
        raise Failure("cancelling the file chooser changed the list or the status line")
    s.check_repainted_after_dialog("cancelling the open chooser")

    s.begin("click the drop area and pick the dump in the file chooser")
    s.click_to_open(DROP_AREA_CENTRE, OPEN_TITLE)
    s.choose_first_file_in(dumps)
    s.wait_for_listed_patches()
    s.shot("patches-listed")
    s.check_repainted_after_dialog("opening a file in the open chooser")

    s.begin("click Convert and cancel the save chooser")
    status = s.status_line()
    s.click_to_open(CONVERT_BUTTON, SAVE_TITLE)
    s.cancel_chooser(SAVE_TITLE)
    time.sleep(0.3)
    if os.listdir(s.out) or os.listdir(os.path.join(s.home, "Desktop")):
        raise Failure("cancelling the save chooser wrote a file")
    if not s.convert_button_enabled() or s.status_line() != status:
        raise Failure("cancelling the save chooser changed the Convert button or the status line")
    s.check_repainted_after_dialog("cancelling the save chooser")

    s.begin(f"name the collection '{COLLECTION_NAME}' and convert")
    s.display.focus(s.window)
    s.click_design(NAME_EDITOR)
    s.display.key("ctrl+a")
    s.display.type(COLLECTION_NAME)
    first = s.convert_into("first.qvelCol")
    s.check_repainted_after_dialog("saving in the save chooser")
    s.check_collection(first, COLLECTION_NAME, expected)

    s.begin(f"rename the first patch to '{NEW_NAME}' through the row menu")
    name_before = s.row_name(0)
    s.rename_row(0, NEW_NAME)
    s.wait_until("the first row to show another name", lambda: s.row_name(0) != name_before)
    s.shot("renamed")

    s.begin("remove the second patch through the menu of its three-dot marker")
    name_before = s.row_name(1)
    s.choose_from_row_menu(1, "Remove", on_marker=True)
    s.wait_until("the second row to show the next patch", lambda: s.row_name(1) != name_before)
    s.wait_for_listed_patches()
    s.check_repainted_after_dialog("choosing Remove in the row menu")

    s.begin("convert again")
    second = s.convert_into("second.qvelCol")
    s.check_repainted_after_dialog("saving in the save chooser again")
    s.check_collection(second, COLLECTION_NAME, [NEW_NAME] + expected[2:])

    s.begin("remove all patches through the row menu")
    status = s.status_line()
    s.choose_from_row_menu(0, "Remove All")
    s.wait_until("the empty list (no row, Convert disabled, a new status line)",
                 lambda: s.rows_with_marker() == 0 and s.convert_button_disabled()
                 and s.status_line() != status)
    s.shot("list-cleared")

    s.begin("close the window")
    s.close_window()
    s.check_looks()


def drop(s, dumps):
    expected = s.scan_names(dumps)
    syx_files = sorted((f for f in os.listdir(dumps) if f.lower().endswith(".syx")), key=str.lower)
    automatic_name = os.path.splitext(syx_files[0])[0]
    s.start()
    entry = s.to_screen((100, 150))  # where the drag comes into the window
    centre = s.to_screen(DROP_AREA_CENTRE)

    s.begin("drag a file that is no dump over the window: no highlight, nothing added")
    notes = os.path.join(s.work, "notes.txt")
    with open(notes, "w") as f:
        f.write("not a dump\n")
    status = s.status_line()
    with s.drag_files([notes]) as drag:
        drag.enter(*entry)
        drag.move(*centre)
        time.sleep(0.3)  # room for a wrong highlight to show
        if s.drop_outline_highlighted():
            raise Failure("the outline lit up for a .txt file")
        drag.leave()
    time.sleep(0.3)
    if not s.convert_button_disabled() or s.rows_with_marker() != 0 or s.status_line() != status:
        raise Failure("dragging a .txt file over the window changed the list or the status line")

    s.begin("drag the folder of real dumps over the window and drop it")
    s.drop_files([dumps], shot="dragging-folder")
    s.wait_until("the drop outline back to white", lambda: not s.drop_outline_highlighted())
    s.wait_for_listed_patches()
    s.shot("folder-dropped")

    s.begin(f"convert under the name taken from the first file, '{automatic_name}', "
            "and close the window while the collection is being written")
    path = s.start_conversion("dropped.qvelCol")
    s.wait_until("the conversion to start (Convert disabled) or to end",
                 lambda: s.convert_button_disabled()
                 or (os.path.exists(path) and s.convert_button_enabled()))
    during = s.convert_button_disabled()
    s.close_window(timeout=300)  # the exit waits for the file
    s.log("  closed during the conversion" if during else
          "  the conversion had ended before the window was closed")
    s.check_collection(path, automatic_name, expected)
    s.check_looks()


SCENARIOS = {"browse": browse, "drop": drop}
# What the window reports beside the bare results: left-out entries, rename keys, progress.
from report_scenarios import SCENARIOS as REPORT_SCENARIOS  # noqa: E402
SCENARIOS.update(REPORT_SCENARIOS)
# Dumps given on the command line.
from command_line_scenarios import SCENARIOS as COMMAND_LINE_SCENARIOS  # noqa: E402
SCENARIOS.update(COMMAND_LINE_SCENARIOS)
# The list's edit history, and rows of copies told apart.
from list_history_scenarios import SCENARIOS as LIST_HISTORY_SCENARIOS  # noqa: E402
SCENARIOS.update(LIST_HISTORY_SCENARIOS)
# Drops of what the panel cannot take.
from drop_scenarios import SCENARIOS as DROP_SCENARIOS  # noqa: E402
SCENARIOS.update(DROP_SCENARIOS)


def main(argv):
    if len(argv) not in (5, 6) or argv[1] not in SCENARIOS:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    scenario = argv[1]
    app, syx2qvel, dumps = (os.path.abspath(a) for a in argv[2:5])
    artefacts = os.path.abspath(argv[5] if len(argv) == 6 else os.path.join("e2e-artefacts", scenario))
    os.makedirs(artefacts, exist_ok=True)
    for old in os.listdir(artefacts):
        if old.endswith(".png"):
            os.remove(os.path.join(artefacts, old))

    # CTest stops a test that runs too long with SIGTERM: clean up on the way out.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))

    session = Session(app, syx2qvel, artefacts)
    started = time.monotonic()
    try:
        SCENARIOS[scenario](session, dumps)
    except (Failure, XProtocolError) as error:  # DesktopError is an XProtocolError
        session.report_failure(error)
        return 1
    finally:
        session.close()
    print(f"passed in {time.monotonic() - started:.1f} s; screenshots in {artefacts}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

"""End-to-end: dumps given on the program's command line, as a file manager's "Open with" does.

command-line: two dumps and a folder of two more, first dropped onto the window together, then
              given on the command line by paths relative to the working directory: the list,
              the status line and the collection written from the list (its name taken from the
              first file) must be those of the drop. Then the same arguments with a file that
              is no dump and a path that does not exist: the same list, and a longer status
              line that names them.

The texts are not read from the screen: the list and the status line are compared by their
pixels (the status line's by the width of its ink), the lists' patches through collections.
"""

import os
import time
import shutil

from converter_window import STATUS_LINE, Failure
from report_scenarios import status_ink_width

LIST_AREA = (20, 72, 402, 266)  # the list box's rows and scroll bar
GIVEN = ["weird.syx", "Folder", "Bank94.syx"]  # relative to the working directory


def listed(s):
    """The window's list and status line, as pixels, once they hold still with nothing hovered
    (a row's tooltip goes when the pointer rests on the panel's margin)."""
    s.rest_pointer()
    before = None
    for _ in range(100):
        now = s.grab_design(LIST_AREA).data, s.grab_design(STATUS_LINE).data
        if now == before:
            return now
        before = now
        time.sleep(0.2)
    return before


def command_line(s, dumps):
    work = os.path.join(s.work, "given")
    os.makedirs(os.path.join(work, "Folder"))
    shutil.copy(os.path.join(dumps, "rubidium_XP_94.syx"), os.path.join(work, "Bank94.syx"))
    shutil.copy(os.path.join(dumps, "rubidium_single_09_weirdlfo.syx"), os.path.join(work, "weird.syx"))
    for name in ("rubidium_FACTORY1_XP.syx", "rubidium_SANCHEZ.syx"):
        shutil.copy(os.path.join(dumps, name), os.path.join(work, "Folder", name))
    # Listed sorted by path, not in the order given; the collection is named after the first.
    expected = s.scan_names(os.path.join(work, "Bank94.syx")) + s.scan_names(os.path.join(work, "Folder")) \
        + s.scan_names(os.path.join(work, "weird.syx"))
    automatic_name = "Bank94"

    s.start()
    s.begin("drop the two dumps and the folder onto the window together")
    s.drop_files([os.path.join(work, name) for name in GIVEN])
    s.wait_for_listed_patches()
    s.shot("dropped")
    dropped_list, dropped_status = listed(s)
    dropped_width = status_ink_width(s)
    s.check_collection(s.convert_into("dropped.qvelCol"), automatic_name, expected)
    s.close_window()

    s.start(GIVEN, cwd=work)
    s.begin("the window opened with the same patches listed")
    s.wait_for_listed_patches()
    s.shot("given")
    given_list, given_status = listed(s)
    if given_list != dropped_list:
        raise Failure("the list of the dumps given on the command line looks other than that of their drop")
    if given_status != dropped_status:
        raise Failure("the status line after the command line looks other than after the drop")
    s.check_collection(s.convert_into("given.qvelCol"), automatic_name, expected)
    s.close_window()

    with open(os.path.join(work, "notes.txt"), "w") as f:
        f.write("not a dump\n")
    s.start(GIVEN + ["notes.txt", "missing.syx"], cwd=work)
    s.begin("arguments that are no dumps: the same list, and they are named in the status line")
    s.wait_for_listed_patches()
    s.shot("given-with-others")
    others_list, _ = listed(s)
    if others_list != dropped_list:
        raise Failure("arguments that are no dumps changed the list")
    width = status_ink_width(s)
    if width <= dropped_width + 40:
        raise Failure(f"the status line is {width} pixels wide, {dropped_width} without the two other "
                      "arguments: they are not named")
    s.close_window()
    s.check_looks()


SCENARIOS = {"command-line": command_line}

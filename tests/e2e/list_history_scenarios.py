"""End-to-end scenarios about the patch list's edit history and telling its rows apart.

undo:   drops the factory bank, removes its second row, renames the first and empties the list
        through the row menu; after each edit presses Ctrl+Z, Ctrl+Shift+Z, Ctrl+Z and Ctrl+Y and
        sees the list go back and forth. The collection written then holds the list as the last
        key left it; a Ctrl+Z pressed after the write changes nothing (the next collection is the
        same).
copies: drops an empty folder, then a folder holding only folders: the status line of the
        second is longer (it says how many subfolders were not read). Then drops two folders
        holding the same dump: the two rows read alike, and their tooltips differ, as the
        folders' paths do.

The texts are not read from the screen: a row's name is compared by the pixels of its ink, the
status line by the width of its ink, the list's patches through collections.
"""

import os
import shutil
from collections import Counter

from converter_window import LIST_TOP, ROW_HEIGHT, Failure
from report_scenarios import status_ink_width

DUMP = "rubidium_FACTORY1_XP.syx"  # 100 single patches
NEW_NAME = "Renamed Lead"
ROWS = 7  # the rows the list shows


def row_ink(s, row):
    """How much of each pixel a visible row's name covers, read against the row's ground (the
    list's, or a selected row's lighter one): a name looks the same on either."""
    image = s.grab_design((32, LIST_TOP + row * ROW_HEIGHT + 2, 170, 16))
    grey = [sum(image.pixel(x, y)) / 3 for y in range(image.height) for x in range(image.width)]
    ground = Counter(round(v) for v in grey).most_common(1)[0][0]
    return tuple(max(0.0, (v - ground) / max(1, 255 - ground)) for v in grey)


def same_ink(a, b):
    """Two names drawn alike: their coverage differs by a tenth of it at most."""
    total = max(sum(a), sum(b))
    return len(a) == len(b) and total > 0 and sum(abs(p - q) for p, q in zip(a, b)) <= total / 10


def press(s, key):
    s.display.focus(s.window)
    s.display.key(key)


def wait_for_name(s, row, ink, what):
    s.wait_until(f"row {row + 1} showing {what}", lambda: same_ink(row_ink(s, row), ink))


def list_empty(s):
    return s.rows_with_marker() == 0 and s.convert_button_disabled()


def list_full(s):
    return s.rows_with_marker() == ROWS and s.convert_button_enabled()


def undo(s, dumps):
    expected = s.scan_names(os.path.join(dumps, DUMP))
    s.start()

    s.begin("drop the factory bank")
    s.drop_files([os.path.join(dumps, DUMP)])
    s.wait_for_listed_patches()
    names = [row_ink(s, row) for row in range(3)]
    if same_ink(names[1], names[2]):
        raise Failure("the second and third rows look alike; the scenario needs them to differ")

    s.begin("remove the second row, then undo and redo it with the keys")
    s.choose_from_row_menu(1, "Remove")
    wait_for_name(s, 1, names[2], "the third patch")
    for key, ink, what in (("ctrl+z", names[1], "the removed patch again"),
                           ("ctrl+shift+z", names[2], "the third patch"),
                           ("ctrl+z", names[1], "the removed patch again"),
                           ("ctrl+y", names[2], "the third patch")):
        press(s, key)
        wait_for_name(s, 1, ink, f"{what} after {key}")
    s.shot("removed-again")

    s.begin(f"rename the first row to '{NEW_NAME}', then undo and redo it")
    s.rename_row(0, NEW_NAME)
    s.wait_until("the first row to show the new name", lambda: not same_ink(row_ink(s, 0), names[0]))
    renamed = row_ink(s, 0)
    for key, ink, what in (("ctrl+z", names[0], "its old name"), ("ctrl+shift+z", renamed, "the new name"),
                           ("ctrl+z", names[0], "its old name"), ("ctrl+y", renamed, "the new name")):
        press(s, key)
        wait_for_name(s, 0, ink, f"{what} after {key}")

    s.begin("empty the list with Remove All, then undo and redo it")
    s.choose_from_row_menu(0, "Remove All")
    s.wait_until("the empty list", lambda: list_empty(s))
    for key, full in (("ctrl+z", True), ("ctrl+shift+z", False), ("ctrl+z", True), ("ctrl+y", False),
                      ("ctrl+z", True)):
        press(s, key)
        s.wait_until(f"the list {'back' if full else 'empty'} after {key}",
                     (lambda: list_full(s)) if full else (lambda: list_empty(s)))
    s.rest_pointer()
    wait_for_name(s, 0, renamed, "the new name")
    wait_for_name(s, 1, names[2], "the third patch")
    s.shot("list-back")

    s.begin("convert: the collection holds the list as the keys left it")
    written = s.convert_into("undone.qvelCol")
    s.check_collection(written, DUMP[:-4], [NEW_NAME] + expected[2:])

    s.begin("Ctrl+Z after the write changes nothing: the next collection is the same")
    # The key is handled before the click on Convert that follows it.
    press(s, "ctrl+z")
    again = s.convert_into("after.qvelCol")
    s.check_collection(again, DUMP[:-4], [NEW_NAME] + expected[2:])

    s.begin("close the window")
    s.close_window()
    s.check_looks()


def tooltip_area(s, row, without):
    """How many pixels of the list and below it change when the pointer rests on a row: the
    tooltip's size."""
    area = (20, LIST_TOP, 402, 5 * ROW_HEIGHT)

    def changed():
        now = s.grab_design(area).data
        return sum(1 for i in range(0, min(len(now), len(without)), 3) if now[i:i + 3] != without[i:i + 3])

    s.display.run("xdotool", "mousemove", "--sync",
                  *(str(int(v)) for v in s.to_screen((60, LIST_TOP + row * ROW_HEIGHT + ROW_HEIGHT // 2))))
    s.wait_until(f"a tooltip beside row {row + 1}", lambda: changed() > 200)
    # Grown to its size once it stops changing.
    sizes = [changed()]
    s.wait_until("the tooltip drawn", lambda: sizes.append(changed()) or sizes[-1] == sizes[-2])
    s.shot(f"tooltip-row-{row + 1}")
    s.rest_pointer()
    s.wait_until("the tooltip gone", lambda: changed() < 20)
    return sizes[-1]


def copies(s, dumps):
    # The same dump in a folder of a long name, listed first, and in one of a short name: the
    # first tooltip has lines more.
    short = os.path.join(s.work, "z")
    long_name = os.path.join(s.work, "a folder whose name is long enough to take more lines of the "
                             "tooltip than the other one takes, so that the tooltip grows by the "
                             "folder's name and nothing else")
    for folder in (short, long_name):
        os.makedirs(folder)
        shutil.copy(os.path.join(dumps, "rubidium_single_09_weirdlfo.syx"), folder)
    empty = os.path.join(s.work, "empty")
    os.makedirs(empty)
    s.start()

    s.begin("drop an empty folder, then the folder that holds the two: a longer status line")
    s.drop_files([empty])
    s.wait_until("a status line", lambda: status_ink_width(s) > 0)
    nothing = status_ink_width(s)
    s.drop_files([s.work])
    s.wait_until("a longer status line", lambda: status_ink_width(s) > nothing * 3 // 2)
    s.shot("subfolders-not-read")
    if s.rows_with_marker() != 0:
        raise Failure("a folder of folders added patches")

    s.begin("drop both folders: two rows of one name")
    s.drop_files([short, long_name])
    s.rest_pointer()
    s.wait_until("two listed patches", lambda: s.rows_with_marker() == 2)
    if not same_ink(row_ink(s, 0), row_ink(s, 1)):
        raise Failure("the two copies are listed under different names")

    s.begin("rest the pointer on each row: the tooltips name the two folders")
    without = s.grab_design((20, LIST_TOP, 402, 5 * ROW_HEIGHT)).data
    first, second = tooltip_area(s, 0, without), tooltip_area(s, 1, without)
    s.log(f"  tooltip sizes: {first} and {second} changed pixels")
    if first < 2 * second:
        raise Failure(f"the tooltip of the copy in the long-named folder ({first} changed pixels) "
                      f"is not twice the other's ({second}): it does not name the folder")

    s.begin("close the window")
    s.close_window()
    s.check_looks()


SCENARIOS = {"undo": undo, "copies": copies}

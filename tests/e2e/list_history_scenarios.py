"""End-to-end scenarios about the patch list's edit history and telling its rows apart.

undo:   drops the factory bank, removes its second row, renames the first and empties the list
        through the row menu; after each edit presses Ctrl+Z, Ctrl+Shift+Z, Ctrl+Z and Ctrl+Y and
        sees the list go back and forth. The collection written then holds the list as the last
        key left it; a Ctrl+Z pressed after the write changes nothing (the next collection is the
        same).
copies: drops a folder holding only folders: the status line says how many subfolders were
        not read (it is longer than the one an empty folder gives, dropped last). Drops two
        folders holding the same dump: the two rows read alike, and their tooltips differ, as
        the folders' paths do.

The texts are not read from the screen: a row's name is compared by the pixels of its ink, the
status line by the width of its ink, the list's patches through collections.
"""

import os
import shutil
import time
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


TIP_AREA = (20, LIST_TOP, 402, 5 * ROW_HEIGHT)  # the first rows, where their tooltips show


def tooltip_height(s, row, without, patience=20):
    """The height, in screen pixels, of the tooltip shown while the pointer rests on a visible
    row: the band of pixel rows below the pointer that differ from `without` (the area without a
    tooltip) across a third of their width at least, once it holds still. A row's text drawn
    again where a tooltip was differs from `without` in a few edge pixels at most; a tooltip
    still shown for a row above starts above the pointer, and is not taken for this one."""
    pointer = (60, LIST_TOP + row * ROW_HEIGHT + ROW_HEIGHT // 2)
    band = []

    def settled():
        image = s.grab_design(TIP_AREA)
        below = (pointer[1] - TIP_AREA[1]) * image.height // TIP_AREA[3]
        now = image.data
        changed = Counter(i // 3 // image.width for i in range(0, min(len(now), len(without)), 3)
                          if now[i:i + 3] != without[i:i + 3])
        rows = [y for y, count in changed.items() if count >= image.width // 3]
        band.append((min(rows), max(rows)) if rows and min(rows) > below else None)
        return len(band) > 1 and band[-1] is not None and band[-1] == band[-2]

    # As a person moves the pointer off and onto the row again when no tooltip comes: a busy
    # program can miss a move. Each rest is given `patience` seconds; three at most.
    for _ in range(3):
        s.rest_pointer()
        s.display.run("xdotool", "mousemove", "--sync", *(str(int(v)) for v in s.to_screen(pointer)))
        band.clear()
        deadline = time.monotonic() + patience
        while time.monotonic() < deadline:
            if settled():
                s.shot(f"tooltip-row-{row + 1}")
                return band[-1][1] - band[-1][0] + 1
            time.sleep(0.05)
    raise Failure(f"the tooltip of row {row + 1}: not seen below the pointer in three rests on it")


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

    s.begin("drop the folder that holds the two: the status line says what it did not read")
    s.drop_files([s.work])
    s.wait_until("a status line", lambda: status_ink_width(s) > 0)
    s.shot("subfolders-not-read")
    not_read = status_ink_width(s)
    if s.rows_with_marker() != 0:
        raise Failure("a folder of folders added patches")

    s.begin("drop both folders: two rows of one name")
    s.drop_files([short, long_name])
    s.rest_pointer()
    s.wait_until("two listed patches", lambda: s.rows_with_marker() == 2)
    if not same_ink(row_ink(s, 0), row_ink(s, 1)):
        raise Failure("the two copies are listed under different names")

    s.begin("rest the pointer on each row: the tooltips name the two folders")
    without = s.grab_design(TIP_AREA).data
    first, second = tooltip_height(s, 0, without), tooltip_height(s, 1, without)
    s.log(f"  tooltip heights: {first} and {second} pixels")
    if first < 2 * second:
        raise Failure(f"the tooltip of the copy in the long-named folder ({first} pixels high) is "
                      f"not twice as high as the other's ({second}): it does not name the folder")

    s.begin("drop an empty folder: the status line says only that nothing was found, shorter")
    s.rest_pointer()
    s.drop_files([empty])
    s.wait_until("a shorter status line", lambda: 0 < status_ink_width(s) < not_read * 2 // 3)

    s.begin("close the window")
    s.close_window()
    s.check_looks()


SCENARIOS = {"undo": undo, "copies": copies}

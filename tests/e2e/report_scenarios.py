"""End-to-end scenarios about what the window reports beside the bare results.

left-out: drops a dump whose middle single has device byte 03, sees a row's tooltip appear
          beside a pointer resting on it and go when it leaves, converts it and finds that row
          marked in the accent colour and the status line longer by its "; 1 left out" than the
          same write without it (after removing the row, whose mark goes with the change).
          Then renames a patch with Return in the clicked text box, and leaves a rename with
          Escape, and finds both in the next collection. Last drops real dumps with a dump
          whose only single has device byte 03 between them: only that dump's row is marked,
          the collection holds the rest, and the status line has its count as before.
progress: drops a large archive (the real dumps copied into ten folders, each copy's singles
          renamed by one letter: distinct dumps, so every one is converted), converts it and
          watches the status line while the collection is written. A conversion seen running
          for longer than a second must show a progress text ("Converting... 1,234 of 4,990
          patch(es)", wider than the plain "Converting..."); a screenshot of it is kept and the
          refreshes must come a few times a second at most.

The texts are not read from the screen: the status line is compared by the width of its ink.
"""

import os
import shutil
import time
import zlib

from converter_window import (
    ACCENT, ALERT_TEXT_BOX, BAND, LIST_TOP, ROW_HEIGHT, STATUS_LINE, VISIBLE_ROWS, Failure)
from desktop import near

ARCHIVE_SETS = 10  # distinct dumps: some 5,000 patches, seconds of work even on many cores
PROGRESS_REFRESH_S = 0.25  # the window refreshes its progress at most this often
PROGRESS_EXPECTED_AFTER_S = 1.0  # a conversion longer than this must have shown its progress
SINGLE_SIZE, LAST_NAME_VALUE, HEADER_SIZE = 399, 195, 6


def single_patch(program, name, device=0x02):
    """A 399-byte single patch message: F0 10 device 01 00 program, 196 values of two bytes
    (the name's codes at 188), F7."""
    values = [0] * 196
    for i, code in enumerate(name.encode("ascii")[:8]):
        values[188 + i] = code
    message = bytearray([0xF0, 0x10, device, 0x01, 0x00, program])
    for value in values:
        message += bytes([value & 0x7F, value >> 7])
    message.append(0xF7)
    return bytes(message)


def warm_pixels(s, rect):
    """The pixels of a design rectangle in the accent's warm hue (text blends it into the
    ground; white and grey have none)."""
    return sum(1 for r, g, b in s.grab_design(rect).pixels() if r - b >= 60 and g > b)


def second_line(row):
    return (32, LIST_TOP + row * ROW_HEIGHT + 18, 300, 16)


def status_ink_width(s):
    """How wide the status line's text is, in screen pixels (it is centred)."""
    image = s.grab_design(STATUS_LINE)
    columns = [x for x in range(image.width)
               if any(not near(image.pixel(x, y), BAND, 40) for y in range(image.height))]
    return columns[-1] - columns[0] + 1 if columns else 0


def collection_head(path):
    """The collection name and the number of patches of a written collection, read from the head
    of its value tree; the whole zlib stream is inflated (in pieces) to check that it is complete."""
    inflater, head = zlib.decompressobj(), b""
    with open(path, "rb") as f:
        if f.read(2) != b"\x78\x9c":
            raise Failure(f"{os.path.basename(path)} does not start with a zlib header")
        f.seek(0)
        while chunk := f.read(1 << 20):
            data = inflater.decompress(chunk)
            if len(head) < 1 << 16:
                head += data[:(1 << 16) - len(head)]
    if not inflater.eof:
        raise Failure(f"{os.path.basename(path)} ends before its zlib stream does")

    # JUCE's binary value tree: type (UTF-8, NUL), property count, properties (name, NUL, then a
    # value: its byte count as a compressed int and the bytes), child count. A compressed int is
    # a byte n followed by n little-endian bytes.
    pos = head.index(b"\0") + 1
    if head[:pos - 1] != b"VELKOR_COLLECTION":
        raise Failure(f"the root of {os.path.basename(path)} is {head[:pos - 1]!r}")

    def compressed_int():
        nonlocal pos
        n = head[pos]
        value = int.from_bytes(head[pos + 1:pos + 1 + (n & 0x7F)], "little")
        pos += 1 + (n & 0x7F)
        return -value if n & 0x80 else value

    name = None
    for _ in range(compressed_int()):
        end = head.index(b"\0", pos)
        key, pos = head[pos:end], end + 1
        length = compressed_int()
        if key == b"name":
            name = head[pos + 1:pos + length].rstrip(b"\0").decode()
        pos += length
    return name, compressed_int()


def wait_for_rows(s, count):
    s.rest_pointer()
    s.wait_until(f"{count} listed patches", lambda: s.rows_with_marker() == count)
    s.wait_until("Convert enabled by the added patches", s.convert_button_enabled)


def rename_with_key(s, row, text, key):
    """Renames a row through its menu, typing into the clicked text box and ending with `key`."""
    s.choose_from_row_menu(row, "Rename")
    s.wait_until("the rename alert", s.alert_shown)
    s.display.focus(s.window)
    s.click_design(ALERT_TEXT_BOX)
    s.display.key("ctrl+a")
    s.display.type(text)
    s.display.key(key)
    s.wait_until(f"the rename alert to close on {key}", lambda: not s.alert_shown())


def expect_marked(s, rows, marked_row):
    """Of the first `rows` visible rows, only `marked_row` shows the accent on its second line."""
    warm = [warm_pixels(s, second_line(row)) for row in range(rows)]
    if warm[marked_row] < 10 or any(w for row, w in enumerate(warm) if row != marked_row):
        raise Failure(f"accent pixels on the rows' second lines: {warm}; only row {marked_row + 1}'s "
                      "expected")


def count_shown(s, marked_row, name, collection, expected):
    """Removes the marked row (its mark goes with the change) and converts again into `name` in
    the folder again/: the status line of the write before, with its left-out count, must be
    wider than that of the same write without it."""
    with_count = status_ink_width(s)
    name_before = s.row_name(marked_row)
    s.choose_from_row_menu(marked_row, "Remove", on_marker=True)
    s.wait_until("the row removed", lambda: s.row_name(marked_row) != name_before)
    rows = min(len(expected), VISIBLE_ROWS)
    wait_for_rows(s, rows)
    if any(warm_pixels(s, second_line(row)) for row in range(rows)):
        raise Failure("a row is still marked after the list changed")
    os.makedirs(os.path.join(s.out, "again"), exist_ok=True)
    again = s.convert_into(os.path.join("again", name))
    s.check_collection(again, collection, expected)
    without = status_ink_width(s)
    s.log(f"  status line {with_count} px wide with the left-out count, {without} px without")
    if with_count - without < 25:
        raise Failure(f"the status line after leaving an entry out is {with_count} px wide, "
                      f"after the same write without it {without} px: no count shown")


def left_out(s, dumps):
    folder = os.path.join(s.work, "odd")
    os.makedirs(folder)
    odd = os.path.join(folder, "Odd.syx")
    with open(odd, "wb") as f:
        f.write(single_patch(0, "FIRST") + single_patch(1, "ODD", device=0x03)
                + single_patch(2, "THIRD"))
    s.start()

    s.begin("drop a dump whose second single has device byte 03, and convert it")
    s.drop_files([odd])
    wait_for_rows(s, 3)
    if any(warm_pixels(s, second_line(row)) for row in range(3)):
        raise Failure("a row is marked before anything was converted")

    s.begin("rest the pointer on a row: its tooltip (file and program) shows beside it, then goes")
    tip_area = (60, LIST_TOP + ROW_HEIGHT // 2 + 8, 300, 3 * ROW_HEIGHT)
    without_tip = s.grab_design(tip_area).data

    def changed_pixels():
        now = s.grab_design(tip_area).data
        return sum(1 for i in range(0, min(len(now), len(without_tip)), 3)
                   if now[i:i + 3] != without_tip[i:i + 3])

    s.display.run("xdotool", "mousemove", "--sync", *(str(int(v)) for v in
                                                    s.to_screen((60, LIST_TOP + ROW_HEIGHT // 2))))
    s.wait_until("a tooltip beside the pointer", lambda: changed_pixels() > 200)
    s.shot("row-tooltip")
    s.rest_pointer()
    s.wait_until("the tooltip gone", lambda: changed_pixels() < 20)
    first = s.convert_into("Odd.qvelCol")
    s.check_collection(first, "Odd", ["FIRST", "THIRD"])

    s.begin("the left-out row is marked in the accent colour, the others are not")
    expect_marked(s, 3, 1)
    s.shot("left-out-marked")

    s.begin("remove the left-out row: the mark goes; convert again without it")
    count_shown(s, 1, "Odd.qvelCol", "Odd", ["FIRST", "THIRD"])

    s.begin("rename the first patch with Return in the clicked text box")
    name_before = s.row_name(0)
    rename_with_key(s, 0, "Returned", "Return")
    s.wait_until("the first row to show the new name", lambda: s.row_name(0) != name_before)
    s.shot("renamed-with-return")

    s.begin("leave a rename of the second patch with Escape in the text box")
    # Selected first, as the right click that opens the menu selects it: the row's pixels then
    # change only if its name does.
    s.click_design((100, LIST_TOP + ROW_HEIGHT + ROW_HEIGHT // 2))
    s.rest_pointer()
    time.sleep(0.3)
    name_before = s.row_name(1)
    rename_with_key(s, 1, "Escaped", "Escape")
    time.sleep(0.3)  # room for a wrong rename to show
    if s.row_name(1) != name_before:
        raise Failure("Escape in the rename box renamed the patch")

    s.begin("convert: the collection holds the name given with Return")
    renamed = s.convert_into("renamed.qvelCol")
    s.check_collection(renamed, "Odd", ["Returned", "THIRD"])

    s.begin("drop good dumps and one whose only single has device byte 03 beside them, and convert")
    # Named so that the folder lists the refused dump between the good ones.
    beside = os.path.join(s.work, "beside")
    os.makedirs(beside)
    good_single = os.path.join(beside, "1-single.syx")
    bank = os.path.join(beside, "3-bank.syx")
    shutil.copyfile(os.path.join(dumps, "rubidium_single_09_weirdlfo.syx"), good_single)
    shutil.copyfile(os.path.join(dumps, "rubidium_FACTORY1_XP.syx"), bank)
    with open(good_single, "rb") as f:
        refused = bytearray(f.read())
    if refused[:3] != b"\xF0\x10\x02":
        raise Failure("rubidium_single_09_weirdlfo.syx does not start with an Xpander patch message")
    refused[2] = 0x03
    with open(os.path.join(beside, "2-refused.syx"), "wb") as f:
        f.write(refused)
    good = ["Returned", "THIRD"] + s.scan_names(good_single) + s.scan_names(bank)
    refused_row = 2 + len(s.scan_names(good_single))
    s.drop_files([beside])
    s.wait_for_listed_patches()
    beside_path = s.convert_into("Beside.qvelCol")
    s.check_collection(beside_path, "Odd", good)

    s.begin("the refused dump's row is marked in the accent colour, the rows around it are not")
    expect_marked(s, VISIBLE_ROWS, refused_row)
    s.shot("refused-dump-marked")

    s.begin("remove the refused dump's row: the mark goes; convert again without it")
    count_shown(s, refused_row, "Beside.qvelCol", "Odd", good)

    s.begin("close the window")
    s.close_window()


def renamed_dump(data, code):
    """The dump with the last name character of every single patch message set to `code`."""
    data = bytearray(data)
    start = 0
    while True:
        start = data.find(0xF0, start)
        if start < 0:
            return bytes(data)
        end = data.find(0xF7, start + 1)
        if end < 0:
            return bytes(data)
        if end - start + 1 == SINGLE_SIZE and data[start + 4] == 0x00:
            data[start + HEADER_SIZE + 2 * LAST_NAME_VALUE] = code
            data[start + HEADER_SIZE + 2 * LAST_NAME_VALUE + 1] = 0
        start = end + 1


def progress(s, dumps):
    archive = os.path.join(s.work, "archive")
    sets = []
    for number in range(1, ARCHIVE_SETS + 1):
        folder = os.path.join(archive, f"set{number:02d}")
        os.makedirs(folder)
        for name in sorted(os.listdir(dumps)):
            if name.lower().endswith(".syx"):
                with open(os.path.join(dumps, name), "rb") as original:
                    data = original.read()
                with open(os.path.join(folder, name), "wb") as copy:
                    copy.write(data if number == 1 else renamed_dump(data, ord("A") + number))
        sets.append(folder)
    expected = [name for folder in sets for name in s.scan_names(folder)]
    first_file = sorted(f for f in os.listdir(sets[0]) if f.lower().endswith(".syx"))[0]
    s.start()

    s.begin(f"drop the archive: {ARCHIVE_SETS} folders, {len(expected)} patches")
    s.drop_files(sets)
    s.wait_for_listed_patches()

    s.begin("convert and watch the status line while the collection is written")
    path = s.start_conversion("archive.qvelCol")
    started = time.monotonic()
    changes = []      # (time, status pixels, ink width) each time the status line changed
    # The looks that saw the conversion running, first and last: it lasted at least from the
    # end of the one to the start of the other, however long the looks themselves take.
    first_seen_end = last_seen_start = None
    while True:
        # The button is looked at before and after the status line, so that a result shown
        # between the looks is never taken for progress.
        look_start = time.monotonic()
        converting = s.convert_button_disabled()
        status, width = s.status_line(), status_ink_width(s)
        converting = converting and s.convert_button_disabled()
        if converting:
            if first_seen_end is None:
                first_seen_end = time.monotonic()
            last_seen_start = look_start
            if not changes or changes[-1][1] != status:
                changes.append((time.monotonic(), status, width))
                if len(changes) == 2:
                    s.shot("converting-progress")
        elif os.path.exists(path) and s.convert_button_enabled():
            break
        if time.monotonic() - started > 600:
            raise Failure("the conversion of the archive did not end within 600 s")
        time.sleep(0.05)
    lasted = time.monotonic() - started
    surely_lasted = last_seen_start - first_seen_end if first_seen_end is not None else 0
    s.log(f"  converted in {lasted:.1f} s (seen converting for {surely_lasted:.1f} s at least)")

    # While converting, the status line shows "Converting..." (the narrowest text) or a progress
    # text, far wider, whose counts change as patches are written: a busy machine may never
    # show the plain text, and then every change is a count that moved on.
    plain = min((w for _, _, w in changes), default=0)
    seen = [(t, st) for t, st, w in changes if w > 1.8 * plain]
    if not seen and len(changes) >= 2:
        seen = [(t, st) for t, st, _ in changes]

    if seen:
        span = seen[-1][0] - seen[0][0]
        s.log(f"  {len(seen)} progress text(s) seen over {span:.1f} s; screenshot kept")
        if len(seen) > span / PROGRESS_REFRESH_S + 2:
            raise Failure(f"{len(seen)} progress texts in {span:.1f} s: refreshed more often "
                          f"than every {PROGRESS_REFRESH_S} s")
    elif surely_lasted > PROGRESS_EXPECTED_AFTER_S:
        raise Failure(f"the conversion lasted {surely_lasted:.1f} s at least and showed no progress "
                      f"text ({len(changes)} status text(s) while converting)")
    else:
        s.log(f"  converted in {lasted:.1f} s, too fast for a progress text to be expected")
    s.shot("archive-converted")
    name, count = collection_head(path)
    s.log(f"  {os.path.basename(path)}: '{name}', {count} patches")
    if (name, count) != (os.path.splitext(first_file)[0], len(expected)):
        raise Failure(f"the archive's collection is '{name}' with {count} patches, expected "
                      f"'{os.path.splitext(first_file)[0]}' with {len(expected)}")

    s.begin("close the window")
    s.close_window()


SCENARIOS = {"left-out": left_out, "progress": progress}

"""End-to-end: drops the panel cannot take, each followed by drops it can.

not-a-file: drops a dump, then one by one what names no dump on this machine: a text file, a
            link dragged from a browser (https://...) and a relative file:// link naming a dump
            in the program's working directory. Each drop is finished by the window (or
            refused), leaves the list as it was and changes the status line, which names it.
            Then a dump dragged together with a link: the outline lights, the drop is taken, and
            the collection written afterwards holds the patches of both dumps, in order.

The texts are not read from the screen: the status line and the list are compared by their
pixels, the list's patches through the collection.
"""

import os
import shutil

from command_line_scenarios import listed
from converter_window import DROP_AREA_CENTRE, Failure

FIRST, SECOND = "rubidium_FACTORY1_XP.syx", "rubidium_SANCHEZ.syx"
LINK = "https://example.org/bank.syx"


def drop_not_taken(s, paths=(), uris=()):
    """Drags `paths` and `uris` onto the drop area and drops them without waiting for the outline
    (it must not light); returns whether the window took the drop. A window that refuses it
    says so in its answer to the position, and the drag leaves."""
    with s.drag_files(paths, uris) as drag:
        drag.enter(*s.to_screen((100, 150)))
        drag.move(*s.to_screen(DROP_AREA_CENTRE))
        if s.drop_outline_highlighted():
            raise Failure("the outline lit up for what the panel cannot take")
        if not drag.accepted:
            drag.leave()
            return False
        drag.drop()
        return True


def not_a_file(s, dumps):
    notes = os.path.join(s.work, "notes.txt")
    with open(notes, "w") as f:
        f.write("not a dump\n")
    # A dump where a relative link would lead if it were taken as a path: the working directory.
    shutil.copy(os.path.join(dumps, SECOND), os.path.join(s.home, "x.syx"))
    expected = s.scan_names(os.path.join(dumps, FIRST)) + s.scan_names(os.path.join(dumps, SECOND))

    s.start()
    s.begin("drop a dump")
    s.drop_files([os.path.join(dumps, FIRST)])
    s.wait_for_listed_patches()
    before = listed(s)

    for what, paths, uris in (("a text file", [notes], []), ("a link from a browser", [], [LINK]),
                              ("a relative file link", [], ["file://x.syx"])):
        s.begin(f"drop {what}: the list stays, the status line names it")
        if drop_not_taken(s, paths, uris):
            s.wait_until("the status line changed by the drop", lambda: listed(s)[1] != before[1])
        s.shot("not-taken")
        now = listed(s)
        if now[0] != before[0]:
            raise Failure(f"dropping {what} changed the list")
        before = now

    # The first drag must light the outline: one that does not is what a window left without a
    # drop target by the drop before it does.
    s.begin("drop the second dump together with a link: it is listed")
    s.drop_files([os.path.join(dumps, SECOND)], uris=[LINK], drags=1)
    s.wait_until("the status line changed by the drop", lambda: listed(s)[1] != before[1])
    s.check_collection(s.convert_into("both.qvelCol"), os.path.splitext(FIRST)[0], expected)
    s.close_window()
    s.check_looks()


SCENARIOS = {"not-a-file": not_a_file}

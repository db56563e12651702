"""What a person sees of JUCE's own file chooser and of the window after a dialog: legible
colours in the chooser, and no pixel of a chooser or menu left on the converter window once it
has closed.

Contrast is the WCAG 2.1 ratio of relative luminances: the selected row and the focused box need
at least 3 : 1 against what surrounds them, texts at least 4.5 : 1.

The window's expected pixels are the panel's own: after the dialog has gone, the rectangle it
covered is grabbed; then another program's window is laid over that rectangle and removed again,
which makes the panel paint all of it afresh, and the two pictures must agree (but for the parts
that change on their own). Until the first picture is taken nothing is sent to the program, so
it shows what the program painted of its own accord after the dialog closed. The positions of
the chooser's parts are those of JUCE's dialog at its default size (see converter_window.py).
"""

import ctypes
import os
import time

from xprotocol import XConnection

NON_TEXT_CONTRAST, TEXT_CONTRAST = 3.0, 4.5
COVER_PIXEL = 0xFF00FF   # magenta: no colour of the panel
SETTLE = 0.5             # seconds for the program to paint what it paints on its own
RESTING_POINT = (8, 200)  # design pixels: the panel's background, left of the drop area

# Parts of the converter panel in design pixels (x, y, width, height), for telling which ones
# show foreign pixels; a pixel in none of them is the panel's background.
PANEL_PARTS = (
    ("drop outline", (19, 63, 404, 3)), ("drop outline", (19, 338, 404, 3)),
    ("drop outline", (19, 63, 3, 278)), ("drop outline", (420, 63, 3, 278)),
    ("list", (20, 72, 402, 266)),
    ("bottom band", (0, 432, 442, 88)),
    ("controls", (0, 0, 442, 60)), ("controls", (20, 366, 402, 50)),
)
# Parts that may change on their own between two pictures: the caret blinks inside the name box,
# and the Convert button shows the pointer's hover only once the program has seen the pointer.
UNSTABLE_PARTS = ((22, 390, 398, 24), (147, 447, 148, 36))


def luminance(rgb):
    def linear(c):
        c /= 255.0
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb[:3])
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def most_common(image):
    counts = {}
    for p in image.pixels():
        counts[p] = counts.get(p, 0) + 1
    return max(counts, key=counts.get)


def strongest_contrast(image, ground):
    return max(contrast(p, ground) for p in image.pixels())


def hex_rgb(rgb):
    return "#%02X%02X%02X" % tuple(rgb[:3])


# --- legible chooser ------------------------------------------------------------------------

def check_selected_row(s, rect):
    """The open chooser lists a folder with its first file selected: the selected row stands out
    from the list, and every text (names, sizes, dates) stands out from its row."""
    x, y, w, h = rect
    list_ground = most_common(s.display.grab(x + 40, y + 300, w - 80, 100))  # rows past the end
    fill = most_common(s.display.grab(x + 24, y + 84, w - 48, 20))
    failures = []
    if contrast(fill, list_ground) < NON_TEXT_CONTRAST:
        failures.append(f"the selected row {hex_rgb(fill)} on the list {hex_rgb(list_ground)}: "
                        f"{contrast(fill, list_ground):.2f} : 1")
    # Rows are 22 pixels from y 83; a row's name starts right of its icon, its size and date
    # take the last 30 % of it.
    name_x, details_x = x + 60, x + int(w * 0.7)
    for what, top, ground in (("selected", y + 84, fill), ("unselected", y + 106, list_ground)):
        for texts, left, right in (("name", name_x, details_x),
                                   ("size and date", details_x, x + w - 24)):
            ratio = strongest_contrast(s.display.grab(left, top, right - left, 20), ground)
            if ratio < TEXT_CONTRAST:
                failures.append(f"a {what} file's {texts} on {hex_rgb(ground)}: "
                                f"at most {ratio:.2f} : 1")
    return failures


def check_focused_box(s, rect):
    """The save chooser's file name box has the keyboard focus: its frame stands out from the
    dialog and from the box's own ground (the right end of the box holds no text)."""
    x, y, w, h = rect
    dialog_ground = s.display.grab(x + 6, y + h // 2, 1, 1).pixel(0, 0)
    box_ground = s.display.grab(x + w - 60, y + h - 63, 1, 1).pixel(0, 0)
    edge = s.display.grab(x + w - 60, y + h - 63, 56, 1)  # box, its right frame, the dialog
    failures = []
    for what, ground in (("the dialog", dialog_ground), ("the box", box_ground)):
        ratio = strongest_contrast(edge, ground)
        if ratio < NON_TEXT_CONTRAST:
            failures.append(f"the focused file name box's frame on {what} ({hex_rgb(ground)}): "
                            f"at most {ratio:.2f} : 1")
    return failures


# --- the window after a dialog ----------------------------------------------------------------

class CoverWindow:
    """Another program's plain window over a screen rectangle, there until close()."""

    def __init__(self, display_name, rect):
        self.x = XConnection(display_name)
        lib = self.x.lib
        lib.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        root = lib.XDefaultRootWindow(self.x.display)
        x, y, w, h = rect
        self.window = lib.XCreateSimpleWindow(self.x.display, root, x, y, w, h, 0, 0, COVER_PIXEL)
        lib.XMapRaised(self.x.display, self.window)
        lib.XSync(self.x.display, 0)

    def close(self):
        self.x.destroy_window(self.window)
        self.x.__exit__()


def covered_part(s, rect):
    """The part of a screen rectangle that lies on the converter window, in screen pixels."""
    wx, wy, ww, wh = s.display.geometry(s.window)
    x, y, w, h = rect
    left, top = max(x, wx), max(y, wy)
    right, bottom = min(x + w, wx + ww), min(y + h, wy + wh)
    return (left, top, right - left, bottom - top) if right > left and bottom > top else None


def panel_part(point):
    for name, (x, y, w, h) in PANEL_PARTS:
        if x <= point[0] < x + w and y <= point[1] < y + h:
            return name
    return "background"


def check_repainted(s, dialog_rect, what):
    """After the chooser or menu at dialog_rect (screen pixels) has closed, the window shows the
    panel's own pixels in all of the rectangle it covered. Returns the failures found."""
    area = covered_part(s, dialog_rect)
    if area is None:
        return []
    time.sleep(SETTLE)
    after = s.display.grab(*area)
    s.display.screenshot(os.path.join(s.artefacts, "after-" + "-".join(what.split()) + ".png"))

    # Another program's window over the area, then gone: the panel paints it all again. JUCE's
    # event loop may leave the exposure unread until the program's next event; the pointer then
    # comes to rest on the panel's margin, which is that event and hovers over no control.
    cover = CoverWindow(s.display.name, area)
    time.sleep(0.1)
    cover.close()
    rest_x, rest_y = s.to_screen(RESTING_POINT)
    s.display.run("xdotool", "mousemove", "--sync", str(int(rest_x)), str(int(rest_y)))
    magenta = ((COVER_PIXEL >> 16) & 0xFF, (COVER_PIXEL >> 8) & 0xFF, COVER_PIXEL & 0xFF)
    pictures = [None]

    def repainted():
        now = s.display.grab(*area)
        still = now.data == pictures[-1] and magenta not in set(now.pixels())
        pictures.append(now.data)
        return still
    s.wait_until("the panel repainting the area another window uncovered", repainted)
    expected = s.display.grab(*area)

    wx, wy, ww, wh = s.display.geometry(s.window)
    sx, sy = ww / 442, wh / 520
    unstable = [(ux * sx, uy * sy, uw * sx, uh * sy) for ux, uy, uw, uh in UNSTABLE_PARTS]
    wrong = {}
    for j in range(area[3]):
        for i in range(area[2]):
            a, b = after.pixel(i, j), expected.pixel(i, j)
            if max(abs(p - q) for p, q in zip(a, b)) <= 8:
                continue
            px, py = area[0] + i - wx, area[1] + j - wy
            if any(ux <= px < ux + uw and uy <= py < uy + uh for ux, uy, uw, uh in unstable):
                continue
            part = panel_part((px / sx, py / sy))
            wrong[part] = wrong.get(part, 0) + 1
    if not wrong:
        return []
    parts = ", ".join(f"{part} {count} px" for part, count in sorted(wrong.items()))
    return [f"after {what}, the area the dialog covered {area} still shows other pixels "
            f"than the panel's own: {parts}"]

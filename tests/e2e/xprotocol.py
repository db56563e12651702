"""The X protocol where no tool speaks it: a little Xlib through ctypes.

XConnection interns atoms and sends client messages (the window manager's WM_DELETE_WINDOW);
FileDrag is the source side of a file drag-and-drop (XDND), as a file manager speaks it.
"""

import ctypes
import time
import urllib.parse


class XProtocolError(Exception):
    """The X server or the other side of a protocol did not answer as expected."""


class XConnection:
    """Just enough Xlib, through ctypes, to intern atoms and send one client message."""

    ClientMessage = 33

    class _ClientMessageEvent(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                    ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                    ("data", ctypes.c_long * 5)]

    class _Event(ctypes.Union):
        pass

    SelectionRequest = 30
    SelectionNotify = 31

    class _SelectionRequestEvent(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("owner", ctypes.c_ulong),
                    ("requestor", ctypes.c_ulong), ("selection", ctypes.c_ulong),
                    ("target", ctypes.c_ulong), ("property", ctypes.c_ulong), ("time", ctypes.c_ulong)]

    class _SelectionEvent(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("requestor", ctypes.c_ulong),
                    ("selection", ctypes.c_ulong), ("target", ctypes.c_ulong),
                    ("property", ctypes.c_ulong), ("time", ctypes.c_ulong)]

    _Event._fields_ = [("type", ctypes.c_int), ("xclient", _ClientMessageEvent),
                       ("xselectionrequest", _SelectionRequestEvent),
                       ("xselection", _SelectionEvent), ("pad", ctypes.c_long * 24)]

    def __init__(self, display_name):
        self.lib = ctypes.CDLL("libX11.so.6")
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XInternAtom.restype = ctypes.c_ulong
        self.lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                        ctypes.POINTER(self._Event)]
        self.lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.lib.XFlush.argtypes = [ctypes.c_void_p]
        self.lib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.lib.XCreateSimpleWindow.restype = ctypes.c_ulong
        self.lib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                                 ctypes.c_uint, ctypes.c_uint, ctypes.c_uint,
                                                 ctypes.c_ulong, ctypes.c_ulong]
        self.lib.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.lib.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
        self.lib.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                             ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
        self.lib.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
            ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        self.lib.XFree.argtypes = [ctypes.c_void_p]
        self.lib.XPending.argtypes = [ctypes.c_void_p]
        self.lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(self._Event)]
        self.display = self.lib.XOpenDisplay(display_name.encode())
        if not self.display:
            raise XProtocolError("cannot open display " + display_name)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.lib.XSync(self.display, 0)
        self.lib.XCloseDisplay(self.display)

    def atom(self, name):
        return self.lib.XInternAtom(self.display, name, 0)

    def flush(self):
        self.lib.XFlush(self.display)

    def create_window(self):
        root = self.lib.XDefaultRootWindow(self.display)
        return self.lib.XCreateSimpleWindow(self.display, root, 0, 0, 1, 1, 0, 0, 0)

    def destroy_window(self, window):
        self.lib.XDestroyWindow(self.display, window)

    def set_selection_owner(self, selection, window):
        self.lib.XSetSelectionOwner(self.display, selection, window, 0)

    def change_property(self, window, prop, prop_type, data):
        self.lib.XChangeProperty(self.display, window, prop, prop_type, 8, 0, data, len(data))

    def get_atom_property(self, window, prop):
        """The first value of an ATOM property of a window, or None."""
        actual_type, actual_format = ctypes.c_ulong(), ctypes.c_int()
        count, remaining, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        status = self.lib.XGetWindowProperty(self.display, window, prop, 0, 1, 0, 4,  # XA_ATOM
                                             ctypes.byref(actual_type), ctypes.byref(actual_format),
                                             ctypes.byref(count), ctypes.byref(remaining),
                                             ctypes.byref(data))
        if status != 0 or not data.value:
            return None
        try:
            if actual_format.value != 32 or count.value < 1:
                return None
            return ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0]
        finally:
            self.lib.XFree(data)

    def next_event(self):
        """The next event for this connection's windows, or None when there is none yet."""
        if self.lib.XPending(self.display) == 0:
            return None
        event = self._Event()
        self.lib.XNextEvent(self.display, ctypes.byref(event))
        return event

    def send_client_message(self, window, message_type, data):
        event = self._Event()
        event.xclient.type = self.ClientMessage
        event.xclient.window = window
        event.xclient.message_type = message_type
        event.xclient.format = 32
        for i, value in enumerate(data[:5]):
            event.xclient.data[i] = value
        self.lib.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        self.flush()

    def send_selection_notify(self, request, prop):
        event = self._Event()
        event.xselection.type = self.SelectionNotify
        event.xselection.requestor = request.requestor
        event.xselection.selection = request.selection
        event.xselection.target = request.target
        event.xselection.property = prop
        event.xselection.time = request.time
        self.lib.XSendEvent(self.display, request.requestor, 0, 0, ctypes.byref(event))
        self.flush()

    def send_delete_window(self, window):
        event = self._Event()
        event.xclient.type = self.ClientMessage
        event.xclient.window = window
        event.xclient.message_type = self.atom(b"WM_PROTOCOLS")
        event.xclient.format = 32
        event.xclient.data[0] = self.atom(b"WM_DELETE_WINDOW")
        event.xclient.data[1] = 0  # CurrentTime
        if self.lib.XSendEvent(self.display, window, 0, 0, ctypes.byref(event)) == 0:
            raise XProtocolError("XSendEvent failed")


class FileDrag:
    """Drags files onto a window the way a file manager does: the XDND protocol.

    The source is a window of its own X connection that owns the XdndSelection and hands out
    the files as a text/uri-list when the target asks for them (`uris`: the list's lines as they
    are, for what a browser drags). Use as a context manager: enter(), move() as often as
    wanted, then drop() or leave().
    """

    def __init__(self, display_name, target, paths, uris=()):
        self.x = XConnection(display_name)
        self.target = target
        lines = ["file://" + urllib.parse.quote(p) for p in paths] + list(uris)
        self.uri_list = "".join(line + "\r\n" for line in lines).encode()
        self.source = self.x.create_window()
        self.selection = self.x.atom(b"XdndSelection")
        self.x.set_selection_owner(self.selection, self.source)
        self.uri_type = self.x.atom(b"text/uri-list")
        self.data_sent = False    # the target has asked for the files and got them
        self.status_seen = False  # the target has answered the last position
        self.accepted = False     # ... and would take a drop there
        self.finished = False     # the target has taken the drop

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.x.destroy_window(self.source)
        self.x.__exit__()

    def _send(self, message, *data):
        self.x.send_client_message(self.target, self.x.atom(message), [self.source, *data])

    def _pump(self, until, timeout=60):
        """Answers the target's requests for the files until `until()` holds."""
        deadline = time.monotonic() + timeout
        while not until():
            if time.monotonic() > deadline:
                raise XProtocolError("the drop target did not answer in time")
            event = self.x.next_event()
            if event is None:
                time.sleep(0.01)
                continue
            if event.type == XConnection.SelectionRequest:
                request = event.xselectionrequest
                prop = request.property or request.target
                ok = request.selection == self.selection and request.target == self.uri_type
                if ok:
                    self.x.change_property(request.requestor, prop, self.uri_type, self.uri_list)
                self.x.send_selection_notify(request, prop if ok else 0)
                self.data_sent = True
            elif event.type == XConnection.ClientMessage:
                message = event.xclient
                if message.message_type == self.x.atom(b"XdndStatus"):
                    self.accepted = bool(message.data[1] & 1)
                    self.status_seen = True
                elif message.message_type == self.x.atom(b"XdndFinished"):
                    self.finished = True

    def enter(self, x, y):
        self.data_sent = False
        self.status_seen = False
        # The protocol version is the lower of the source's (5) and the one the target
        # announces in its XdndAware property.
        version = min(5, self.x.get_atom_property(self.target, self.x.atom(b"XdndAware")) or 0)
        if version < 3:
            raise XProtocolError("the window does not take drops (no XdndAware version 3 or later)")
        self._send(b"XdndEnter", version << 24, self.uri_type, 0, 0)
        self.move(x, y)
        self._pump(lambda: self.data_sent)

    def move(self, x, y):
        self.status_seen = False
        self._send(b"XdndPosition", 0, (int(x) << 16) | int(y), 0, self.x.atom(b"XdndActionCopy"))
        self._pump(lambda: self.status_seen)

    def leave(self):
        self._send(b"XdndLeave", 0, 0, 0, 0)
        self.x.flush()

    def drop(self):
        self._send(b"XdndDrop", 0, 0, 0, 0)
        self._pump(lambda: self.finished)

#!/usr/bin/env python3
"""The smallest window manager that Wine needs on the test display.

Wine's X11 driver waits for a window manager's answer each time it shows or
hides a managed top-level window: after unmapping one it waits until the
manager has marked it withdrawn (the WM_STATE property), for two seconds
when no manager runs, as on a bare Xvfb. That wait was most of the time of
every test that closes a visible window.

This manager only keeps WM_STATE up to date: it maps what asks to be
mapped, grants every move, resize and restack exactly as asked (a window
put beyond every screen stays there), draws no frames (no reparenting), and
leaves focus, keys and the pointer alone. Without the EWMH properties Wine
sees no window-manager features, so programs behave as on a display without
one, only without the waits.

    window_manager.py        on the display named by DISPLAY; prints "ready"
                             once it manages the display, and fails at once
                             when another window manager runs there

Standard library only: Xlib is reached through ctypes.
"""

import ctypes
import ctypes.util
import sys

# Event types and masks of the X protocol.
MAP_REQUEST, CONFIGURE_REQUEST, CIRCULATE_REQUEST, UNMAP_NOTIFY = 20, 23, 27, 18
SUBSTRUCTURE_NOTIFY_MASK, SUBSTRUCTURE_REDIRECT_MASK = 1 << 19, 1 << 20
# WM_STATE values.
WITHDRAWN_STATE, NORMAL_STATE = 0, 1
IS_VIEWABLE = 2
PROP_MODE_REPLACE = 0

Window = ctypes.c_ulong
Display = ctypes.c_void_p


class _Any(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", Display), ("parent", Window), ("window", Window)]


class _ConfigureRequest(ctypes.Structure):
    _fields_ = _Any._fields_ + [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("above", Window),
                                ("detail", ctypes.c_int), ("value_mask", ctypes.c_ulong)]


class _CirculateRequest(ctypes.Structure):
    _fields_ = _Any._fields_ + [("place", ctypes.c_int)]


class _Event(ctypes.Union):
    # For UnmapNotify "parent" is the window the event was reported on and
    # "window" the window that was unmapped.
    _fields_ = [("any", _Any), ("configure", _ConfigureRequest), ("circulate", _CirculateRequest),
                ("pad", ctypes.c_long * 24)]


class _WindowChanges(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("sibling", Window), ("stack_mode", ctypes.c_int)]


class _WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", Window), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, Display, ctypes.c_void_p)


def _load_xlib():
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = Display
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
    xlib.XSetErrorHandler.restype = ctypes.c_void_p
    xlib.XDefaultRootWindow.restype = Window
    xlib.XDefaultRootWindow.argtypes = [Display]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [Display, ctypes.c_char_p, ctypes.c_int]
    xlib.XSelectInput.argtypes = [Display, Window, ctypes.c_long]
    xlib.XSync.argtypes = [Display, ctypes.c_int]
    xlib.XNextEvent.argtypes = [Display, ctypes.POINTER(_Event)]
    xlib.XMapWindow.argtypes = [Display, Window]
    xlib.XConfigureWindow.argtypes = [Display, Window, ctypes.c_uint, ctypes.POINTER(_WindowChanges)]
    xlib.XCirculateSubwindows.argtypes = [Display, Window, ctypes.c_int]
    xlib.XChangeProperty.argtypes = [Display, Window, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_void_p, ctypes.c_int]
    xlib.XQueryTree.argtypes = [Display, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                                ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
    xlib.XGetWindowAttributes.argtypes = [Display, Window, ctypes.POINTER(_WindowAttributes)]
    xlib.XFree.argtypes = [ctypes.c_void_p]
    return xlib


class WindowManager:
    def __init__(self):
        self._xlib = _load_xlib()
        self._errors = []
        # Kept on the object: Xlib calls it for as long as the connection lives.
        self._handler = _ERROR_HANDLER(self._record_error)
        self._xlib.XSetErrorHandler(self._handler)
        self._display = self._xlib.XOpenDisplay(None)
        if not self._display:
            raise RuntimeError("cannot open the X display")
        self._root = self._xlib.XDefaultRootWindow(self._display)
        self._wm_state = self._xlib.XInternAtom(self._display, b"WM_STATE", 0)

    def _record_error(self, display, event):
        # Windows vanish between an event and the answer to it: nothing to do.
        self._errors.append(event)
        return 0

    def take_over(self):
        """Becomes the display's window manager; False when another one is."""
        self._errors.clear()
        self._xlib.XSelectInput(self._display, self._root, SUBSTRUCTURE_REDIRECT_MASK | SUBSTRUCTURE_NOTIFY_MASK)
        self._xlib.XSync(self._display, 0)
        if self._errors:
            return False
        for window in self._mapped_top_levels():
            self._set_state(window, NORMAL_STATE)
        self._xlib.XSync(self._display, 0)
        return True

    def _mapped_top_levels(self):
        root, parent = Window(), Window()
        children, count = ctypes.POINTER(Window)(), ctypes.c_uint()
        if not self._xlib.XQueryTree(self._display, self._root, ctypes.byref(root), ctypes.byref(parent),
                                     ctypes.byref(children), ctypes.byref(count)):
            return []
        windows = [children[i] for i in range(count.value)]
        if children:
            self._xlib.XFree(children)
        result = []
        for window in windows:
            attributes = _WindowAttributes()
            if self._xlib.XGetWindowAttributes(self._display, window, ctypes.byref(attributes)) and \
                    attributes.map_state == IS_VIEWABLE and not attributes.override_redirect:
                result.append(window)
        return result

    def _set_state(self, window, state):
        data = (ctypes.c_long * 2)(state, 0)  # the state and no icon window
        self._xlib.XChangeProperty(self._display, window, self._wm_state, self._wm_state, 32, PROP_MODE_REPLACE,
                                   data, 2)

    def run(self):
        event = _Event()
        while True:
            self._xlib.XNextEvent(self._display, ctypes.byref(event))
            kind = event.any.type
            if kind == MAP_REQUEST:
                self._set_state(event.any.window, NORMAL_STATE)
                self._xlib.XMapWindow(self._display, event.any.window)
            elif kind == CONFIGURE_REQUEST:
                self._configure(event.configure)
            elif kind == CIRCULATE_REQUEST:
                self._xlib.XCirculateSubwindows(self._display, self._root, event.circulate.place)
            elif kind == UNMAP_NOTIFY and event.any.parent == self._root:
                self._set_state(event.any.window, WITHDRAWN_STATE)
            self._errors.clear()

    def _configure(self, request):
        changes = _WindowChanges(request.x, request.y, request.width, request.height, request.border_width,
                                 request.above, request.detail)
        self._xlib.XConfigureWindow(self._display, request.window, request.value_mask & 0x7F,
                                    ctypes.byref(changes))


def main():
    manager = WindowManager()
    if not manager.take_over():
        print("another window manager runs on this display", file=sys.stderr)
        return 1
    print("ready", flush=True)
    manager.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())

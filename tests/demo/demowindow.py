#!/usr/bin/env python3
"""Finds, photographs and drives the demo's windows on the X display.

The demo runs under Wine, where each Win32 window of ours becomes an X
window. Everything here is found through the process id of the demo, so
several demos may share one display.

NOTE: Wine 8 renders the OpenGL of a child window into an off-screen X
window of its own (a child of a 1 x 1 window at (-1, -1), redirected by the
Composite extension), so on the X screen the panes of the host window stay
black. What a user of Windows would see is the host window with those
off-screen surfaces laid over the panes; `screenshot` composes exactly that.

Standard library only: Xlib is reached through ctypes, input goes through
xdotool.

Command line (used by scripts/demo.sh):
    demowindow.py screenshot PID OUT.png [--settle SECONDS] [--timeout SECONDS]
    demowindow.py quit PID
"""

import argparse
import ctypes
import ctypes.util
import os
import struct
import subprocess
import sys
import time
import zlib

HOST_TITLE = "QOVA Win32"
# The demo's layout, in client coordinates of the host window.
PANE_SIZE = (300, 400)
PANE_ORIGINS = ((20, 20), (340, 20))
QUIT_BUTTON_CENTRE = (600, 460)


class Picture:
    """An RGB picture, 3 bytes per pixel, rows top to bottom."""

    def __init__(self, width, height, rgb=None):
        self.width = width
        self.height = height
        self.rgb = bytearray(rgb) if rgb is not None else bytearray(width * height * 3)
        if len(self.rgb) != width * height * 3:
            raise ValueError("pixel data does not match %dx%d" % (width, height))

    def pixel(self, x, y):
        offset = (y * self.width + x) * 3
        return self.rgb[offset], self.rgb[offset + 1], self.rgb[offset + 2]

    def paste(self, other, left, top):
        """Lays `other` over this picture with its top-left corner at (left, top), clipped."""
        for y in range(max(0, -top), min(other.height, self.height - top)):
            x0 = max(0, -left)
            x1 = min(other.width, self.width - left)
            if x1 <= x0:
                return
            source = (y * other.width + x0) * 3
            target = ((top + y) * self.width + left + x0) * 3
            self.rgb[target:target + (x1 - x0) * 3] = other.rgb[source:source + (x1 - x0) * 3]

    def save_png(self, path):
        rows = b"".join(b"\x00" + bytes(self.rgb[y * self.width * 3:(y + 1) * self.width * 3])
                        for y in range(self.height))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as file:
            file.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                       chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))

    @staticmethod
    def from_ppm(data):
        """Reads a binary PPM (P6) with 8-bit samples."""
        fields = []
        position = 0
        while len(fields) < 4:
            while data[position:position + 1].isspace():
                position += 1
            if data[position:position + 1] == b"#":
                position = data.index(b"\n", position)
                continue
            end = position
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[position:end])
            position = end
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise ValueError("not an 8-bit binary PPM")
        width, height = int(fields[1]), int(fields[2])
        start = position + 1
        return Picture(width, height, data[start:start + width * height * 3])

    @staticmethod
    def from_file(path):
        """Decodes any picture file that ImageMagick reads."""
        ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True,
                             stdout=subprocess.PIPE, timeout=60).stdout
        return Picture.from_ppm(ppm)


class _WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class _Image(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


# The public head of Xlib's Display: the fourth XID is the resource-id mask,
# which tells which bits of an XID name the client that created it.
class _DisplayHead(ctypes.Structure):
    _fields_ = [("ext_data", ctypes.c_void_p), ("private1", ctypes.c_void_p), ("fd", ctypes.c_int),
                ("private2", ctypes.c_int), ("proto_major_version", ctypes.c_int),
                ("proto_minor_version", ctypes.c_int), ("vendor", ctypes.c_char_p),
                ("resource_base", ctypes.c_ulong), ("resource_mask", ctypes.c_ulong)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


def _load_xlib():
    path = ctypes.util.find_library("X11") or "libX11.so.6"
    xlib = ctypes.CDLL(path)
    window, atom, display = ctypes.c_ulong, ctypes.c_ulong, ctypes.c_void_p
    xlib.XOpenDisplay.restype = display
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XCloseDisplay.argtypes = [display]
    xlib.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
    xlib.XSetErrorHandler.restype = ctypes.c_void_p
    xlib.XDefaultRootWindow.restype = window
    xlib.XDefaultRootWindow.argtypes = [display]
    xlib.XInternAtom.restype = atom
    xlib.XInternAtom.argtypes = [display, ctypes.c_char_p, ctypes.c_int]
    xlib.XQueryTree.argtypes = [display, window, ctypes.POINTER(window), ctypes.POINTER(window),
                                ctypes.POINTER(ctypes.POINTER(window)), ctypes.POINTER(ctypes.c_uint)]
    xlib.XGetWindowAttributes.argtypes = [display, window, ctypes.POINTER(_WindowAttributes)]
    xlib.XGetWindowProperty.argtypes = [display, window, atom, ctypes.c_long, ctypes.c_long, ctypes.c_int,
                                        atom, ctypes.POINTER(atom), ctypes.POINTER(ctypes.c_int),
                                        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                        ctypes.POINTER(ctypes.c_void_p)]
    xlib.XGetImage.restype = ctypes.POINTER(_Image)
    xlib.XGetImage.argtypes = [display, window, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                               ctypes.c_ulong, ctypes.c_int]
    xlib.XDestroyImage.argtypes = [ctypes.POINTER(_Image)]
    xlib.XSendEvent.argtypes = [display, window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_Event)]
    xlib.XFree.argtypes = [ctypes.c_void_p]
    xlib.XSync.argtypes = [display, ctypes.c_int]
    xlib.XFlush.argtypes = [display]
    return xlib


class Display:
    """A connection to the X server named by DISPLAY. Windows that vanish
    while they are read give empty results instead of ending the process."""

    def __init__(self):
        if not os.environ.get("DISPLAY"):
            raise RuntimeError("DISPLAY is not set")
        self._xlib = _load_xlib()
        self._errors = []
        # Kept on the object: Xlib calls it for as long as the connection lives.
        self._handler = _ERROR_HANDLER(self._record_error)
        self._xlib.XSetErrorHandler(self._handler)
        self._display = self._xlib.XOpenDisplay(None)
        if not self._display:
            raise RuntimeError("cannot open the X display " + os.environ["DISPLAY"])
        self.root = self._xlib.XDefaultRootWindow(self._display)
        self._resource_mask = ctypes.cast(self._display, ctypes.POINTER(_DisplayHead)).contents.resource_mask

    def _record_error(self, display, event):
        self._errors.append(event)
        return 0

    def close(self):
        if self._display:
            self._xlib.XCloseDisplay(self._display)
            self._display = None

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def _call_failed(self):
        self._xlib.XSync(self._display, 0)
        failed = bool(self._errors)
        self._errors.clear()
        return failed

    def atom(self, name):
        return self._xlib.XInternAtom(self._display, name.encode(), 0)

    def same_client(self, first, second):
        return (first & ~self._resource_mask) == (second & ~self._resource_mask)

    def children(self, window):
        """Child windows from the bottom of the stack to the top; [] when the window is gone."""
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        status = self._xlib.XQueryTree(self._display, window, ctypes.byref(root), ctypes.byref(parent),
                                       ctypes.byref(children), ctypes.byref(count))
        if self._call_failed() or not status:
            return []
        result = [children[i] for i in range(count.value)]
        if children:
            self._xlib.XFree(children)
        return result

    def geometry(self, window):
        """(x, y, width, height, viewable) relative to the parent, or None when the window is gone."""
        attributes = _WindowAttributes()
        status = self._xlib.XGetWindowAttributes(self._display, window, ctypes.byref(attributes))
        if self._call_failed() or not status:
            return None
        return attributes.x, attributes.y, attributes.width, attributes.height, attributes.map_state == 2

    def _property(self, window, name):
        kind, size, count, left = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        status = self._xlib.XGetWindowProperty(self._display, window, self.atom(name), 0, 1 << 16, 0, 0,
                                               ctypes.byref(kind), ctypes.byref(size), ctypes.byref(count),
                                               ctypes.byref(left), ctypes.byref(data))
        if self._call_failed() or status != 0 or not data.value:
            return None, None
        try:
            if size.value == 32:  # Xlib hands 32-bit items over as C longs
                return 32, list((ctypes.c_long * count.value).from_address(data.value))
            if size.value == 8:
                return 8, ctypes.string_at(data.value, count.value)
            return size.value, None
        finally:
            self._xlib.XFree(data)

    def numbers(self, window, name):
        """The 32-bit items of a property; [] when it is absent."""
        size, value = self._property(window, name)
        return [item & 0xFFFFFFFF for item in value] if size == 32 else []

    def title(self, window):
        for name in ("_NET_WM_NAME", "WM_NAME"):
            size, value = self._property(window, name)
            if size == 8:
                return value.decode("utf-8", "replace")
        return None

    def capture(self, window):
        """The window's pixels as a Picture, or None when they cannot be read.

        Unlike import or xwd this reads the whole window even where it lies
        off the screen, which is where Wine keeps the panes' surfaces."""
        shape = self.geometry(window)
        if shape is None or not shape[4]:
            return None
        width, height = shape[2], shape[3]
        image = self._xlib.XGetImage(self._display, window, 0, 0, width, height, 0xFFFFFFFF, 2)  # ZPixmap
        if self._call_failed() or not image:
            return None
        try:
            return _picture_from_image(image.contents)
        finally:
            self._xlib.XDestroyImage(image)

    def send_delete_window(self, window):
        """What a window manager sends when the user clicks a window's close box."""
        event = _Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = self.atom("WM_PROTOCOLS")
        event.xclient.format = 32
        event.xclient.data[0] = self.atom("WM_DELETE_WINDOW")
        event.xclient.data[1] = 0  # CurrentTime
        self._xlib.XSendEvent(self._display, window, 0, 0, ctypes.byref(event))
        return not self._call_failed()


def _picture_from_image(image):
    if image.bits_per_pixel != 32 or (image.red_mask, image.green_mask, image.blue_mask) != \
            (0xFF0000, 0xFF00, 0xFF):
        raise RuntimeError("unsupported X image format: %d bits per pixel" % image.bits_per_pixel)
    raw = ctypes.string_at(image.data, image.bytes_per_line * image.height)
    red, green, blue = (2, 1, 0) if image.byte_order == 0 else (1, 2, 3)  # LSBFirst or MSBFirst
    width, height, stride = image.width, image.height, image.bytes_per_line
    rgb = bytearray(width * height * 3)
    for y in range(height):
        row = raw[y * stride:y * stride + width * 4]
        start = y * width * 3
        rgb[start:start + width * 3:3] = row[red::4]
        rgb[start + 1:start + width * 3:3] = row[green::4]
        rgb[start + 2:start + width * 3:3] = row[blue::4]
    return Picture(width, height, rgb)


def windows_of(display, pid):
    """The top-level windows that Wine has labelled with the process id."""
    return [window for window in display.children(display.root) if display.numbers(window, "_NET_WM_PID") == [pid]]


def find_host_window(display, pid, title=HOST_TITLE):
    """The process's viewable window of that title (the demo's by default), or None."""
    for window in windows_of(display, pid):
        shape = display.geometry(window)
        if shape and shape[4] and display.title(window) == title:
            return window
    return None


def pane_surfaces(display, host, size=PANE_SIZE):
    """Wine's off-screen surfaces of the host window's panes of that size (the
    demo's by default), in the order the program gave the panes their render
    windows (for the demo, left pane first).

    The host window and these surfaces come from two different X connections
    of the process; the host's user-time window is made on the same one as
    the surfaces, which ties them to the process."""
    anchors = display.numbers(host, "_NET_WM_USER_TIME_WINDOW")
    if not anchors:
        return []
    surfaces = []
    for top in display.children(display.root):
        if not display.same_client(top, anchors[0]):
            continue
        for child in display.children(top):
            shape = display.geometry(child)
            if shape and (shape[2], shape[3]) == tuple(size):
                surfaces.append(child)
    # XIDs of one connection grow with each window it makes.
    return sorted(surfaces)


def is_black(picture):
    return not any(picture.rgb)


def screenshot(display, host):
    """The host window as Windows would show it: the panes' surfaces laid over
    it. Returns (composed picture, [left pane, right pane]) or None while any
    part cannot be read."""
    picture = display.capture(host)
    surfaces = pane_surfaces(display, host)
    if picture is None or len(surfaces) != 2:
        return None
    panes = [display.capture(surface) for surface in surfaces]
    if any(pane is None or (pane.width, pane.height) != PANE_SIZE for pane in panes):
        return None
    for pane, origin in zip(panes, PANE_ORIGINS):
        picture.paste(pane, origin[0], origin[1])
    return picture, panes


def wait_for(condition, timeout, interval=0.1):
    """Polls `condition` until it gives something true; returns that, or None after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() >= deadline:
            return None
        time.sleep(interval)


def wait_for_first_frame(display, pid, timeout):
    """(host window, screenshot, panes) once the host window is up and both panes show a drawn frame."""
    def ready():
        host = find_host_window(display, pid)
        shot = screenshot(display, host) if host else None
        if shot and not any(is_black(pane) for pane in shot[1]):
            return host, shot[0], shot[1]
        return None
    return wait_for(ready, timeout)


def xdotool(*arguments):
    subprocess.run(["xdotool"] + [str(argument) for argument in arguments], check=True, timeout=30,
                   stdout=subprocess.DEVNULL)


def click_quit(host):
    # Raised first, so that the click lands on this demo when others share the screen.
    xdotool("windowraise", host)
    xdotool("mousemove", "--window", host, QUIT_BUTTON_CENTRE[0], QUIT_BUTTON_CENTRE[1], "click", 1)


def _command_line(arguments):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    shot = commands.add_parser("screenshot", help="save the host window as Windows would show it")
    shot.add_argument("pid", type=int)
    shot.add_argument("output")
    shot.add_argument("--settle", type=float, default=2.0, help="seconds to let it run after the first frame")
    shot.add_argument("--timeout", type=float, default=60.0)
    quit_ = commands.add_parser("quit", help="click the Quit button")
    quit_.add_argument("pid", type=int)
    quit_.add_argument("--timeout", type=float, default=60.0)
    options = parser.parse_args(arguments)

    with Display() as display:
        first = wait_for_first_frame(display, options.pid, options.timeout)
        if not first:
            print("no drawn \"%s\" window of process %d within %g s" % (HOST_TITLE, options.pid, options.timeout),
                  file=sys.stderr)
            return 1
        host = first[0]
        if options.command == "quit":
            click_quit(host)
            return 0
        time.sleep(options.settle)
        shot = wait_for(lambda: screenshot(display, host), options.timeout)
        if not shot:
            print("the window of process %d could not be read" % options.pid, file=sys.stderr)
            return 1
        shot[0].save_png(options.output)
        return 0


if __name__ == "__main__":
    sys.exit(_command_line(sys.argv[1:]))

"""A private Xvfb server on a free display number, and what it shows (through libX11)."""
import ctypes
import ctypes.util
import os
import subprocess


def start_xvfb(env, size="1600x1000x24"):
    """Answers (process, display). The server picks its own free display and reports it."""
    read_fd, write_fd = os.pipe()
    process = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", size, "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_fd,), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    with os.fdopen(read_fd, "rb") as r:
        while not number.endswith(b"\n"):
            chunk = r.read(1)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
    return process, ":" + number.decode().strip()


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
                ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
                ("screen", ctypes.c_void_p)]


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


class XDisplay:
    """A connection to an X display. X errors (a window that went away) are ignored."""

    def __init__(self, display):
        x = ctypes.CDLL(ctypes.util.find_library("X11"))
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_XWindowAttributes)]
        x.XGetImage.restype = ctypes.POINTER(_XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
        self._ignore_errors = _ERROR_HANDLER(lambda dpy, event: 0)
        x.XSetErrorHandler(self._ignore_errors)
        self.x = x
        self.dpy = x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {display}")
        self.root = x.XDefaultRootWindow(self.dpy)

    def close(self):
        self.x.XCloseDisplay(self.dpy)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def windows(self):
        """The mapped windows directly under the root: [(id, title, x, y, width, height)]."""
        x = self.x
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_uint()
        if not x.XQueryTree(self.dpy, self.root, ctypes.byref(root), ctypes.byref(parent),
                            ctypes.byref(children), ctypes.byref(count)):
            return []
        found = []
        for i in range(count.value):
            w = children[i]
            attrs = _XWindowAttributes()
            if not x.XGetWindowAttributes(self.dpy, w, ctypes.byref(attrs)) or attrs.map_state != 2:  # IsViewable
                continue
            name = ctypes.c_char_p()
            title = None
            if x.XFetchName(self.dpy, w, ctypes.byref(name)) and name.value is not None:
                title = name.value.decode(errors="replace")
                x.XFree(name)
            found.append((w, title, attrs.x, attrs.y, attrs.width, attrs.height))
        if children:
            x.XFree(children)
        return found

    def input_focus(self):
        """The window that holds the keyboard focus (0 for none, 1 for the pointer's root)."""
        self.x.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int)]
        window, revert = ctypes.c_ulong(), ctypes.c_int()
        self.x.XGetInputFocus(self.dpy, ctypes.byref(window), ctypes.byref(revert))
        return window.value

    def drop_focus(self):
        """Takes the keyboard focus from every window, as another program that comes to the front does."""
        self.x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        self.x.XSetInputFocus(self.dpy, 0, 0, 0)  # None, RevertToNone, CurrentTime
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XSync(self.dpy, 0)

    def distinct_colours(self, x0, y0, width, height, row_step=4):
        """How many different pixel values every row_step-th row of that part of the screen holds."""
        image = self.x.XGetImage(self.dpy, self.root, x0, y0, width, height, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return 0
        try:
            img = image.contents
            data = ctypes.string_at(img.data, img.bytes_per_line * img.height)
            step = img.bits_per_pixel // 8
            colours = set()
            for row in range(0, img.height, row_step):
                line = data[row * img.bytes_per_line: row * img.bytes_per_line + img.width * step]
                colours.update(memoryview(line).cast("I") if step == 4 else line)
            return len(colours)
        finally:
            self.x.XDestroyImage(image)


def mapped_toplevel_windows(display):
    """Answers [(window id, title, width, height)] of the mapped windows directly under the root."""
    with XDisplay(display) as d:
        return [(w, title, width, height) for w, title, _, _, width, height in d.windows()]


class XInput:
    """Real input events on an X display through the XTEST extension, as a keyboard and a mouse would send them
    (they reach the program through GTK like a user's)."""

    def __init__(self, display):
        self.d = XDisplay(display)
        x = self.d.x
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XFlush.argtypes = [ctypes.c_void_p]

    def close(self):
        self.d.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _flush(self):
        self.d.x.XFlush(self.d.dpy)

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.d.dpy, -1, x, y, 0)
        self._flush()

    def key(self, combo):
        """Presses and releases a combination such as "Alt_L+Left", "Control_L+r" or "F5"."""
        codes = []
        for name in combo.split("+"):
            code = self.d.x.XKeysymToKeycode(self.d.dpy, self.d.x.XStringToKeysym(name.encode()))
            if not code:
                raise ValueError(f"no key for {name}")
            codes.append(code)
        for code in codes:
            self.xtst.XTestFakeKeyEvent(self.d.dpy, code, 1, 0)
        for code in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.d.dpy, code, 0, 0)
        self._flush()

    def click(self, button):
        """Presses and releases a mouse button (1 left, 3 right, 8 back, 9 forward) where the pointer is."""
        self.xtst.XTestFakeButtonEvent(self.d.dpy, button, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.d.dpy, button, 0, 0)
        self._flush()

#!/usr/bin/env python3
"""Times what a person sees on an X screen after a tap or a program's launch.

    screen_frames.py tap SECONDS [--on NETNS DISPLAY] [--frames DIR] [--keep N]
    screen_frames.py launch SECONDS [--frames DIR] [--keep N] -- COMMAND...
    screen_frames.py shot FILE

`tap` presses and releases the pointer's first button where the pointer is
(through XTest, so the time of the press is known to the millisecond);
`launch` starts COMMAND. From that moment the root window is read as often
as the server gives it (XGetImage) for SECONDS. The last frame is taken as
what the screen settled on; the script prints, in milliseconds from the tap
or the launch, the first frame that differs from the first one read, and the
first frame from which on every frame shows the settled picture ("settled"),
with the number of frames read and the moment of the tap or launch on the
monotonic clock ("tapAtMs", the clock of the program's FINE "ROAD" steps). A launched command is ended at the end.

With --on the tap goes to another X server, DISPLAY of the network namespace
NETNS (its server is reachable only from there: the script enters that
namespace to connect and comes back), while the screen read is still the
one of $DISPLAY: a tap on one device and what another one shows.
`shot` writes the screen as it is to FILE (PNG).

With --frames DIR the first N (--keep, default 60) frames that differ from
the one before are written there as PNG (frame-<ms>.png), so that a person
can look at what was drawn on the way.

Needs only the standard library and libX11, libXext (MIT-SHM) and libXtst.
"""
import ctypes
import os
import signal
import struct
import subprocess
import sys
import time
import zlib


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class ShmSegment(ctypes.Structure):
    _fields_ = [("shmseg", ctypes.c_ulong), ("shmid", ctypes.c_int), ("shmaddr", ctypes.c_void_p),
                ("readOnly", ctypes.c_int)]


x11 = ctypes.CDLL("libX11.so.6")
xext = ctypes.CDLL("libXext.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
libc = ctypes.CDLL(None, use_errno=True)
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XDefaultVisual.restype = ctypes.c_void_p
x11.XDefaultVisual.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XDefaultDepth.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xext.XShmCreateImage.restype = ctypes.POINTER(XImage)
xext.XShmCreateImage.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                 ctypes.c_char_p, ctypes.POINTER(ShmSegment), ctypes.c_uint,
                                 ctypes.c_uint]
xext.XShmAttach.argtypes = [ctypes.c_void_p, ctypes.POINTER(ShmSegment)]
xext.XShmDetach.argtypes = [ctypes.c_void_p, ctypes.POINTER(ShmSegment)]
xext.XShmGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XImage),
                              ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
libc.shmget.argtypes = [ctypes.c_int, ctypes.c_size_t, ctypes.c_int]
libc.shmat.restype = ctypes.c_void_p
libc.shmat.argtypes = [ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
libc.shmdt.argtypes = [ctypes.c_void_p]
libc.shmctl.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_void_p]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
libc.setns.argtypes = [ctypes.c_int, ctypes.c_int]

ALL_PLANES = 0xFFFFFFFF
Z_PIXMAP = 2
IPC_PRIVATE, IPC_CREAT, IPC_RMID = 0, 0o1000, 0
CLONE_NEWNET = 0x40000000
# A sample of every frame for the comparisons: every 4th row, every 3rd
# pixel, of the band between the show's top bar and its strip, where the
# photo is and no control.
ROW_STEP, PIXEL_STEP = 4, 3
BAND = (0.09, 0.74)


class Grabber:
    """The root window through shared memory (MIT-SHM): no copy over the socket."""

    def __init__(self, display, root, width, height):
        self.display, self.root, self.height = display, root, height
        self.segment = ShmSegment()
        self.image = xext.XShmCreateImage(display, x11.XDefaultVisual(display, 0),
                                          x11.XDefaultDepth(display, 0), Z_PIXMAP, None,
                                          ctypes.byref(self.segment), width, height)
        if not self.image:
            raise SystemExit("XShmCreateImage failed")
        self.stride = self.image.contents.bytes_per_line
        self.size = self.stride * height
        self.segment.shmid = libc.shmget(IPC_PRIVATE, self.size, IPC_CREAT | 0o600)
        if self.segment.shmid < 0:
            raise SystemExit("shmget failed")
        self.segment.shmaddr = libc.shmat(self.segment.shmid, None, 0)
        self.image.contents.data = self.segment.shmaddr
        self.segment.readOnly = 0
        xext.XShmAttach(display, ctypes.byref(self.segment))
        x11.XSync(display, 0)
        # Gone with the last detach, also when the script is killed.
        libc.shmctl(self.segment.shmid, IPC_RMID, None)
        self.view = (ctypes.c_char * self.size).from_address(self.segment.shmaddr)

    def grab(self):
        if not xext.XShmGetImage(self.display, self.root, self.image, 0, 0, ALL_PLANES):
            raise SystemExit("XShmGetImage failed")
        return memoryview(self.view).cast("B")

    def close(self):
        xext.XShmDetach(self.display, ctypes.byref(self.segment))
        x11.XSync(self.display, 0)
        libc.shmdt(self.segment.shmaddr)


def sample(data, stride, width, height):
    step = 4 * PIXEL_STEP
    rows = range(int(height * BAND[0]), int(height * BAND[1]), ROW_STEP)
    return b"".join(bytes(data[y * stride + c:y * stride + width * 4:step])
                    for y in rows for c in (0, 1, 2))


def differs(a, b):
    """More than 0.2 % of the sampled values apart by more than 12 levels."""
    if a == b:
        return False
    limit = len(a) // 500
    apart = 0
    for x, y in zip(a, b):
        if x - y > 12 or y - x > 12:
            apart += 1
            if apart > limit:
                return True
    return False


def write_png(path, data, stride, width, height):
    rows = bytearray()
    for y in range(height):
        line = data[y * stride:y * stride + width * 4]
        rows += b"\0"
        rgb = bytearray(width * 3)
        rgb[0::3] = line[2::4]
        rgb[1::3] = line[1::4]
        rgb[2::3] = line[0::4]
        rows += rgb

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" +
                chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(bytes(rows), 3)) + chunk(b"IEND", b""))


def open_display_in(netns, name):
    """The X server `name` of the network namespace `netns`; this process
    stays in its own namespace."""
    own = os.open("/proc/self/ns/net", os.O_RDONLY)
    other = os.open(os.path.join("/run/netns", netns), os.O_RDONLY)
    try:
        if libc.setns(other, CLONE_NEWNET) != 0:
            raise SystemExit("cannot enter the network namespace %s" % netns)
        display = x11.XOpenDisplay(name.encode())
    finally:
        if libc.setns(own, CLONE_NEWNET) != 0:
            raise SystemExit("cannot come back to this network namespace")
        os.close(other)
        os.close(own)
    if not display:
        raise SystemExit("cannot open the display %s of %s" % (name, netns))
    return display


def main():
    args = sys.argv[1:]
    command = []
    if "--" in args:
        command = args[args.index("--") + 1:]
        args = args[:args.index("--")]
    mode = args[0]
    display = x11.XOpenDisplay(None)
    if not display:
        raise SystemExit("cannot open the display")
    root = x11.XDefaultRootWindow(display)
    width, height = x11.XDisplayWidth(display, 0), x11.XDisplayHeight(display, 0)
    grabber = Grabber(display, root, width, height)
    if mode == "shot":
        write_png(args[1], grabber.grab(), grabber.stride, width, height)
        grabber.close()
        return
    seconds = float(args[1])
    frames_dir = args[args.index("--frames") + 1] if "--frames" in args else None
    keep = int(args[args.index("--keep") + 1]) if "--keep" in args else 60
    tapped = display
    if "--on" in args:
        at = args.index("--on")
        tapped = open_display_in(args[at + 1], args[at + 2])

    stride = grabber.stride
    first = sample(grabber.grab(), stride, width, height)
    child = None
    if mode == "tap":
        start = time.monotonic()
        xtst.XTestFakeButtonEvent(tapped, 1, 1, 0)
        xtst.XTestFakeButtonEvent(tapped, 1, 0, 0)
        x11.XFlush(tapped)
    elif mode == "launch":
        start = time.monotonic()
        child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    else:
        raise SystemExit("mode: tap, launch or shot")

    samples, kept = [], []
    while time.monotonic() - start < seconds:
        data = grabber.grab()
        at = (time.monotonic() - start) * 1000
        s = sample(data, stride, width, height)
        samples.append((at, s))
        # Kept whole when anything on the screen changed.
        if frames_dir and len(kept) < keep:
            whole = bytes(data)
            if not kept or whole != kept[-1][1]:
                kept.append((at, whole))
    if child:
        child.send_signal(signal.SIGTERM)
        try:
            child.wait(5)
        except subprocess.TimeoutExpired:
            child.kill()

    grabber.close()
    settled = samples[-1][1]
    changed = next((at for at, s in samples if differs(s, first)), None)
    settled_at = None
    for at, s in reversed(samples):
        if differs(s, settled):
            break
        settled_at = at
    print("tapAtMs %d frames %d changed %s settled %s" %
          (int(start * 1000), len(samples), "%.0f" % changed if changed is not None else "-",
           "%.0f" % settled_at if settled_at is not None else "-"))
    if frames_dir:
        os.makedirs(frames_dir, exist_ok=True)
        for at, data in kept:
            write_png(os.path.join(frames_dir, "frame-%05.0f.png" % at), data, stride, width,
                      height)


if __name__ == "__main__":
    main()

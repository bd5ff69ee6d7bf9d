#!/usr/bin/env python3
"""Prepares a temporary HOME for the recent tab's screenshots.

    recent_library.py SCENE HOME SUPPORT_DIR

Writes photo files into HOME/photos and the library file of the scene into
SUPPORT_DIR. Scenes: "albums" (shows on two devices and on this device, a
pinned album, an album with a photo that is gone, mosaics of 0, 1, 2, 3 and
6 photos, markup in a title and in an alias), "one-device" (shows on one
device only), "selection" (14 photos in the working selection, no shows)
and "empty" (no library file).
"""
import datetime
import hashlib
import json
import os
import struct
import sys
import zlib


def iso(moment):
    return moment.astimezone(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.%f")[:-3] + "Z"


def png_bytes(name, width=160, height=120):
    """A small PNG picture: a gradient in a colour taken from the name."""
    seed = hashlib.sha256(name.encode()).digest()
    r, g, b = (64 + seed[0] % 160, 64 + seed[1] % 160, 64 + seed[2] % 160)
    rows = b""
    for y in range(height):
        shade = 1.0 - 0.5 * y / height
        rows += b"\x00" + bytes([int(r * shade), int(g * shade), int(b * shade)]) * width

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def photo(folder, name, present=True):
    path = os.path.join(folder, name)
    data = png_bytes(name)
    if present:
        with open(path, "wb") as f:
            f.write(data)
        modified_ns = os.stat(path).st_mtime_ns
    else:
        modified_ns = 1_700_000_000_000_000_000
    micros = modified_ns // 1000
    modified = datetime.datetime.fromtimestamp(micros // 1_000_000, datetime.timezone.utc)
    modified = modified.replace(microsecond=micros % 1_000_000)
    item = {
        "kind": "desktopFile",
        "displayName": name,
        "path": path,
        "size": len(data),
        "modifiedAt": modified.strftime("%Y-%m-%dT%H:%M:%S.%fZ"),
    }
    key = "file:%s:%d:%d" % (path, len(data), micros // 1000)
    return item, key


def album(number, folder, names, targets, title, custom=None, pinned=False, gone=()):
    items, keys = [], []
    for name in names:
        item, key = photo(folder, name, name not in gone)
        items.append(item)
        keys.append(key)
    entry = {
        "id": "00000000-0000-4000-8000-%012d" % number,
        "orderedItems": items,
        "selectionHash": hashlib.sha256("\n".join(keys).encode()).hexdigest(),
        "generatedTitle": title,
        "createdAt": iso(datetime.datetime.now() - datetime.timedelta(days=3)),
        "pinned": pinned,
        "targets": targets,
    }
    if custom is not None:
        entry["customTitle"] = custom
    return entry


def target(fingerprint, alias, device_type, hours_ago, uses):
    entry = {
        "alias": alias,
        "deviceType": device_type,
        "lastUsedAt": iso(datetime.datetime.now() - datetime.timedelta(hours=hours_ago)),
        "useCount": uses,
    }
    if fingerprint:
        entry = {"fingerprint": fingerprint, **entry}
    return entry


def main():
    scene, home, support = sys.argv[1], sys.argv[2], sys.argv[3]
    if scene == "empty":
        return
    folder = os.path.join(home, "photos")
    os.makedirs(folder, exist_ok=True)
    os.makedirs(support, exist_ok=True)
    bob = lambda hours, uses=1: target("fp-bob", "<i>Bob</i>", 0, hours, uses)
    tv = lambda hours, uses=1: target("fp-tv", "Kitchen TV", 4, hours, uses)
    here = lambda hours, uses=1: target(None, "This Device", 4, hours, uses)
    working = []
    if scene == "selection":
        history = []
        working = [photo(folder, "IMG_%d.png" % (2040 + i))[0] for i in range(14)]
    elif scene == "one-device":
        history = [
            album(1, folder, ["lake-%d.png" % i for i in range(3)], [bob(1, 2)], "Lake"),
            album(2, folder, ["city-%d.png" % i for i in range(2)], [bob(30)], "City"),
        ]
    else:
        history = [
            album(1, folder, ["trip-%d.png" % i for i in range(6)], [bob(0.5, 4), here(2)],
                  "Holiday", custom="<b>Trip</b>"),
            album(2, folder, ["pin-%d.png" % i for i in range(3)], [tv(50, 2)], "Pinned",
                  pinned=True, gone=("pin-1.png",)),
            album(3, folder, ["one.png"], [here(3)], "One photo"),
            album(4, folder, ["two-%d.png" % i for i in range(2)], [tv(5), bob(6)], "Two photos"),
            album(5, folder, ["three-%d.png" % i for i in range(3)], [bob(26, 3)], "Three photos"),
            album(6, folder, ["gone-%d.png" % i for i in range(2)], [here(80)], "All gone",
                  gone=("gone-0.png", "gone-1.png")),
        ]
    document = {
        "version": 1,
        "workingSelection": {"orderedItems": working,
                             "modifiedAt": iso(datetime.datetime.now()) if working else None},
        "history": history,
    }
    with open(os.path.join(support, "gallery_library_v1.json"), "w") as f:
        json.dump(document, f)


if __name__ == "__main__":
    main()

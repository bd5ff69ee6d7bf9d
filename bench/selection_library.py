#!/usr/bin/env python3
"""Writes a library file whose working selection holds the photos of a folder.

    selection_library.py PHOTOS_DIR LIBRARY_FILE

The photos in name order, each with its size and modification time as the
program records them; no shows in the history.
"""
import datetime
import json
import os
import sys


def main():
    folder, library = sys.argv[1], sys.argv[2]
    items = []
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        st = os.stat(path)
        micros = st.st_mtime_ns // 1000
        moment = datetime.datetime.fromtimestamp(micros // 1_000_000, datetime.timezone.utc)
        moment = moment.replace(microsecond=micros % 1_000_000)
        items.append({"kind": "desktopFile", "displayName": name, "path": path,
                      "size": st.st_size,
                      "modifiedAt": moment.strftime("%Y-%m-%dT%H:%M:%S.%fZ")})
    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.%f")[:-3] + "Z"
    with open(library, "w") as f:
        json.dump({"version": 1, "workingSelection": {"orderedItems": items, "modifiedAt": now},
                   "history": []}, f)


if __name__ == "__main__":
    main()

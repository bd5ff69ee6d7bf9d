#!/usr/bin/env python3
"""Reads an instance's stores as a kill left them and says what was lost.

    check_stores.py baseline DATA_DIR STATE
    check_stores.py check DATA_DIR STATE JOURNAL LIBRARY_ACKS

baseline records the identity (fingerprint, certificate, key) and the
paired devices (id, fingerprint, pair id) in STATE. check reads
settings.json and gallery_library_v1.json in DATA_DIR as they are on disk
and prints one line per loss: a file that does not parse, an identity or a
paired device that changed, the alias of the last hello the JOURNAL says
was acknowledged missing ("Kiosk N" older than the last "ack N"), or fewer
shows in the library than the base in STATE plus LIBRARY_ACKS (the recent
writes the program logged as completed since the base). It then stores
the library's show count as the next base and prints "shows N". Exit 1 on
a loss. Used by scripts/dev/kill-run.sh.
"""
import json
import os
import re
import sys


def settings_of(data_dir):
    with open(os.path.join(data_dir, "settings.json")) as f:
        return json.load(f)


def devices_of(settings):
    return {d["fingerprint"]: d for d in (json.loads(text) for text in settings.get("devices", []))}


def library_shows(data_dir):
    """The shows the library counts, over every album and target."""
    with open(os.path.join(data_dir, "gallery_library_v1.json")) as f:
        document = json.load(f)
    if not isinstance(document.get("workingSelection", {}).get("orderedItems"), list):
        raise ValueError("no working selection")
    return sum(t.get("useCount", 0) for album in document.get("history", [])
               for t in album.get("targets", []))


def journal_numbers(path):
    sent = acked = 0
    for line in open(path):
        parts = line.split()
        if len(parts) == 2 and parts[0] == "sent":
            sent = max(sent, int(parts[1]))
        elif len(parts) == 2 and parts[0] == "ack":
            acked = max(acked, int(parts[1]))
    return sent, acked


def main():
    command, data_dir, state_path = sys.argv[1:4]
    if command == "baseline":
        s = settings_of(data_dir)
        state = {
            "identity": {k: s.get(k) for k in ("fingerprint", "cert", "key")},
            "devices": {fp: {k: d.get(k) for k in ("id", "pairId")}
                        for fp, d in devices_of(s).items()},
            "shows": library_shows(data_dir),
        }
        json.dump(state, open(state_path, "w"))
        print("baseline %d devices, shows %d" % (len(state["devices"]), state["shows"]))
        return 0
    journal, library_acks = sys.argv[4], int(sys.argv[5])
    state = json.load(open(state_path))
    losses = []
    try:
        s = settings_of(data_dir)
        for key, value in state["identity"].items():
            if s.get(key) != value:
                losses.append("settings: %s changed" % key)
        devices = devices_of(s)
        if set(devices) != set(state["devices"]):
            losses.append("settings: paired devices %s, were %s" %
                          (sorted(devices), sorted(state["devices"])))
        for fp, known in state["devices"].items():
            d = devices.get(fp, {})
            for key, value in known.items():
                if fp in devices and d.get(key) != value:
                    losses.append("settings: device %s: %s changed" % (fp[:8], key))
        sent, acked = journal_numbers(journal)
        kiosk = [d for d in devices.values() if d.get("alias", "").startswith("Kiosk ")]
        if kiosk:
            match = re.fullmatch(r"Kiosk (\d+)", kiosk[0]["alias"])
            number = int(match.group(1)) if match else -1
            if number < acked or number > sent:
                losses.append("settings: alias Kiosk %d, last acknowledged %d, last sent %d" %
                              (number, acked, sent))
        elif acked:
            losses.append("settings: the hellos' device lost its alias")
    except (OSError, ValueError, KeyError, TypeError) as e:
        losses.append("settings: %s" % e)
    shows = state["shows"]
    try:
        shows = library_shows(data_dir)
        if shows < state["shows"] + library_acks:
            losses.append("library: %d shows, %d before and %d acknowledged since" %
                          (shows, state["shows"], library_acks))
    except (OSError, ValueError, KeyError, TypeError, AttributeError) as e:
        losses.append("library: %s" % e)
    for line in losses:
        print("LOSS " + line)
    state["shows"] = max(shows, state["shows"])
    json.dump(state, open(state_path, "w"))
    print("shows %d" % shows)
    return 1 if losses else 0


if __name__ == "__main__":
    sys.exit(main())

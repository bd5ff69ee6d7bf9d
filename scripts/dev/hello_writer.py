#!/usr/bin/env python3
"""Sends paired hellos to one instance, one after the other, for ever.

    hello_writer.py HOST PORT CERT KEY FINGERPRINT JOURNAL [SOURCE_ADDRESS]

Each hello comes from a paired device (the certificate and key given, whose
fingerprint the instance pins) under a new alias "Kiosk N", so that each
one the instance answers with 200 is a settings write it acknowledged. The
journal gets "sent N" before a hello leaves and "ack N" once it was
answered with 200, each line flushed at once; a hello that failed (the
instance down, killed or refusing) is not retried, the next one carries
N + 1. The hellos leave from SOURCE_ADDRESS when given: the instance keeps
one nearby device per address. Used by scripts/dev/kill-run.sh.
"""
import http.client
import json
import ssl
import sys
import time


def main():
    host, port, cert, key, fingerprint, journal_path = sys.argv[1:7]
    source = (sys.argv[7], 0) if len(sys.argv) > 7 else None
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    # The instance's certificate is self-signed; the kill run checks the
    # files, not the peer.
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    context.load_cert_chain(cert, key)
    journal = open(journal_path, "a", buffering=1)
    number = 0
    for line in open(journal_path):
        parts = line.split()
        if len(parts) == 2 and parts[1].isdigit():
            number = max(number, int(parts[1]))
    while True:
        number += 1
        body = json.dumps({"alias": "Kiosk %d" % number, "deviceModel": None,
                           "deviceType": None, "fingerprint": fingerprint,
                           "port": 41288, "version": "K10"})
        journal.write("sent %d\n" % number)
        try:
            connection = http.client.HTTPSConnection(host, int(port), context=context, timeout=5,
                                                     source_address=source)
            connection.request("POST", "/tarnwell/lumora/hello", body,
                               {"Content-Type": "application/json"})
            status = connection.getresponse().status
            connection.close()
        except (OSError, http.client.HTTPException):
            status = 0
        if status == 200:
            journal.write("ack %d\n" % number)
        elif status:
            journal.write("status %d %d\n" % (number, status))
        if status != 200:
            time.sleep(0.05)


if __name__ == "__main__":
    main()

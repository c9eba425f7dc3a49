#!/usr/bin/python3
"""Answer NTP requests on 127.0.0.1 with a known shift of its clock or with a
chosen fault, for the Wine tests of TockwiseCheck --ntp. Runs until killed.

  ntp_responder.py --port P [--shift-ms MS] [--fault F] [--ready FILE]

Faults: leap3 (leap indicator 3), stratum0, kod (a kiss-of-death RATE),
origin (a wrong origin timestamp), short (a 40-byte packet), silent.
"""

import argparse
import socket
import struct
import time

NTP_SECONDS_AT_UNIX_EPOCH = 2208988800
FAULTS = ("none", "leap3", "stratum0", "kod", "origin", "short", "silent")


def ntp_timestamp(unix_time):
    seconds = int(unix_time // 1)
    fraction = int((unix_time - seconds) * 2**32)
    return ((seconds + NTP_SECONDS_AT_UNIX_EPOCH) & 0xFFFFFFFF) << 32 | fraction


def answer(request, shift_s, fault):
    received = time.time() + shift_s
    first, stratum, reference_id = 0x24, 1, b"GPS\0"  # leap 0, version 4, server
    origin = request[40:48]
    if fault == "leap3":
        first = 0xE4
    elif fault == "stratum0":
        stratum, reference_id = 0, b"\0\0\0\0"
    elif fault == "kod":
        first, stratum, reference_id = 0xE4, 0, b"RATE"
    elif fault == "origin":
        origin = bytes(b ^ 0x5A for b in origin)
    header = struct.pack("!BBbbII4s", first, stratum, 6, -20, 0, 0, reference_id)
    reference = struct.pack("!Q", ntp_timestamp(received - 16))
    stamps = struct.pack("!QQ", ntp_timestamp(received), ntp_timestamp(time.time() + shift_s))
    packet = header + reference + origin + stamps
    return packet[:40] if fault == "short" else packet


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--shift-ms", type=float, default=0.0, help="its clock against this PC's")
    p.add_argument("--fault", choices=FAULTS, default="none")
    p.add_argument("--ready", metavar="FILE", help="made once the port is bound")
    args = p.parse_args()
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", args.port))
    if args.ready:
        open(args.ready, "w").close()
    while True:
        request, peer = sock.recvfrom(512)
        if args.fault != "silent" and len(request) >= 48:
            sock.sendto(answer(request, args.shift_ms / 1000.0, args.fault), peer)


if __name__ == "__main__":
    main()

#!/usr/bin/env bash
# SvcTockwise.exe carries the message table of the event source "Tockwise":
# one message for every event id the programs write (events/event_ids.h, each
# problem's id and its end's), and the words Event Viewer shows.
#   tests/packaging/event_messages.sh BUILD_DIR
set -uo pipefail
build=$1
here=$(cd "$(dirname "$0")/../.." && pwd)
exec python3 - "$build/SvcTockwise.exe" "$here/events/event_ids.h" "$here/events/tockwise_events.mc" <<'PY'
import re, subprocess, sys

exe, header, mc = sys.argv[1:4]
failed = False

def check(what, ok):
    global failed
    print(("PASS: " if ok else "FAIL: ") + what)
    failed |= not ok

# The ids the programs write.
lines = re.findall(r"constexpr std::uint32_t (k\w+) = (\d+);(.*)", open(header).read())
offset = int(next(v for name, v, _ in lines if name == "kEndOffset"))
ids = {int(v) for name, v, _ in lines if name != "kEndOffset"}
ids |= {int(v) + offset for name, v, note in lines
        if 100 < int(v) < offset * 2 and "no end line" not in note}

# The message table in the program: blocks of (lowest id, highest id, offset).
rc = subprocess.run(["x86_64-w64-mingw32-windres", "-i", exe, "-O", "rc"],
                    capture_output=True, text=True).stdout
table = rc.split("RT_MESSAGETABLE", 1)
check("SvcTockwise.exe has a message table", len(table) == 2)
if len(table) == 2:
    words = [int(w, 16) for w in re.findall(r"0x([0-9a-f]+)L", table[1].split("END", 1)[0])]
    blocks = words[0]
    held = set()
    for b in range(blocks):
        low, high = words[1 + 3 * b], words[2 + 3 * b]
        held |= set(range(low, high + 1))
    check("every id written has a message, and no other: %s" % sorted(ids), held == ids)

# The words, as the table holds them (UTF-16).
data = open(exe, "rb").read()
for text in ["The Tockwise service started ",
             "The Tockwise service could not start Tockwise: ",
             "Tockwise ended while the service was running: ",
             "Tockwise did not end within 10 seconds of the stop request and was ended by force.",
             "The Tockwise service stopped: "]:
    check("the words '%s'" % text.strip(), text.encode("utf-16-le") in data)
# The message file names the same words.
source = open(mc).read()
check("the .mc lists every id", all("MessageId=%d\n" % i in source for i in ids))
sys.exit(1 if failed else 0)
PY

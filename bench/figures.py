#!/usr/bin/env python3
"""Turns what bench/run collected in one directory into the table of figures.

    bench/figures.py OUT [--cpu-seconds N]

Pairs the simulator's line-feed logs (*.lf: unix time of the write that held
a line's line feed, 1 for a GGA, the line) with Tockwise's own logs (*.log:
each setting line is stamped right after the clock was set; Wine does not
change the clock, so the stamp is host time) by the sentence text. Prints a
Markdown table; a figure whose input is missing reads "not run".
"""
import os
import re
import statistics
import subprocess
import sys

SETTING = re.compile(
    r"^(\d\d):(\d\d):(\d\d)\.(\d\d\d)z System time synchronized at [0-9:]*z \((.*)\)\s*$")


def checksum_ok(text):
    if not text.startswith("$") or "*" not in text:
        return False
    body, _, given = text[1:].partition("*")
    total = 0
    for ch in body:
        total ^= ord(ch)
    return given == "%02X" % total


def good_gga(text):
    fields = text.split(",")
    return text.startswith("$GPGGA,") and checksum_ok(text) and len(fields) > 6 and fields[6] == "1"


def read_lf(path):
    lines = []
    with open(path, encoding="ascii", errors="replace") as f:
        for row in f:
            parts = row.rstrip("\n").split(" ", 2)
            if len(parts) == 3:
                lines.append((float(parts[0]), parts[1] == "1", parts[2]))
    return lines


def read_settings(path):
    settings = []
    with open(path, encoding="latin-1") as f:
        for row in f:
            m = SETTING.match(row)
            if m:
                h, mi, s, ms, text = m.groups()
                settings.append((int(h) * 3600 + int(mi) * 60 + int(s) + int(ms) / 1000.0, text))
    return settings


def delays_ms(out, name):
    """Delays from line feed to setting in ms, and the count of good GGAs sent."""
    lf = read_lf(os.path.join(out, name + ".lf"))
    sent = {text[1:]: when for when, is_gga, text in lf if is_gga and good_gga(text)}
    delays = []
    for stamp, text in read_settings(os.path.join(out, name + ".log")):
        if text in sent:
            delay = stamp - sent[text] % 86400
            delay -= 86400 * round(delay / 86400)  # across midnight
            # The stamp is cut to the millisecond: the setting was within
            # the millisecond after it.
            delays.append(max(0.0, delay * 1000.0))
    return delays, len(sent)


def p95(values):
    ordered = sorted(values)
    return ordered[max(0, -(-95 * len(ordered) // 100) - 1)]


def latency(out, name, label):
    try:
        delays, _ = delays_ms(out, name)
    except OSError:
        return [label, "not run", ""]
    if not delays:
        return [label, "no settings", ""]
    return [label + " (n = %d)" % len(delays),
            "median %.1f ms, p95 %.1f ms, max %.1f ms"
            % (statistics.median(delays), p95(delays), max(delays)),
            "median <= 5 ms, p95 <= 20 ms"]


def corrections(out, name, label):
    """How close the corrections in the statistics file come to the simulator's."""
    try:
        expect = dict(line.split() for line in open(os.path.join(out, name + ".expect")))
        rows = [line.split(",") for line in open(os.path.join(out, name + "-stats.csv"))][1:]
    except OSError:
        return [label, "not run", ""]
    off = [abs(int(row[1]) - float(expect[row[0]])) for row in rows if row[0] in expect]
    if not off:
        return [label, "no rows", ""]
    close = sum(1 for x in off if x <= 5)
    return [label + " (n = %d)" % len(off),
            "%d within 5 ms (%.0f %%); median %.1f ms, max %.1f ms off"
            % (close, 100.0 * close / len(off), statistics.median(off), max(off)),
            "90 % within 5 ms"]


def staleness(out, name, label):
    try:
        delays, sent = delays_ms(out, name)
    except OSError:
        return [label, "not run", ""]
    if not delays:
        return [label, "no settings of %d good GGAs" % sent, ""]
    return [label,
            "largest age %.1f ms (median %.1f ms); %d of %d good GGAs acted on (%.0f %%)"
            % (max(delays), statistics.median(delays), len(delays), sent, 100.0 * len(delays) / sent),
            "no age above 500 ms"]


BURSTS = [
    ("9600-rmc-vtg-gga", "9600 bd, RMC VTG GGA GSA GSV GSV GSV GLL"),
    ("4800-rmc-vtg-gsa-gga", "4800 bd, RMC VTG GSA GGA GSV"),
    ("115200-rmc-vtg-gga", "115200 bd, RMC VTG GGA GSA GSV GSV GSV GLL"),
    ("9600-rmc-gga-vtg", "9600 bd, RMC GGA VTG GSA GSV GSV GSV GLL"),
    ("115200-10hz", "115200 bd, 10 Hz: GGA RMC GSA GSV every 100 ms"),
    ("38400-zeus", "38400 bd, bundg_zeus_9.nmea (36 lines/s)"),
]


def burst(out, name, label):
    label = "Delay line feed to setting, " + label
    try:
        delays, sent = delays_ms(out, "burst-" + name)
    except OSError:
        return [label, "not run", ""]
    if not delays:
        return [label, "no settings of %d good GGAs" % sent, ""]
    return [label,
            "median %.1f ms, p95 %.1f ms, max %.1f ms; %d of %d good GGAs acted on"
            % (statistics.median(delays), p95(delays), max(delays), len(delays), sent),
            "p95 <= 5 ms, max <= 20 ms, all acted on"]


def samples(path):
    with open(path) as f:
        return [tuple(float(x) for x in row.split()) for row in f if row.strip()]


def cpu(out, variant, what):
    try:
        clk = float(open(os.path.join(out, "clk_tck")).read())
        own = samples(os.path.join(out, "cpu-%s.samples" % variant))
        server = samples(os.path.join(out, "server-%s.samples" % variant))
    except (OSError, ValueError):
        return [["CPU, " + what, "not run", ""]]
    if len(own) < 2 or len(server) < 2:
        return [["CPU, " + what, "too few samples", ""]]

    def share(s, first, last):
        return 100.0 * sum(s[-1][k] - s[0][k] for k in range(first, last + 1)) / clk / (
            s[-1][0] - s[0][0])

    wall = (own[-1][0] - own[0][0]) / 60.0
    rss = [s[3] for s in own]
    return [["CPU, %s at 4800 bd, %.0f min" % (what, wall),
             "Tockwise.exe %.2f %% of a core (user %.2f %%, system %.2f %%); the wineserver %.2f %%"
             % (share(own, 1, 2), share(own, 1, 1), share(own, 2, 2), share(server, 1, 2)),
             "< 0.5 % of a core"],
            ["Resident size of Tockwise.exe, " + what,
             "first %d KiB, last %d KiB, largest %d KiB" % (rss[0], rss[-1], max(rss)), "flat"]]


def harness_counts(path):
    with open(path) as f:
        words = f.read().split()
    return {words[i]: float(words[i + 1]) for i in range(0, len(words) - 1, 2)}


def total_ir(path):
    with open(path) as f:
        for row in f:
            if row.startswith("totals:"):
                return float(row.split()[1])
    raise ValueError("no totals in " + path)


def inclusive_ir(path, function):
    text = subprocess.run(["callgrind_annotate", "--inclusive=yes", path], capture_output=True,
                          text=True, check=True).stdout
    for row in text.splitlines():
        if ":" + function + "(" in row:
            return float(row.split()[0].replace(",", ""))
    return 0.0


def instructions(out):
    rows = []
    try:
        live = harness_counts(os.path.join(out, "cost_live.txt"))
        live_ir = total_ir(os.path.join(out, "cg.live"))
        checks = inclusive_ir(os.path.join(out, "cg.live"), "SyncClockFromGga")
        busy = harness_counts(os.path.join(out, "cost_capture.txt"))
        busy_ir = total_ir(os.path.join(out, "cg.capture"))
    except (OSError, ValueError, subprocess.CalledProcessError):
        return [["Instructions (callgrind)", "not run", ""]]
    rows.append(["Instructions per received byte, framing and checks, 1 Hz receiver at 4800 bd",
                 "%.1f (%d bytes, %d of %d GGAs handed on)"
                 % (live_ir / live["bytes"], live["bytes"], live["handed"], live["gga"]), ""])
    rows.append(["Instructions per GGA in the checks (SyncClockFromGga, interval not passed)",
                 "%.0f; all work per second of that receiver %.0f"
                 % (checks / live["handed"], live_ir / live["gga"]), ""])
    rows.append(["Instructions per received byte, bundg_zeus_9.nmea at 38400 bd",
                 "%.1f (%d bytes, %d GGAs handed on)"
                 % (busy_ir / busy["bytes"], busy["bytes"], busy["handed"]), ""])
    return rows


def heap(out):
    try:
        text = open(os.path.join(out, "heap.txt")).read()
    except OSError:
        return [["Heap after start-up", "not run", ""]]
    after = re.search(r"after start-up (\d+)", text)
    start = re.search(r"at start-up (\d+)", text)
    run = re.search(r"simulated run ([\d.]+) min, exit code (\d+), (\d+) settings", text)
    if not (after and start and run):
        return [["Heap after start-up", "no figures", ""]]
    return [["Heap: allocations by the program over %.0f simulated min (%s settings)"
             % (float(run.group(1)), run.group(3)),
             "%s after start-up (%s during it)" % (after.group(1), start.group(1)), "0"]]


def main():
    out = sys.argv[1]
    rows = [latency(out, "paced", "Latency line feed to setting, paced at 4800 bd"),
            latency(out, "whole", "Latency line feed to setting, whole line at once"),
            corrections(out, "whole", "Corrections in Tockwise-stats.csv against the expected"),
            staleness(out, "busy", "Staleness, 36 lines/s (bundg_zeus_9.nmea) at 38400 bd"),
            staleness(out, "ten", "Staleness, 10 lines/s at 9600 bd")]
    rows += [burst(out, name, label) for name, label in BURSTS]
    rows += cpu(out, "gga", "a GGA a second")
    rows += cpu(out, "extra", "a GGA and 4 more sentences a second")
    rows += instructions(out)
    rows += heap(out)
    print("| Figure | Measured | Goal |")
    print("|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")


if __name__ == "__main__":
    main()

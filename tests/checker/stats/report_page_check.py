#!/usr/bin/env python3
"""Checks the statistics page as headless Chromium drew it.

report_page_check.py PAGE.png DOM.html PRINTED.txt
- the screenshot is not blank and shows each plot's marks in their colours
  (correction points, drift points, the fitted line, both histograms' bars)
  and the axes;
- the page's summary (the text of <pre id="summary"> in the DOM Chromium
  built) is, line for line, what TockwiseCheck --report printed, and every
  number printed appears in it.
"""
import html
import re
import struct
import sys
import zlib


def read_png(path):
    """Width, height and rows of (r, g, b) of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, chunks, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, header
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(chunks))
    stride = width * step
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up = previous[i]
            corner = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                guess = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + guess) & 255
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, step)])
        previous = line
    return width, height, rows


MARKS = {  # the page's colours: what each one draws
    "correction points": (0x1F, 0x5F, 0xBF),
    "drift points": (0x2A, 0x8A, 0x3A),
    "fitted drift line": (0xD0, 0x30, 0x30),
    "correction bars": (0xE0, 0x8A, 0x1E),
    "delay bars": (0x8A, 0x4F, 0xB0),
    "axes and labels": (0x33, 0x33, 0x33),
}
LEAST = {"correction points": 200, "drift points": 200, "fitted drift line": 300,
         "correction bars": 500, "delay bars": 500, "axes and labels": 2000}


def check_screenshot(path):
    width, height, rows = read_png(path)
    counts = {name: 0 for name in MARKS}
    blank = 0
    for row in rows:
        for pixel in row:
            if pixel == (255, 255, 255):
                blank += 1
                continue
            for name, colour in MARKS.items():
                if all(abs(a - b) <= 10 for a, b in zip(pixel, colour)):
                    counts[name] += 1
    print("screenshot %dx%d, %.1f%% not white; pixels by mark: %s"
          % (width, height, 100.0 * (1 - blank / (width * height)), counts))
    assert blank < 0.97 * width * height, "the page is blank"
    for name, least in LEAST.items():
        assert counts[name] >= least, "too few pixels of the %s: %d" % (name, counts[name])


def check_numbers(dom_path, printed_path):
    dom = open(dom_path, encoding="utf-8").read()
    printed = open(printed_path, encoding="utf-8").read()
    found = re.search(r'<pre id="summary">(.*?)</pre>', dom, re.S)
    assert found, "no summary on the page"
    shown = html.unescape(found.group(1))
    summary = printed[:printed.index("The page with the plots")]
    assert shown == summary, "the page's summary differs:\n%s\n---\n%s" % (shown, summary)
    numbers = re.findall(r"[-+]?\d+(?:\.\d+)?", summary)
    assert len(numbers) > 20, numbers
    assert all(number in shown for number in numbers)
    assert dom.count("<svg") == 4, "four plots"
    print("the page's summary equals the printed one (%d numbers)" % len(numbers))


if __name__ == "__main__":
    check_screenshot(sys.argv[1])
    check_numbers(sys.argv[2], sys.argv[3])

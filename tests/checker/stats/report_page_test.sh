#!/usr/bin/env bash
# The statistics page rendered by headless Chromium, offline: a screenshot
# that shows the four plots (their points, bars, fitted line and axes) and a
# page whose summary is, line for line, what TockwiseCheck --report printed.
# Usage: report_page_test.sh PATH/TO/report_page_tool
set -euo pipefail

tool=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tool" "$work"
page="file://$work/Tockwise-stats.html"
flags=(--headless --no-sandbox --disable-gpu --disable-quic --no-first-run
       --disable-background-networking --disable-component-update --disable-sync
       --user-data-dir="$work/profile" --hide-scrollbars --window-size=1000,2000)
timeout 120 nice chromium "${flags[@]}" --screenshot="$work/page.png" "$page" 2>"$work/chromium.log" >/dev/null
timeout 120 nice chromium "${flags[@]}" --dump-dom "$page" 2>>"$work/chromium.log" >"$work/dom.html"
python3 "$here/report_page_check.py" "$work/page.png" "$work/dom.html" "$work/printed.txt"

#!/usr/bin/env bash
# Tockwise.exe with Statistics=1 under Wine, against the simulated receiver
# (5 Hz, times in hundredths, GPSTimeOffsetMs=500 so that Wine accepts every
# setting): each setting's row in Tockwise-stats.csv holds the correction the
# simulator expects from when it wrote the GGA's line feed, every one within
# 50 ms (a wrong correction is hundreds of ms off; how close they come on a
# quiet machine is a figure of bench/run, not a test); a run by hand and then one in service mode append to the same file; the
# console and the log say nothing of it.
source "$(dirname "$0")/lib.sh"
build=$1
sim=$SANDBOX_REPO/tools/gps_receiver_sim
dir=$(unix_path_of 'C:\statsfile') || exit 1
csv=$dir/Tockwise-stats.csv
mkdir -p "$dir" && cp "$build/Tockwise.exe" "$dir/" || exit 1
printf '[Tockwise]\r\nGPSComPort=1\r\nGPSBaudRate=9600\r\nGPSTSyncInterval=0\r\n%s\r\n%s\r\n' \
  GPSTimeOffsetMs=500 Statistics=1 >"$dir/Tockwise.ini"

feed=$(com_pty 1) || exit 1
"$sim" --order GGA,RMC,GSA --hz 5 --baud 9600 --duration 90 --expect "$dir/expect.txt" \
  --offset-ms 500 "$feed" >"$dir/sim.log" 2>&1 &
sim_pid=$!

rows() {
  if [[ -f $csv ]]; then tail -n +2 "$csv" | wc -l; else echo 0; fi
}

# run NAME DIR ARGS...: runs Tockwise.exe from DIR until it has added 25
# rows (or 30 s went by), then stops it with the flag file.
run() {
  local name=$1 cwd=$2 before
  shift 2
  before=$(rows)
  (cd "$cwd" && wine_run "$@" >"$dir/out-$name.txt" 2>&1; echo $? >"$dir/exit-$name.txt") &
  wait_for "[ \$(rows) -ge $((before + 25)) ]" 30
  : >"$dir/Shutdown.flg"
  check "$name: Tockwise ends on the flag file" wait_for "[ -s '$dir/exit-$name.txt' ]" 15
  check "$name: rows were added" test "$(rows)" -gt "$before"
}

run by_hand "$dir" "$dir/Tockwise.exe"
cp "$csv" "$dir/first-run.csv"
wine reg add 'HKLM\SOFTWARE\Marlwick\Tockwise' /v InstallPath /t REG_SZ /d 'C:\statsfile\' /f \
  >/dev/null
mkdir -p "$SANDBOX_RUN/elsewhere"
run service_mode "$SANDBOX_RUN/elsewhere" 'C:\statsfile\Tockwise.exe' @
kill "$sim_pid" 2>/dev/null
wait "$sim_pid" 2>/dev/null

check "the first run's rows are kept: the second run appended" \
  cmp -n "$(stat -c %s "$dir/first-run.csv")" "$dir/first-run.csv" "$csv"
for name in by_hand service_mode; do
  check "$name: the console says nothing of the statistics" \
    test "$(grep -ci 'statistic\|stats' "$dir/out-$name.txt")" -eq 0
done
check "the log says nothing of the statistics" test "$(grep -ci 'statistic' "$dir/Tockwise.log")" -eq 0

# pass and fail lines count; an info line is only shown.
while read -r word msg; do
  case $word in pass | fail) "$word" "$msg" ;; *) echo "$word $msg" ;; esac
done < <(python3 - "$csv" "$dir/expect.txt" <<'PY'
import statistics, sys
data = open(sys.argv[1], "rb").read()
expect = dict(line.split() for line in open(sys.argv[2]).read().splitlines())
lines = data.split(b"\r\n")
print("pass" if data.endswith(b"\r\n") and b"\n" not in data.replace(b"\r\n", b"") else "fail",
      "every line ends in CR LF")
print("pass" if lines[0] == b"utc,correction_ms,delay_ms,age_ms,talker,quality,satellites,hdop,"
      b"interval_min,correction_us,clock_reading" else "fail", "the header comes first, once:",
      lines[0].decode())
rows = [line.decode().split(",") for line in lines[1:-1]]
print("pass" if len(rows) >= 40 else "fail", f"{len(rows)} rows from the two runs")
off, unmatched, other, late = [], [], [], []
for utc, correction, delay, age, *rest in rows:
    if utc not in expect:
        unmatched.append(utc)
        continue
    off.append(abs(int(correction) - float(expect[utc])))
    if off[-1] > 5:
        late.append(f"{utc} {correction} (expected {expect[utc]}, delay {delay})")
    # Wine has GetSystemTimePreciseAsFileTime: the microseconds are the
    # correction's (rounded), cut to the ms in correction_ms.
    exact = (len(rest) == 7 and rest[6] == "precise"
             and abs(int(rest[5]) - 1000 * int(correction)) <= 1000)
    if int(delay) > 50 or age != "500" or rest[:5] != ["GP", "1", "08", "0.9", "0"] or not exact:
        other.append(",".join([utc, correction, delay, age, *rest]))
print("pass" if not unmatched else "fail",
      f"every row's utc is a value the simulator expects ({len(unmatched)} not: {unmatched[:3]})")
# A wrong correction is off by tens or hundreds of ms in every row; a row a
# few ms late is the shared machine holding Wine up between the simulator's
# write and Tockwise's read (delay_ms, Tockwise's own part, stays 0 or 1).
close = sum(1 for x in off if x <= 5)
print("pass" if off and max(off) <= 50 else "fail",
      f"every correction within 50 ms of the expected: median {statistics.median(off or [0]):.1f}"
      f" ms, largest {max(off or [0]):.1f} ms over {len(off)} rows")
print(f"info: corrections within 5 ms of the expected: {close} of {len(off)} {late[:4]}")
print("pass" if not other else "fail",
      f"delay within 50 ms, age and the receiver's fields ({other[:3]})")
fractions = {row[0][20:23] for row in rows}
print("pass" if fractions == {"100", "300", "500", "700", "900"} else "fail",
      f"the 5 Hz fractions count: milliseconds set {sorted(fractions)}")
PY
)
summary

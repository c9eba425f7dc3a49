#!/usr/bin/env bash
# The guide's quotations against the code (tests/packaging/guide_quotes_check.py with
# the table tests/packaging/guide_quotes.txt), then the same check on guides with one
# fault each, which it must name.
#   guide_quotes_test.sh REPO
repo=$1
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
# The guide is kept with CR LF line ends; the faults below are made on LF ones.
tr -d '\r' <"$repo/packaging/README.txt" >"$work/guide.txt"

echo "--- the guide as it is"
python3 "$here/guide_quotes_check.py" "$repo" || failed=1

# name | sed expression applied to the guide | what the check must say
faults=(
  "a log line with a changed word|s/there is no such port (error 2)/there is no such device (error 2)/|the guide quotes a text that no row covers: \"COM3 cannot be opened: there is no such device"
  "a TockwiseCheck verdict that it does not print|s/\"its driver refused the line settings\"/\"its driver refused the port\"/|the guide quotes a text that no row covers: \"its driver refused the port\""
  "a default that is not Tockwise's|s/^GPSTimeOffsetMs=1000\$/GPSTimeOffsetMs=500/|not in the guide: GPSTimeOffsetMs=1000"
  "a range that is not Tockwise's|s/from 1 to 99 (at most 8)/from 1 to 9 (at most 8)/|not in the guide: a list of fix qualities from 1 to 99 (at most 8)"
  "an exit code that is not TockwiseCheck's|s/1 none, 2 bad arguments/1 none, 3 bad arguments/|not in the guide: Exit code: 0"
  "an option TockwiseCheck does not take|s/--seconds S (listen/--verbose (listen/|the guide names an option that no row covers: --verbose"
  "a key Tockwise does not read|s/^LogPath=\$/LogFolder=/|the guide names a key that no row covers: LogFolder"
  "a heading a message points to, renamed|s/^If the service stops\r\?\$/When the service stops/|not in the guide: If the service stops"
  "an install.cmd exit code shown with another number|s/^  8  running, but/  9  running, but/|the guide's exit code table has no line '  8  running, but"
  "a package refusal it does not give|s/is refused: give the number of the COM port/is refused: give the COM port/|the guide quotes a text that no row covers: \"COMPORT=COM3 is refused: give the COM port"
  "a --write message it does not print|s/(error 5): nothing was written\./(error 5): nothing was changed./|the guide quotes a text that no row covers: \"TockwiseCheck cannot change"
  "the statistics key with another default|s/^Statistics=0\r\?\$/Statistics=1/|not in the guide: Statistics=0"
  "an event shown with another level|s/^  4    Warning /  4    Error   /|the guide's event table has no line '  4  Warning'"
  "an example line it does not print|s/is not a whole number from -5000 to 5000; using 1000/is not a number; using 1000/|not in the guide: Tockwise.ini: GPSTimeOffsetMs"
)
for fault in "${faults[@]}"; do
  IFS='|' read -r name expression expected <<<"$fault"
  echo "--- $name"
  sed "$expression" "$work/guide.txt" >"$work/README.txt"
  if cmp -s "$work/README.txt" "$work/guide.txt"; then
    echo "FAIL: the fault '$name' changed nothing in the guide"
    failed=1
    continue
  fi
  python3 "$here/guide_quotes_check.py" "$repo" "$work/README.txt" >"$work/out" 2>&1
  rc=$?
  sed 's/^/  /' "$work/out"
  if ((rc != 1)) || ! grep -qF -- "$expected" "$work/out"; then
    echo "FAIL: $name: expected exit code 1 (was $rc) and: $expected"
    failed=1
  fi
done

# A row whose text the guide has but no program says.
echo "--- a row for a text no program says"
{ cat "$work/guide.txt"; echo '"the clock is right"'; } >"$work/README.txt"
{ cat "$here/guide_quotes.txt"; echo "Tockwise | the clock is right"; } >"$work/table.txt"
python3 "$here/guide_quotes_check.py" "$repo" "$work/README.txt" "$work/table.txt" >"$work/out" 2>&1
rc=$?
sed 's/^/  /' "$work/out"
if ((rc != 1)) || ! grep -qF "Tockwise does not say: the clock is right" "$work/out"; then
  echo "FAIL: a row for a text no program says: expected it named"
  failed=1
fi

# An exit code the script neither lists nor gives.
echo "--- an exit code row the script does not have"
{ cat "$work/guide.txt"; echo "  99  the receiver is asleep"; } >"$work/README.txt"
{ cat "$here/guide_quotes.txt"; echo "exitcode | install.cmd 99 the receiver is asleep"; } >"$work/table.txt"
python3 "$here/guide_quotes_check.py" "$repo" "$work/README.txt" "$work/table.txt" >"$work/out" 2>&1
rc=$?
sed 's/^/  /' "$work/out"
if ((rc != 1)) || ! grep -qF "install.cmd does not list exit code 99 as: the receiver is asleep" "$work/out" ||
  ! grep -qF "install.cmd never ends with exit code 99" "$work/out"; then
  echo "FAIL: an exit code row the script does not have: expected it named"
  failed=1
fi

((failed == 0)) && echo "guide quotes: all passed"
exit "$failed"

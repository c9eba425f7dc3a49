#!/usr/bin/env bash
# The guides' quotations against the code (tests/packaging/guide_quotes_check.py with
# the table tests/packaging/guide_quotes.txt), then the same check on guides with one
# fault each, in README.txt or in DEPLOY.txt, which it must name.
#   guide_quotes_test.sh REPO
repo=$1
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
# The guides are kept with CR LF line ends; the faults below are made on LF ones.
tr -d '\r' <"$repo/packaging/README.txt" >"$work/guide.txt"
tr -d '\r' <"$repo/packaging/DEPLOY.txt" >"$work/deploy.txt"

echo "--- the guide as it is"
python3 "$here/guide_quotes_check.py" "$repo" || failed=1

# file | name | sed expression applied to that guide | what the check must say
faults=(
  "README|a log line with a changed word|s/there is no such port (error 2)/there is no such device (error 2)/|the guide quotes a text that no row covers: \"COM3 cannot be opened: there is no such device"
  "README|a TockwiseCheck verdict that it does not print|s/\"its driver refused the line settings\"/\"its driver refused the port\"/|the guide quotes a text that no row covers: \"its driver refused the port\""
  "README|a default that is not Tockwise's|s/^GPSTimeOffsetMs=1000\$/GPSTimeOffsetMs=500/|the guide's settings list has no line GPSTimeOffsetMs=1000"
  "README|a range that is not Tockwise's|s/from 1 to 99 (at most 8)/from 1 to 9 (at most 8)/|not in the guide: a list of fix qualities from 1 to 99 (at most 8)"
  "README|an exit code that is not TockwiseCheck's|s/2 bad arguments, 3 --write/3 bad arguments, 3 --write/|not in the guide: Exit code: 0"
  "README|an option TockwiseCheck does not take|s/--seconds S (\"listen/--verbose (\"listen/|the guide names an option that no row covers: --verbose"
  "README|a listening time TockwiseCheck does not take|s/once found (1 to 3600, default 10)/once found (more than 10)/|the guide quotes a text that no row covers: \"listen S seconds to a receiver once found (more than 10)\""
  "README|a key Tockwise does not read|s/^LogPath=\$/LogFolder=/|the guide names a key that no row covers: LogFolder"
  "README|a heading a message points to, renamed|s/^If the service stops\r\?\$/When the service stops/|the guide has no heading If the service stops"
  "README|a --write message it does not print|s/\"TockwiseCheck cannot change/\"TockwiseCheck could not change/|the guide quotes a text that no row covers: \"TockwiseCheck could not change"
  "README|the statistics key with another default|s/^Statistics=0\r\?\$/Statistics=1/|not in the guide: Statistics=0"
  "README|an example line it does not print|s/is not a whole number from -5000 to 5000; using 1000/is not a number; using 1000/|not in the guide: Tockwise.ini: GPSTimeOffsetMs"
  "README|the restart reminder in another form|s/then net start SvcTockwise)\./then sc start SvcTockwise)./|not in the guide: Tockwise reads Tockwise.ini only at its start: restart it"
  "README|a summary line of --report it does not print|s/\"gaps where nothing was set\"/\"gaps where the clock was not set\"/|the guide quotes a text that no row covers: \"gaps where the clock was not set\""
  "README|an install.cmd message it does not give|s/\"The service is marked for deletion\"/\"The service is being deleted\"/|the guide quotes a text that no row covers: \"The service is being deleted\""
  "DEPLOY|an install.cmd exit code shown with another number|s/^  8  running, but/  9  running, but/|the guide's exit code table has no line '  8  running, but"
  "DEPLOY|an uninstall.cmd exit code shown with other words|s/^  9  the service runs another folder's/  9  the service runs another PC's/|the guide's exit code table has no line '  9  the service runs another folder's"
  "DEPLOY|a package refusal it does not give|s/^refused: give the number of the COM port/refused: give the COM port/|the guide quotes a text that no row covers: \"COMPORT=COM3 is refused: give the COM port"
  "DEPLOY|an upgrade refusal it does not give|s/\"A newer version of Tockwise is/\"A newer version is/|the guide quotes a text that no row covers: \"A newer version is"
  "DEPLOY|an event shown with another level|s/^  4    Warning /  4    Error   /|the guide's event table has no line '  4  Warning'"
  "DEPLOY|an event id the programs do not write|s/^  112  Warning /  113  Warning /|the guide's event table has no line '  112  Warning'"
  "DEPLOY|the /quiet log's heading as it is not written|s/\"=== install.cmd \/quiet\"/\"=== install \/quiet\"/|the guide quotes a text that no row covers: \"=== install /quiet\""
  "DEPLOY|a property the package does not take|s/^    TALKERS       GPSTalkers/    TALKER        GPSTalkers/|not in the guide: TALKERS GPSTalkers"
)
for fault in "${faults[@]}"; do
  IFS='|' read -r file name expression expected <<<"$fault"
  echo "--- $name ($file.txt)"
  cp "$work/guide.txt" "$work/README.txt"
  cp "$work/deploy.txt" "$work/DEPLOY.txt"
  original=$work/guide.txt
  [[ $file == DEPLOY ]] && original=$work/deploy.txt
  sed "$expression" "$original" >"$work/$file.txt"
  if cmp -s "$work/$file.txt" "$original"; then
    echo "FAIL: the fault '$name' changed nothing in $file.txt"
    failed=1
    continue
  fi
  python3 "$here/guide_quotes_check.py" "$repo" "$work/README.txt" "$here/guide_quotes.txt" \
    "$work/DEPLOY.txt" >"$work/out" 2>&1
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

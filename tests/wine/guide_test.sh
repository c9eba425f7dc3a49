#!/usr/bin/env bash
# The user guide's set-up from the zip (README.txt, section 3), walked as a new
# user walks it, from the release zip alone: unpack into Program Files,
# TockwiseCheck.exe --port 4 on a receiver that sends $GNGGA at 9600 bd 0.45 s
# into each second, Tockwise.ini made from the sample with the lines
# TockwiseCheck printed, install.cmd, the first setting in Tockwise.log, and
# the statistics page (section 5). Each step takes only what the one before
# left, so a step that stops working fails the ones after it too.
# Under Wine a setting more than 0.5 s from the clock fails: the first setting
# succeeds only with the offset TockwiseCheck measured (the default 1000 ms
# would be 0.55 s off).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/install_lib.sh"
build=$1
sim=$SANDBOX_REPO/tools/gps_receiver_sim
win_dir='C:\Program Files\Tockwise'
dir=$(unix_path_of "$win_dir")
log=$dir/Tockwise.log
# The GGA's line feed 200 ms after the second: its burst begins within the
# 150 ms receivers take, so TockwiseCheck keeps the PC clock's figure.
phase_ms=200
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")

# in_folder NAME CMD...: runs CMD in the install folder as from a prompt there;
# its output (CR removed) in $SANDBOX_RUN/NAME.out and, indented, here.
in_folder() {
  local name=$1 rc
  shift
  (cd "$dir" && WINE_RUN_TIMEOUT=120 wine_run "$@") >"$SANDBOX_RUN/$name.raw" 2>&1
  rc=$?
  tr -d '\r' <"$SANDBOX_RUN/$name.raw" >"$SANDBOX_RUN/$name.out"
  sed "s/^/  $name: /" "$SANDBOX_RUN/$name.out"
  return "$rc"
}
said() { grep -qxF -- "$2" "$SANDBOX_RUN/$1.out"; } # NAME LINE
stop_here() {
  kill "$sim_pid" 2>/dev/null
  summary
  exit
}

# --- unpack the zip into Program Files ----------------------------------------
unpack() {
  cmake --build "$build" --target package >"$SANDBOX_RUN/package.log" 2>&1 || {
    tail -n 20 "$SANDBOX_RUN/package.log"
    fail "the package target builds the release zip"
    return 1
  }
  local zip=$build/Tockwise-$version-win64.zip listing file
  [[ -f $zip ]] || {
    fail "the release zip Tockwise-$version-win64.zip exists"
    return 1
  }
  listing=$(unzip -Z1 "$zip")
  for file in Tockwise.exe SvcTockwise.exe TockwiseCheck.exe install.cmd uninstall.cmd \
    Tockwise.ini.sample README.txt; do
    check "the zip holds $file, as the guide lists" grep -qxF "$file" <<<"$listing"
  done
  mkdir -p "$dir" && unzip -q "$zip" -d "$dir" || {
    fail "unzip into $win_dir"
    return 1
  }
  check "the guide names its version" grep -q "^Version $version: the user guide" "$dir/README.txt"
}

# --- TockwiseCheck.exe --port 4 -------------------------------------------------
find_receiver() {
  local feed
  feed=$(com_pty 4) || {
    fail "COM4 on a pty"
    return 1
  }
  "$sim" --talker GN --phase "0.$phase_ms" --baud 9600 --duration 100 "$feed" \
    >"$SANDBOX_RUN/sim.log" 2>&1 &
  sim_pid=$!
  sleep 1
  in_folder check TockwiseCheck.exe --port 4 --seconds 5
  local rc=$?
  check "TockwiseCheck finds the receiver: exit code 0 (was $rc)" test "$rc" -eq 0
  check "its first line names the version" \
    test "$(head -n 1 "$SANDBOX_RUN/check.out")" = \
    "TockwiseCheck $version: looking for a GPS receiver on COM4."
  check "it prints the heading of the lines to use" \
    said check "For Tockwise.ini, section [Tockwise], the receiver on COM4:"
  suggested=$(sed -n '/the receiver on COM4:$/,/^[^ ]/s/^  \([A-Za-z]*=.*\)$/\1/p' \
    "$SANDBOX_RUN/check.out")
  local offset
  offset=$(sed -n 's/^GPSTimeOffsetMs=//p' <<<"$suggested")
  check "it suggests port, speed and talker" test "$(grep -v GPSTimeOffsetMs <<<"$suggested")" = \
    "$(printf 'GPSComPort=4\nGPSBaudRate=9600\nGPSTalkers=GN')"
  # Never early; late by what a busy machine adds. A wrong offset is hundreds
  # of ms off.
  check "it suggests an offset within -20..+100 ms of the receiver's delay (was ${offset:-none})" \
    test -n "$offset" -a "${offset:-0}" -ge $((phase_ms - 20)) -a "${offset:-0}" -le $((phase_ms + 100))
  [[ -n $suggested ]]
}

# --- Tockwise.ini from the sample, with the lines TockwiseCheck printed ---------
# set_key FILE KEY=VALUE: the line of KEY replaced, as an editor would (CR LF kept).
set_key() {
  local key=${2%%=*}
  sed -i "s/^$key=[^\r]*/$2/" "$1"
  grep -q "^$2"$'\r'"\?$" "$1"
}
write_ini() {
  in_folder copy cmd /c copy Tockwise.ini.sample Tockwise.ini >/dev/null
  [[ -f $dir/Tockwise.ini ]] || {
    fail "copy Tockwise.ini.sample Tockwise.ini"
    return 1
  }
  local line
  while read -r line; do
    check "Tockwise.ini: $line" set_key "$dir/Tockwise.ini" "$line"
  done <<<"$suggested"
}

# --- install.cmd, and the first setting -------------------------------------------
install_and_first_setting() {
  in_folder install cmd /c install.cmd
  local rc=$?
  # Wine's sc knows no failureflag: there install.cmd ends with 8, the service
  # running, and names that one failure (install_test.sh checks the same).
  check "install.cmd succeeds (exit code $rc: 0, or 8 for Wine's sc failureflag alone)" \
    test "$rc" -eq 0 -o "$rc" -eq 8 -a "$(grep -c '^Could not set' "$SANDBOX_RUN/install.out")" -eq 1 \
    -a "$(grep -c '(sc failureflag)\.' "$SANDBOX_RUN/install.out")" -eq 1
  check "install.cmd keeps the Tockwise.ini written before" said install "Tockwise.ini kept as it is."
  check "install.cmd reports the service running" grep -qF \
    "Service SvcTockwise is running (sc query: RUNNING)." "$SANDBOX_RUN/install.out"
  check "the log starts with Program startup" \
    wait_for '[ "$(head -n 1 "$log" 2>/dev/null | tr -d "\r" | cut -c15-)" = "Program startup" ]' 5
  check "the first setting is in the log within a minute" \
    wait_for '[ "$(syncs_in "$log")" -ge 1 ]' 60
  grep 'System time synchronized at' "$log" | head -n 1 | tr -d '\r' | sed 's/^/  log: /'
  check_fails "Windows refused no setting" grep -q 'Windows refuses' "$log"
}

# --- the statistics page -------------------------------------------------------
statistics_page() {
  # Settings every sentence, so that a few rows come within seconds.
  check "Tockwise.ini: Statistics=1" set_key "$dir/Tockwise.ini" Statistics=1
  check "Tockwise.ini: GPSTSyncInterval=0" set_key "$dir/Tockwise.ini" GPSTSyncInterval=0
  check "net stop SvcTockwise" wine_run net stop SvcTockwise
  check "the service stops" wait_for "service_is '1 0'" 10
  check "net start SvcTockwise" wine_run net start SvcTockwise
  local csv=$dir/Tockwise-stats.csv
  check "Tockwise-stats.csv gets its header and three rows" \
    wait_for '[ "$(wc -l <"$csv" 2>/dev/null || echo 0)" -ge 4 ]' 20
  in_folder report TockwiseCheck.exe --report Tockwise-stats.csv
  local rc=$?
  check "TockwiseCheck --report succeeds (exit code $rc)" test "$rc" -eq 0
  check "it summarises the file" grep -q '^Statistics of ' "$SANDBOX_RUN/report.out"
  check "it writes Tockwise-stats.html beside it" test -s "$dir/Tockwise-stats.html"
}

unpack || stop_here
find_receiver || stop_here
write_ini || stop_here
install_and_first_setting
statistics_page
wine_run net stop SvcTockwise >/dev/null 2>&1
stop_here

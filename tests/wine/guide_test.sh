#!/usr/bin/env bash
# The user guide's "Start here" (README.txt, section 2), walked step by step as
# a new user walks it, from the release zip alone: unpack into Program Files,
# TockwiseCheck.exe --port 4 on a receiver that sends $GNGGA at 9600 bd 0.2 s
# into each second, TockwiseCheck.exe --port 4 --write, the Windows Time step
# where TockwiseCheck says it applies, install.cmd, the first setting in
# Tockwise.log; then the statistics page (section 3). At each step the screen
# is compared with what the guide says it shows: each line the test expects
# must stand in the shipped guide's "Start here" and on the screen. Each step
# takes only what the one before left, so a step that stops working fails the
# ones after it too.
# Under Wine a setting more than 0.5 s from the clock fails: the first setting
# succeeds only with the offset TockwiseCheck measured (the default 1000 ms
# would be 0.8 s off).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/install_lib.sh"
build=$1
sim=$SANDBOX_REPO/tools/gps_receiver_sim
win_dir='C:\Program Files\Tockwise'
dir=$(unix_path_of "$win_dir")
log=$dir/Tockwise.log
# The GGA's line feed 110 ms after the second: its burst begins well within
# the 150 ms receivers take (at 38 ms), so TockwiseCheck keeps the PC clock's
# figure even when a loaded machine reads the burst or the line feed late.
phase_ms=110
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
# The shipped guide's "Start here", each line without its indent.
start_here=$SANDBOX_RUN/start_here.txt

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
# in_guide LINE: the line stands in "Start here" (indent aside).
in_guide() { grep -qxF -- "$1" "$start_here"; }
# begins FILE TEXT: a line of FILE begins with TEXT (indent aside).
begins() { sed 's/^ *//' "$1" | grep -q "^$(printf '%s' "$2" | sed 's/[][\.*^$/]/\\&/g')"; }
# on_screen NAME LINE: a line of NAME's output begins with LINE.
on_screen() { begins "$SANDBOX_RUN/$1.out" "$2"; }
# shows STEP NAME LINE: a line the guide shows for step STEP, and NAME's screen,
# begin with LINE (the numbers after it are the guide's example and this run's).
shows() {
  check "step $1: the guide shows: $3" begins "$start_here" "$3"
  check "step $1: the screen shows: $3" on_screen "$2" "$3"
}
# command STEP LINE: the command the test is about to run is the guide's.
says_to_run() { check "step $1: the guide says to run: $2" in_guide "$2"; }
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
  mkdir -p "$dir" && unzip -q "$zip" -d "$dir" || {
    fail "unzip into $win_dir"
    return 1
  }
  check "the guide names its version" grep -q "^Version $version: the user guide" "$dir/README.txt"
  tr -d '\r' <"$dir/README.txt" | sed -n '/^2\. Start here$/,/^3\. If you see/p' |
    sed 's/^ *//' >"$start_here"
  check "the guide has a Start here section" test "$(wc -l <"$start_here")" -gt 50
  says_to_run 1 '1. Unpack the zip into C:\Program Files\Tockwise\ (Windows asks for'
  local listed
  listed=$(sed -n '/The folder then holds:$/,/^2\. Open/s/^\([A-Za-z.]*\.[a-z]*\) .*/\1/p' "$start_here")
  for file in Tockwise.exe SvcTockwise.exe TockwiseCheck.exe install.cmd uninstall.cmd \
    Tockwise.ini.sample README.txt DEPLOY.txt; do
    check "step 1: the zip holds $file" grep -qxF "$file" <<<"$listing"
    check "step 1: the guide lists $file in the folder" grep -qxF "$file" <<<"$listed"
  done
  check "step 1: the guide lists nothing the zip lacks" \
    test "$(sort <<<"$listed")" = "$(sort <<<"$listing")"
  says_to_run 2 'cd /d "C:\Program Files\Tockwise"'
}

# --- step 3: TockwiseCheck.exe --port 4 ------------------------------------------
# suggested: the lines to use, as TockwiseCheck printed them.
find_receiver() {
  local feed
  feed=$(com_pty 4) || {
    fail "COM4 on a pty"
    return 1
  }
  "$sim" --talker GN --phase "0.$phase_ms" --baud 9600 --duration 240 "$feed" \
    >"$SANDBOX_RUN/sim.log" 2>&1 &
  sim_pid=$!
  sleep 1
  says_to_run 3 "TockwiseCheck.exe --port 4"
  in_folder check TockwiseCheck.exe --port 4
  local rc=$?
  check "step 3: TockwiseCheck finds the receiver: exit code 0 (was $rc)" test "$rc" -eq 0
  check "step 3: its first line is the guide's" \
    test "$(head -n 1 "$SANDBOX_RUN/check.out")" = "$(grep -m 1 '^TockwiseCheck [0-9]' "$start_here")"
  shows 3 check "TockwiseCheck $version: looking for a GPS receiver on COM4."
  shows 3 check "Each port is opened for reading only, for a few seconds, and closed again."
  shows 3 check "COM4: NMEA at 9600 bd"
  shows 3 check "GNGGA: 10, fix quality 1"
  shows 3 check "GGA line feed after the first byte of its burst, by the PC's steady clock:"
  shows 3 check "On a PC with no other time source, use GPSTimeOffsetMs="
  shows 3 check "100 ms), never ahead."
  shows 3 check "Setting the clock: this account holds the right to change the system time, so"
  shows 3 check "For Tockwise.ini, section [Tockwise], the receiver on COM4:"
  shows 3 check "GPSComPort=4"
  shows 3 check "GPSBaudRate=9600"
  shows 3 check "GPSTalkers=GN"
  shows 3 check "The offset is only as good as the PC clock was while measuring: set the clock"
  # The Windows Time line: the guide's step 3 shows one state, step 5 the other
  # ones and what to do about each.
  time_setters=$(sed -n 's/^Other time setters: the Windows Time service (W32Time) //p' \
    "$SANDBOX_RUN/check.out")
  local state_in_guide=
  case $time_setters in
    "is running.") state_in_guide="the Windows Time service (W32Time) is running" ;; # step 5
    "is not running.") state_in_guide="W32Time) is not running." ;;                   # step 3
    "is not installed.") state_in_guide="not installed, skip this step." ;;          # step 5
  esac
  check "step 3: the guide names the Windows Time service's state (was: ${time_setters:-none})" \
    grep -qF "${state_in_guide:-no such state}" <(tr '\n' ' ' <"$start_here")
  suggested=$(sed -n '/the receiver on COM4:$/,/^[^ ]/s/^  \([A-Za-z]*=.*\)$/\1/p' \
    "$SANDBOX_RUN/check.out")
  local offset
  offset=$(sed -n 's/^GPSTimeOffsetMs=//p' <<<"$suggested")
  check "step 3: it suggests port, speed and talker" \
    test "$(grep -v GPSTimeOffsetMs <<<"$suggested")" = "$(printf 'GPSComPort=4\nGPSBaudRate=9600\nGPSTalkers=GN')"
  # Never early; late by what a busy machine adds. A wrong offset is hundreds
  # of ms off.
  check "step 3: it suggests an offset within -20..+100 ms of the receiver's delay (was ${offset:-none})" \
    test -n "$offset" -a "${offset:-0}" -ge $((phase_ms - 20)) -a "${offset:-0}" -le $((phase_ms + 100))
  [[ -n $suggested ]]
}

# --- step 4: TockwiseCheck.exe --port 4 --write ----------------------------------
write_settings() {
  says_to_run 4 "TockwiseCheck.exe --port 4 --write"
  in_folder write TockwiseCheck.exe --port 4 --write
  local rc=$?
  check "step 4: --write succeeds: exit code 0 (was $rc)" test "$rc" -eq 0
  shows 4 write "For Tockwise.ini, section [Tockwise], the receiver on COM4:"
  shows 4 write 'Written into C:\Program Files\Tockwise\Tockwise.ini, a new file.'
  shows 4 write "Tockwise reads Tockwise.ini only at its start: restart it, or its service (as"
  shows 4 write "administrator: net stop SvcTockwise, then net start SvcTockwise)."
  check "step 4: the guide's restart form is the one of section 5" \
    grep -qxF "    net stop SvcTockwise" <(tr -d '\r' <"$dir/README.txt")
  [[ -f $dir/Tockwise.ini ]] || {
    fail "step 4: Tockwise.ini is written"
    return 1
  }
  # What --write wrote is what this run measured; the offset may differ from
  # step 3's by the scatter, port, speed and talker may not.
  local key line
  for key in GPSComPort GPSBaudRate GPSTalkers GPSTimeOffsetMs; do
    line=$(sed -n "s/^  \($key=.*\)$/\1/p" "$SANDBOX_RUN/write.out")
    check "step 4: Tockwise.ini holds ${line:-no $key line}, as printed" \
      test -n "$line" -a "$(ini_value "$dir/Tockwise.ini" "$key")" = "${line#*=}"
  done
}

# --- step 5: the Windows Time service -------------------------------------------------
windows_time() {
  if [[ $time_setters == "is running." ]]; then
    says_to_run 5 "sc stop w32time"
    says_to_run 5 "sc config w32time start= disabled"
    in_folder w32time_stop sc stop w32time
    in_folder w32time_config sc config w32time start= disabled
    shows 5 w32time_config "[SC] ChangeServiceConfig SUCCESS"
  else
    echo "  step 5: TockwiseCheck said W32Time $time_setters: the guide skips the step"
    check "step 5: the guide says when to skip it" \
      grep -qF "not running or not installed, skip this step." <(tr '\n' ' ' <"$start_here")
  fi
}

# --- step 6: install.cmd -----------------------------------------------------------
install_service() {
  says_to_run 6 "install.cmd"
  in_folder install cmd /c install.cmd
  local rc=$?
  check "step 6: install.cmd succeeds (exit code $rc)" test "$rc" -eq 0
  shows 6 install "Tockwise.ini kept as it is."
  shows 6 install "Event source Tockwise registered in the Application log."
  shows 6 install "Service SvcTockwise installed: automatic start, LocalSystem account."
  shows 6 install "Starting SvcTockwise ..."
  shows 6 install "Service SvcTockwise is running (sc query: RUNNING). Tockwise writes its log to"
  check "step 6: the running line ends as the guide says" grep -qxF \
    "Service SvcTockwise is running (sc query: RUNNING). Tockwise writes its log to Tockwise.log in this folder, or in the folder LogPath names in Tockwise.ini." \
    "$SANDBOX_RUN/install.out"
  check "step 6: the guide gives that ending" grep -qF \
    "Tockwise.log in this folder, or in the folder LogPath names in Tockwise.ini" \
    <(tr '\n' ' ' <"$start_here")
}

# --- step 7: the first setting in Tockwise.log ----------------------------------------
first_setting() {
  says_to_run 7 "notepad Tockwise.log"
  check "step 7: the log starts with Program startup" \
    wait_for '[ "$(head -n 1 "$log" 2>/dev/null | tr -d "\r" | cut -c15-)" = "Program startup" ]' 5
  check "step 7: the first setting is in the log within a minute" \
    wait_for '[ "$(syncs_in "$log")" -ge 1 ]' 60
  local first setting
  first=$(head -n 1 "$log" | tr -d '\r')
  setting=$(grep -m 1 'System time synchronized at' "$log" | tr -d '\r')
  echo "  log: $first"
  echo "  log: $setting"
  # The guide's sample lines, their times aside: the same form.
  local pattern='^[0-9][0-9]:[0-9][0-9]:[0-9][0-9]\.[0-9][0-9][0-9]z '
  check "step 7: the guide shows the startup line" grep -q "${pattern}Program startup$" "$start_here"
  check "step 7: the startup line has the guide's form" grep -q "${pattern}Program startup$" <<<"$first"
  check "step 7: the guide shows a setting line" \
    grep -q "${pattern}System time synchronized at [0-9:]*z (GPGGA,[0-9]*,\.\.\.\*47)$" "$start_here"
  check "step 7: the setting line has the guide's form" \
    grep -q "${pattern}System time synchronized at [0-9][0-9]:[0-9][0-9]:[0-9][0-9]z (GNGGA,[0-9.]*,.*\*[0-9A-F][0-9A-F])$" <<<"$setting"
  # "an empty line follows each setting": the line ends LF CR LF.
  check "step 7: an empty line follows the setting, as the guide says" \
    python3 -c 'import re, sys
sys.exit(not re.search(rb"System time synchronized at [^\n]*\)\n\r\n", open(sys.argv[1], "rb").read()))' "$log"
  check "step 7: the guide says so" in_guide "each setting (the setting's line ends with a line feed of its own). Then"
  check_fails "step 7: Windows refused no setting" grep -q 'Windows refuses' "$log"
}

# --- the statistics page (section 3) -------------------------------------------------
# set_key FILE KEY=VALUE: the line of KEY replaced, as an editor would (CR LF
# kept), or added at the end of a file that has none (as --write made it).
set_key() {
  local key=${2%%=*}
  if grep -q "^$key=" "$1"; then
    sed -i "s/^$key=[^\r]*/$2/" "$1"
  else
    printf '%s\r\n' "$2" >>"$1"
  fi
  grep -q "^$2"$'\r'"\?$" "$1"
}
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
  # Each line of the summary is one the guide explains.
  local statistics line
  statistics=$(tr -d '\r' <"$dir/README.txt" | sed -n '/^The statistics page$/,/^Each row of/p')
  for line in "settings:" "correction: median" "PC clock drift:" "from " "while Tockwise was not running" \
    "Tockwise's own delay" "largest" "gaps where nothing was set" "to stay within 10 ms:" \
    "to stay within 100 ms:" "to stay within 500 ms:"; do
    check "the summary has its line \"$line\"" on_screen report "$line"
  done
  for line in "settings:" "correction: median" "PC clock drift:" "pairs of settings," "Tockwise's own delay" \
    "gaps where nothing was set" "to stay within 100 ms: GPSTSyncInterval=35"; do
    check "the guide explains \"$line\"" grep -qF "\"$line\"" <<<"$statistics"
  done
}

unpack || stop_here
find_receiver || stop_here
write_settings || stop_here
windows_time
install_service
first_setting
statistics_page
wine_run net stop SvcTockwise >/dev/null 2>&1
stop_here

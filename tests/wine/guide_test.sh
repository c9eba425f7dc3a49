#!/usr/bin/env bash
# The user guide's "Start here" (README.txt, section 2), walked step by step as
# a new user walks it, from the release zip alone: unpack into Program Files;
# step 3 both ways, TockwiseCheck.exe --port 4 as a PC with network time does
# (Wine has no w32tm: the host's clock stands for one set from the network)
# and TockwiseCheck.exe --port 4 --offline as an offline PC does, on a receiver
# that sends $GNGGA at 9600 bd 0.11 s into each second; the offline PC's
# TockwiseCheck.exe --port 4 --offline --write, the Windows Time step where
# TockwiseCheck says it applies, install.cmd, the first setting in
# Tockwise.log with the burst's offset; then measuring again as the end of
# "Start here" says (the network route's --write) while the service is
# restarted for the statistics page (section 3), and the log's size at a
# setting a second. At each step the screen
# is compared with what the guide says it shows: each line the test expects
# must stand in the shipped guide's "Start here" and on the screen. Each step
# takes only what the one before left, so a step that stops working fails the
# ones after it too.
# Under Wine a setting more than 0.5 s from the clock fails: the first setting
# succeeds only with the offset TockwiseCheck measured (the default 1000 ms
# would be 0.9 s off).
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

# --- step 3: TockwiseCheck.exe --port 4, and with --offline -------------------
# shows_form STEP NAME REGEX: a line of the guide's step and one of NAME's
# screen match REGEX (indent aside): the same line, the guide's numbers and
# this run's.
shows_form() {
  check "step $1: the guide shows a line of the form: $3" grep -qE -- "$3" "$start_here"
  check "step $1: the screen shows a line of the form: $3" \
    grep -qE -- "$3" <(sed 's/^ *//' "$SANDBOX_RUN/$2.out")
}
# offset_of NAME: the GPSTimeOffsetMs line NAME's screen suggests.
offset_of() { sed -n 's/^  GPSTimeOffsetMs=\(-\?[0-9]*\)$/\1/p' "$SANDBOX_RUN/$1.out"; }

# The question before step 3, and the route of a PC with network time.
network_route() {
  local feed
  feed=$(com_pty 4) || {
    fail "COM4 on a pty"
    return 1
  }
  "$sim" --talker GN --phase "0.$phase_ms" --baud 9600 --duration 300 "$feed" \
    >"$SANDBOX_RUN/sim.log" 2>&1 &
  sim_pid=$!
  sleep 1
  check "step 3: the guide asks first whether the PC gets its time from a network" \
    grep -qF "does this PC get its time from a network or the internet" <(tr '\n' ' ' <"$start_here")
  says_to_run 3 "w32tm /resync"
  says_to_run 3 "w32tm /query /status"
  echo "  step 3: Wine has no w32tm; the host's clock stands for one Windows Time has set"
  check "step 3: the guide says that without --port every port is tried" \
    grep -qF "Without --port, TockwiseCheck tries every COM port" <(tr '\n' ' ' <"$start_here")
  says_to_run 3 "TockwiseCheck.exe --port 4"
  in_folder check TockwiseCheck.exe --port 4
  local rc=$?
  check "step 3: TockwiseCheck finds the receiver: exit code 0 (was $rc)" test "$rc" -eq 0
  check "step 3: its first line is the guide's" \
    test "$(head -n 1 "$SANDBOX_RUN/check.out")" = "$(grep -m 1 '^TockwiseCheck [0-9]' "$start_here")"
  shows 3 check "TockwiseCheck $version: looking for a GPS receiver on COM4."
  shows 3 check "Each port is opened for reading only, for a few seconds, and closed again."
  shows 3 check "COM4: NMEA at 9600 bd"
  shows_form 3 check '^[0-9]+\.[0-9] s: [0-9]+ sentences \([0-9]+\.[0-9] a second\), 0 lines with a wrong checksum$'
  shows 3 check "talkers: GN; sentence types: GGA"
  shows 3 check "GNGGA: 10, fix quality 1"
  shows 3 check "GGA line feed after the first byte of its burst, by the PC's steady clock:"
  shows 3 check "On a PC with no other time source, run TockwiseCheck with --offline instead: it"
  shows 3 check "burst's start (most receivers: under 100 ms), never ahead."
  shows 3 check "Setting the clock: this account holds the right to change the system time, so"
  shows 3 check "For Tockwise.ini, section [Tockwise], the receiver on COM4:"
  shows 3 check "GPSComPort=4"
  shows 3 check "GPSBaudRate=9600"
  shows 3 check "GPSTalkers=GN"
  shows 3 check "The offset is only as good as the PC clock was while measuring: set the clock"
  # The Windows Time line: the guide's step 3 shows one state, step 5 the other
  # ones and what to do about each.
  time_setters=$(sed -n 's/^Other time setters: the \(state of the \)\?Windows Time service (W32Time) //p' \
    "$SANDBOX_RUN/check.out")
  local state_in_guide=
  case $time_setters in
    "is running. It sets the") state_in_guide="the Windows Time service (W32Time) is running" ;;
    "is not running.") state_in_guide="W32Time is not running" ;;
    "is not installed.") state_in_guide="not installed, skip this step." ;;
    "could not") state_in_guide="could not be read" ;;
  esac
  check "step 3: the guide names the Windows Time service's state (was: ${time_setters:-none})" \
    grep -qF "${state_in_guide:-no such state}" <(tr '\n' ' ' <"$start_here")
  suggested=$(sed -n '/the receiver on COM4:$/,/^[^ ]/s/^  \([A-Za-z]*=.*\)$/\1/p' \
    "$SANDBOX_RUN/check.out")
  local offset
  offset=$(offset_of check)
  check "step 3: it suggests port, speed and talker" \
    test "$(grep -v GPSTimeOffsetMs <<<"$suggested")" = "$(printf 'GPSComPort=4\nGPSBaudRate=9600\nGPSTalkers=GN')"
  # Never early; late by what a busy machine adds. A wrong offset is hundreds
  # of ms off.
  check "step 3: it suggests an offset within -20..+100 ms of the receiver's delay (was ${offset:-none})" \
    test -n "$offset" -a "${offset:-0}" -ge $((phase_ms - 20)) -a "${offset:-0}" -le $((phase_ms + 100))
  [[ -n $suggested ]]
}

# The GGA alone, 70 bytes at 9600 bd: its line feed 72 ms after the burst's
# first byte, which begins 38 ms after the second.
burst_ms=72

# The route of an offline PC: the burst's figure, whatever the PC clock.
offline_route() {
  says_to_run 3 "TockwiseCheck.exe --port 4 --offline"
  in_folder offline TockwiseCheck.exe --port 4 --offline
  local rc=$?
  check "step 3, offline: exit code 0 (was $rc)" test "$rc" -eq 0
  shows 3 offline "GPSTimeOffsetMs from the burst (--offline): the PC has no other time source, so"
  shows 3 offline "its clock, right or not, plays no part."
  shows 3 offline "Tockwise will set the clock behind (slow) by that much, never ahead."
  check_fails "step 3, offline: not the PC clock's caveat" \
    grep -qF "The offset is only as good as the PC clock" "$SANDBOX_RUN/offline.out"
  local offset
  offset=$(offset_of offline)
  # A burst timed from the wrong byte gives about 0 ms, or a second; a busy
  # machine that reads the first byte late shortens it, one that reads the
  # line feed late lengthens it.
  check "step 3, offline: the burst's offset within -50..+150 ms of the GGA's sending time (was ${offset:-none})" \
    test -n "$offset" -a "${offset:-0}" -ge $((burst_ms - 50)) -a "${offset:-0}" -le $((burst_ms + 150))
}

# --- step 4: TockwiseCheck.exe --port 4 --offline --write ------------------------
write_settings() {
  says_to_run 4 "TockwiseCheck.exe --port 4 --offline --write"
  in_folder write TockwiseCheck.exe --port 4 --offline --write
  local rc=$?
  check "step 4: --write succeeds: exit code 0 (was $rc)" test "$rc" -eq 0
  shows 4 write "For Tockwise.ini, section [Tockwise], the receiver on COM4:"
  shows 4 write "GPSTimeOffsetMs from the burst (--offline): the PC has no other time source, so"
  shows 4 write 'Written into C:\Program Files\Tockwise\Tockwise.ini, a new file.'
  shows 4 write "Tockwise reads Tockwise.ini only at its start: restart it, or its service (as"
  shows 4 write "administrator: net stop SvcTockwise, then net start SvcTockwise)."
  check "step 4: the guide's restart form is the one of section 5" \
    grep -qxF "    net stop SvcTockwise" <(tr -d '\r' <"$dir/README.txt")
  [[ -f $dir/Tockwise.ini ]] || {
    fail "step 4: Tockwise.ini is written"
    return 1
  }
  written_keys write
}

# written_keys NAME: what --write wrote is what NAME's run measured; the offset
# may differ from step 3's by the scatter, port, speed and talker may not.
written_keys() {
  local key line
  for key in GPSComPort GPSBaudRate GPSTalkers GPSTimeOffsetMs; do
    line=$(sed -n "s/^  \($key=.*\)$/\1/p" "$SANDBOX_RUN/$1.out")
    check "step 4: Tockwise.ini holds ${line:-no $key line}, as printed" \
      test -n "$line" -a "$(ini_value "$dir/Tockwise.ini" "$key")" = "${line#*=}"
  done
}

# --- step 5: the Windows Time service -------------------------------------------------
windows_time() {
  if [[ $time_setters == "is running. It sets the" ]]; then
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
  # TockwiseCheck's fourth answer, which no Windows here gives: step 5 says
  # what to do about it too.
  check "step 5: the guide says what to do when the state could not be read" \
    grep -qF "could not be read\", ask Windows: sc query w32time shows" <(tr '\n' ' ' <"$start_here")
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
  local first second setting
  first=$(head -n 1 "$log" | tr -d '\r')
  second=$(sed -n 2p "$log" | tr -d '\r')
  setting=$(grep -m 1 'System time synchronized at' "$log" | tr -d '\r')
  echo "  log: $first"
  echo "  log: $second"
  echo "  log: $setting"
  # The guide's sample lines, their times aside: the same form.
  local pattern='^[0-9][0-9]:[0-9][0-9]:[0-9][0-9]\.[0-9][0-9][0-9]z '
  check "step 7: the guide shows the startup line" grep -q "${pattern}Program startup$" "$start_here"
  check "step 7: the startup line has the guide's form" grep -q "${pattern}Program startup$" <<<"$first"
  # Under the service the log is where the port and speed in use are seen.
  local banner="Tockwise PC Time Synchronization V0.0 (on com4 at 9600 bd)"
  check "step 7: the guide shows the banner's line second" grep -q "${pattern}${banner//./\\.}$" \
    <(grep -A1 "${pattern}Program startup$" "$start_here" | sed -n 2p)
  check "step 7: the log's second line is the banner's, with this port and speed" \
    grep -q "${pattern}${banner//./\\.}$" <<<"$second"
  # The guide's sample is of the set-up it describes: a GN receiver.
  local talker
  talker=$(sed -n 's/^GPSTalkers=//p' <<<"$suggested")
  check "step 7: the guide shows a setting line of the set-up's talker ($talker)" \
    grep -q "${pattern}System time synchronized at [0-9:]*z (${talker}GGA,[0-9]*,\.\.\.\*47)$" "$start_here"
  check "step 7: the setting line has the guide's form" \
    grep -q "${pattern}System time synchronized at [0-9][0-9]:[0-9][0-9]:[0-9][0-9]z (${talker}GGA,[0-9.]*,.*\*[0-9A-F][0-9A-F])$" <<<"$setting"
  # "an empty line follows each setting": the line ends LF CR LF.
  check "step 7: an empty line follows the setting, as the guide says" \
    python3 -c 'import re, sys
sys.exit(not re.search(rb"System time synchronized at [^\n]*\)\n\r\n", open(sys.argv[1], "rb").read()))' "$log"
  check "step 7: the guide says so" grep -qF \
    "an empty line follows each setting (the setting's line ends with a line feed of its own)" \
    <(tr '\n' ' ' <"$start_here")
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
# The service is restarted for the new keys as the end of "Start here" says to
# measure again: stop it, write (here the network route's step 4, the PC clock
# being right), start it.
statistics_page() {
  # Settings every sentence, so that a few rows come within seconds.
  check "Tockwise.ini: Statistics=1" set_key "$dir/Tockwise.ini" Statistics=1
  check "Tockwise.ini: GPSTSyncInterval=0" set_key "$dir/Tockwise.ini" GPSTSyncInterval=0
  check "measuring again: the guide says how" \
    in_guide "To measure again (another receiver, another USB socket, a new release):"
  says_to_run "(measuring again)" "net stop SvcTockwise"
  check "net stop SvcTockwise" wine_run net stop SvcTockwise
  check "the service stops" wait_for "service_is '1 0'" 10
  measure_again
  says_to_run "(measuring again)" "net start SvcTockwise"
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

measure_again() {
  says_to_run "(measuring again)" "TockwiseCheck.exe --port 4 --write"
  in_folder again TockwiseCheck.exe --port 4 --write
  local rc=$?
  check "measuring again: the port is free, --write succeeds: exit code 0 (was $rc)" test "$rc" -eq 0
  shows again again "COM4: NMEA at 9600 bd"
  shows again again "The offset is only as good as the PC clock was while measuring: set the clock"
  # The PC clock's figure now, the burst's before: changed where it stands,
  # or within 20 ms of it and left.
  local offset
  offset=$(offset_of again)
  if [[ -n $offset ]]; then
    check "measuring again: Tockwise.ini holds GPSTimeOffsetMs=$offset, as printed" \
      test "$(ini_value "$dir/Tockwise.ini" GPSTimeOffsetMs)" = "$offset"
  else
    check "measuring again: the offset in force is within 20 ms" \
      grep -qF "The delay is within 20 ms of GPSTimeOffsetMs=" "$SANDBOX_RUN/again.out"
    offset=$(ini_value "$dir/Tockwise.ini" GPSTimeOffsetMs)
  fi
  check "measuring again: the offset within -20..+100 ms of the receiver's delay (was ${offset:-none})" \
    test -n "$offset" -a "${offset:-0}" -ge $((phase_ms - 20)) -a "${offset:-0}" -le $((phase_ms + 100))
}

# --- the log's size at a setting a second (section 3, Tockwise's lines) ---------------
# What the guide says a setting a second writes, against the setting lines the
# service has just written at GPSTSyncInterval=0: bytes a second, MB a day, and
# the hours the log and the old log (1,000,000 bytes each) keep between them.
# Within 10 %: 5 MB a day where 11 are written is half off; a sentence a few
# bytes longer is not.
log_size() {
  local verdict
  while read -r verdict; do
    case $verdict in
      PASS:*) pass "${verdict#PASS: }" ;;
      *) fail "${verdict#FAIL: }" ;;
    esac
  done < <(python3 - "$log" "$dir/README.txt" 2>&1 <<'PY'
import re, sys
log = open(sys.argv[1], "rb").read()
guide = " ".join(open(sys.argv[2], encoding="utf-8").read().split())
lines = re.findall(rb"\d\d:\d\d:\d\d\.\d{3}z System time synchronized at [^\n]*\n\r\n", log)
said = re.search(r"\(GPSTSyncInterval=0\) writes about (\d+) bytes a second, about ([\d.]+) MB a "
                 r"day: the two files then keep the last ([\d.]+) to ([\d.]+) hours", guide)
if not lines or not said:
    print("FAIL: the log's size: %d setting lines in the log, the guide %s" %
          (len(lines), "gives it" if said else "does not give it"))
    sys.exit()
per_second = sum(map(len, lines)) / len(lines)
measured = (per_second, per_second * 86400 / 1e6, 1e6 / per_second / 3600, 2e6 / per_second / 3600)
names = ("bytes a second", "MB a day", "hours in Tockwise.log", "hours in the two files")
for name, told, value in zip(names, map(float, said.groups()), measured):
    verdict = "PASS" if abs(told - value) <= 0.1 * value else "FAIL"
    print("%s: the log's size at a setting a second: the guide says %g %s, the log shows %.1f"
          % (verdict, told, name, value))
PY
  )
}

unpack || stop_here
network_route || stop_here
offline_route
write_settings || stop_here
windows_time
install_service
first_setting
statistics_page
log_size
wine_run net stop SvcTockwise >/dev/null 2>&1
stop_here

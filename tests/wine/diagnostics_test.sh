#!/usr/bin/env bash
# The diagnostic lines of the real Tockwise.exe under Wine: each way of
# getting the set-up wrong runs in its own terminal (tmux), directory and COM
# port, all at once, and must show its line on the screen and in the log,
# once, and its end line where the fault goes away:
#   missing   a COM port that does not exist
#   denied    a port that cannot be opened for access denied (error 5), what
#             Windows says of a port another program holds; Wine keeps no
#             serial port to one program (win_hold_file.exe holding COM2 does
#             not stop a second open), so COM4 is made a directory instead
#   setup     a port that opens but takes no line settings (COM5 on /dev/null)
#   silent    a pty that stays silent, then a receiver starts
#   noise     bytes without line feeds, then sentences
#   talker    $GNGGA only
#   nofix     fix quality 0 for 75 s, then a fix
#   late      sentences sent too late for Wine to set the clock (error 1314)
#   gone      a receiver whose pty goes away: Wine reads a hung-up pty as
#             silence, never as a failed read, so the line is "no data"
#             (the link given up and opened again is tested natively)
# The conditions take 10 s (60 s for the fix) to be named, so everything
# runs side by side and the test takes about 100 s.
source "$(dirname "$0")/lib.sh"
build=$1
sim=$SANDBOX_REPO/tools/gps_receiver_sim
exe=$build/Tockwise.exe
results=$SANDBOX_RUN/diagnostics
mkdir -p "$results"
# Wine's console breaks a line at the terminal's width; the longest line fits.
export TMUX_COLUMNS=240

# start DIR PORT: Tockwise.exe in a terminal named after the scenario,
# working in DIR with COM PORT and a setting every second.
start() {
  local dir=$SANDBOX_RUN/$scenario
  mkdir -p "$dir"
  cp "$exe" "$dir/"
  printf '[Tockwise]\r\nGPSComPort=%s\r\nGPSTSyncInterval=0\r\n' "$1" >"$dir/Tockwise.ini"
  tmux_start "$scenario" bash -c "cd '$dir' && exec wine Tockwise.exe"
  wait_for "[ -s '$dir/Tockwise.log' ]" 30
}

history_of() { lib_tmux capture-pane -p -J -S - -t "=$1:" | sed 's/[[:space:]]*$//'; }
logged() { tr -d '\r' <"$SANDBOX_RUN/$scenario/Tockwise.log" 2>/dev/null | cut -c15-; }
# count_of TEXT WHERE: how often the whole line TEXT is in the log or on the screen.
count_of() {
  if [[ $2 == log ]]; then logged; else history_of "$scenario"; fi | grep -cxF -- "$1"
}

# shown TEXT LIMIT: waits up to LIMIT s for the line in the log, then checks
# that log and screen hold it exactly once.
shown() {
  local want=$1
  wait_for '[ "$(count_of "$want" log)" -ge 1 ]' "$2"
  verdict "in the log once: $want" test "$(count_of "$want" log)" = 1
  verdict "on the screen once: $want" test "$(count_of "$want" screen)" = 1
}

stop() {
  : >"$SANDBOX_RUN/$scenario/Shutdown.flg"
  verdict "stops on the flag file" wait_for "[ \"\$(tmux_exit_code $scenario)\" = 0 ]" 10
}

missing() {
  start 11
  sleep 5
  verdict "nothing said in the first 5 s but the start and the port" test "$(logged)" = \
    "$(printf '%s\n' "Program startup" "Tockwise PC Time Synchronization V0.0 (on com11 at 4800 bd)")"
  shown "COM11 cannot be opened: there is no such port (error 2); check GPSComPort in Tockwise.ini and that the receiver is plugged in" 30
  stop
}

denied() {
  mkdir -p "$SANDBOX_RUN/denied-port"
  ln -sfn "$SANDBOX_RUN/denied-port" "$WINEPREFIX/dosdevices/com4"
  start 4
  shown "COM4 cannot be opened: access is denied (error 5), most likely another program holds the port; close that program" 30
  local feed
  feed=$(com_pty 4)
  "$sim" --duration 20 "$feed" >"$SANDBOX_RUN/denied/sim.log" 2>&1 &
  shown "COM4 is open" 15
  stop
}

setup() {
  ln -sfn /dev/null "$WINEPREFIX/dosdevices/com5"
  start 5
  shown "COM5 cannot be set up: GetCommState failed (error 6); the port is closed and tried again" 30
  stop
}

silent() {
  local feed
  feed=$(com_pty 6)
  start 6
  shown "no data from the receiver on COM6 for 10 s: is it connected and powered, and is COM6 its port?" 30
  "$sim" --duration 20 "$feed" >"$SANDBOX_RUN/silent/sim.log" 2>&1 &
  shown "data arrives from the receiver on COM6" 15
  stop
}

noise() {
  local feed
  feed=$(com_pty 7)
  start 7
  "$sim" --noise 25 --baud 4800 --duration 15 "$feed" >"$SANDBOX_RUN/noise/sim.log" 2>&1 &
  shown "data but no NMEA sentence from the receiver on COM7 for 10 s: most likely a wrong line speed; GPSBaudRate is 4800, set the receiver's (often 4800, 9600 or 38400)" 30
  shown "NMEA sentences arrive from the receiver on COM7" 30
  stop
}

talker() {
  local feed
  feed=$(com_pty 8)
  start 8
  "$sim" --talker GN --duration 40 "$feed" >"$SANDBOX_RUN/talker/sim.log" 2>&1 &
  shown "the receiver on COM8 sends GNGGA only, no GGA of GPSTalkers=GP: set GPSTalkers=GN" 30
  verdict "GNGGA sets nothing" test "$(history_of talker | grep -c 'System time synchronized')" = 0
  stop
}

nofix() {
  local feed
  feed=$(com_pty 9)
  start 9
  "$sim" --fix 0 --duration 75 "$feed" >"$SANDBOX_RUN/nofix/sim.log" 2>&1
  shown "no fix yet from the receiver on COM9 (fix quality 0) for 60 s: give its antenna a view of the sky" 5
  "$sim" --duration 15 "$feed" >>"$SANDBOX_RUN/nofix/sim.log" 2>&1 &
  shown "the receiver on COM9 sends valid fixes again" 10
  stop
}

late() {
  local feed
  feed=$(com_pty 10)
  start 10
  sleep 3
  # Two sentences 3 s behind the clock, then good ones at once, so the line
  # never falls silent.
  ("$sim" --offset-s -3 --count 2 "$feed" && "$sim" --duration 10 "$feed") \
    >"$SANDBOX_RUN/late/sim.log" 2>&1 &
  local refusal="Windows refuses to set the clock (error 1314): this account may not set the clock; run Tockwise as administrator, or as the service"
  shown "$refusal" 15
  shown "the clock is set again" 15
  verdict "the refusal before the first setting, the end line after it" \
    test "$(logged | grep -n -m1 -xF "$refusal" | cut -d: -f1)" -lt \
    "$(logged | grep -n -m1 'System time synchronized' | cut -d: -f1)" -a \
    "$(logged | grep -n -m1 'System time synchronized' | cut -d: -f1)" -lt \
    "$(logged | grep -n -m1 -xF 'the clock is set again' | cut -d: -f1)"
  stop
}

gone() {
  local feed
  feed=$(com_pty 12)
  start 12
  "$sim" --duration 60 "$feed" >"$SANDBOX_RUN/gone/sim.log" 2>&1 &
  local receiver=$!
  wait_for "[ \$(history_of gone | grep -c 'System time synchronized') -ge 2 ]" 20
  kill "$receiver" "$(cat "$SANDBOX_RUN/com12/socat.pid")"
  rm -f "$WINEPREFIX/dosdevices/com12"
  shown "no data from the receiver on COM12 for 10 s: is it connected and powered, and is COM12 its port?" 30
  stop
}

scenarios=(missing denied setup silent noise talker nofix late gone)
# DIAGNOSTIC_SCENARIOS="late gone" runs only those.
[[ -n ${DIAGNOSTIC_SCENARIOS:-} ]] && read -r -a scenarios <<<"$DIAGNOSTIC_SCENARIOS"
# Each scenario's log follows its verdicts, for reading a failure.
after_scenario() {
  echo "--- $1: the log"
  tr -d '\r' <"$SANDBOX_RUN/$1/Tockwise.log" | grep -v 'System time synchronized' | head -n 8
}
run_scenarios "$results" "${scenarios[@]}"
summary

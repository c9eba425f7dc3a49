#!/usr/bin/env bash
# Clock steering (SteerClock=1) under Wine. Wine accepts SetSystemTimeAdjustment
# and changes nothing, so what shows here is the program's side: the key is
# read, steering starts after the first setting of a clock that is behind (and
# no setting follows it, though GPSTSyncInterval=0 would set at every GGA), a
# clock ahead is not set at all (steering starts from it), it is released at q
# and at the flag file, and it is refused while a Windows Time service runs.
# How well the loop holds the clock is shown on the simulated day
# (tests/clocksync/discipline/, bench/discipline_day.cpp).
source "$(dirname "$0")/lib.sh"
build=$1
sim=$SANDBOX_REPO/tools/gps_receiver_sim
exe=$build/Tockwise.exe
log_texts() { tr -d '\r' <"$1" | cut -c15-; }
settings_in() { log_texts "$1" | grep -c '^System time synchronized at '; }

# The receiver's line feed comes 0.7 s into its second: with the default
# GPSTimeOffsetMs (1000) the clock is 0.3 s behind the GGA, with 500 0.2 s ahead.
prepare() {  # DIR PORT [OFFSET_MS]
  mkdir -p "$1"
  cp "$exe" "$1/"
  printf '[Tockwise]\r\nGPSComPort=%s\r\nGPSTSyncInterval=0\r\nSteerClock=1\r\nGPSTimeOffsetMs=%s\r\n' \
    "$2" "${3:-1000}" >"$1/Tockwise.ini"
}

# --- by hand in a terminal, ended by q --------------------------------------
released_at_q() {
  local dir=$SANDBOX_RUN/steer_q feed
  prepare "$dir" 1
  feed=$(com_pty 1)
  "$sim" --duration 40 --baud 4800 "$feed" >"$dir/sim.log" 2>&1 &
  tmux_start steer bash -c "cd '$dir' && exec wine Tockwise.exe"
  check "steering starts after the first setting" \
    wait_for "grep -q 'Clock steering started' '$dir/Tockwise.log' 2>/dev/null" 25
  check "the screen says so" wait_for "tmux_screen steer | grep -q 'Clock steering started'" 5
  sleep 5  # five GGAs measured, none setting the clock
  tmux_keys steer q
  check "q ends the program" wait_for "tmux_exit_code steer >/dev/null" 8
  check "one setting only, the first" test "$(settings_in "$dir/Tockwise.log")" -eq 1
  check "released at q, before Program shutdown" \
    test "$(log_texts "$dir/Tockwise.log" | tail -n 2 | tr '\n' '|')" = \
    "Clock steering released|Program shutdown|"
  log_texts "$dir/Tockwise.log"
}

# --- without a terminal, the clock ahead, ended by the flag file --------------
released_at_flag() {
  local dir=$SANDBOX_RUN/steer_flag feed
  prepare "$dir" 2 500
  feed=$(com_pty 2)
  "$sim" --duration 40 --baud 4800 "$feed" >"$dir/sim.log" 2>&1 &
  (cd "$dir" && wine_run "$exe" >out.txt 2>&1; echo $? >exit.txt) &
  check "steering starts (flag file run)" \
    wait_for "grep -q 'Clock steering started' '$dir/Tockwise.log' 2>/dev/null" 25
  sleep 3  # three GGAs measured
  check "a clock ahead is not set back: no setting at all" \
    test "$(settings_in "$dir/Tockwise.log")" -eq 0
  : >"$dir/Shutdown.flg"
  check "the flag file ends the program" wait_for "[ -s '$dir/exit.txt' ]" 10
  check "released at the flag file, before Program shutdown" \
    test "$(log_texts "$dir/Tockwise.log" | tail -n 2 | tr '\n' '|')" = \
    "Clock steering released|Program shutdown|"
}

# --- refused while a Windows Time service runs --------------------------------
time_service_status() {
  wine sc query W32Time </dev/null 2>/dev/null | tr -d '\r' | awk '$1 == "STATE" { print $3 }'
}
refused_beside_w32time() {
  local dir=$SANDBOX_RUN/steer_w32time feed service
  service=$(winepath -w "$build/tests/win_time_service.exe")
  wine sc create W32Time binPath= "$service" </dev/null >/dev/null 2>&1
  wine sc start W32Time </dev/null >/dev/null 2>&1
  if ! wait_for '[ "$(time_service_status)" = 4 ]' 15; then
    fail "a Windows Time service runs (sc query W32Time: $(time_service_status))"
    return
  fi
  prepare "$dir" 3
  feed=$(com_pty 3)
  "$sim" --duration 40 --baud 4800 "$feed" >"$dir/sim.log" 2>&1 &
  (cd "$dir" && wine_run "$exe" >out.txt 2>&1; echo $? >exit.txt) &
  check "stepping goes on beside the Windows Time service" \
    wait_for "[ \$(settings_in '$dir/Tockwise.log' 2>/dev/null) -ge 3 ]" 25
  : >"$dir/Shutdown.flg"
  wait_for "[ -s '$dir/exit.txt' ]" 10
  check "steering refused, and said so on the screen" \
    grep -q 'Clock steering refused: the Windows Time service is running' "$dir/out.txt"
  check "refused in the log" \
    grep -q 'Clock steering refused: the Windows Time service is running' "$dir/Tockwise.log"
  check "no steering started" test "$(grep -c 'Clock steering started' "$dir/Tockwise.log")" -eq 0
  wine sc stop W32Time </dev/null >/dev/null 2>&1
  wine sc delete W32Time </dev/null >/dev/null 2>&1
}

released_at_q
released_at_flag
refused_beside_w32time
summary

#!/usr/bin/env bash
# Clock steering (SteerClock=1) under Wine. Wine accepts SetSystemTimeAdjustment
# and changes nothing, and its GetSystemTimeAdjustment always says the system
# keeps the rate, so what shows here is the program's side: the key is read,
# steering starts after the first setting of a clock that is behind (and no
# setting follows it, though GPSTSyncInterval=0 would set at every GGA), a
# clock ahead is not set at all (steering starts from it), it is released at q, at the
# flag file and at Ctrl+C (Wine delivers no close event to a terminal that
# hangs up), a run killed while steering leaves its record and the next start
# (SteerClock=0) hands the rate back, a run that never steered never calls
# SetSystemTimeAdjustment, steering is refused before Windows 8, and it is
# refused beside a Windows Time service (played by win_time_service.exe) that
# sets the clock but goes on beside one that only serves time. The calls are
# read from Wine's trace: each SetSystemTimeAdjustment is one
# "NtSetSystemInformation (0x0000001c" fixme line. How well the loop holds the
# clock is shown on the simulated day (tests/clocksync/discipline/,
# bench/discipline_day.cpp); the endings Wine cannot bring about natively
# (tests/clocksync/steering_endings_test.cpp).
source "$(dirname "$0")/lib.sh"
build=$1
sim=$SANDBOX_REPO/tools/gps_receiver_sim
exe=$build/Tockwise.exe
results=$SANDBOX_RUN/results
mkdir -p "$results"
log_texts() { tr -d '\r' <"$1" | cut -c15-; }
settings_in() { log_texts "$1" | grep -c '^System time synchronized at '; }
rate_calls() { grep -c 'NtSetSystemInformation (0x0000001c' "$1"; }
record_left() { wine reg query 'HKLM\SOFTWARE\Marlwick\Tockwise\ClockRate' </dev/null >/dev/null 2>&1; }
no_record_left() { ! record_left; }
trace=fixme+ntdll

# Wine's prefix says Windows 7, before which steering is refused; Windows 10
# for every Tockwise.exe, Windows 7 for a copy named Tockwise7.exe.
wine reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d win10 /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\AppDefaults\Tockwise7.exe' /v Version /t REG_SZ /d win7 /f \
  >/dev/null 2>&1

# The receiver's line feed comes 0.7 s into its second: with the default
# GPSTimeOffsetMs (1000) the clock is 0.3 s behind the GGA, with 500 0.2 s ahead.
prepare() {  # DIR PORT [STEER [OFFSET_MS]]
  mkdir -p "$1"
  cp "$exe" "$1/"
  printf '[Tockwise]\r\nGPSComPort=%s\r\nGPSTSyncInterval=0\r\nSteerClock=%s\r\nGPSTimeOffsetMs=%s\r\n' \
    "$2" "${3:-1}" "${4:-1000}" >"$1/Tockwise.ini"
}

# feed PORT: a receiver on COM<PORT> for 40 s.
feed() {
  local port
  port=$(com_pty "$1")
  "$sim" --duration 40 --baud 4800 "$port" >/dev/null 2>&1 &
}

# run_flagged DIR [EXE]: runs it without a terminal, its trace in DIR/trace.txt.
run_flagged() {
  (cd "$1" && WINEDEBUG=$trace wine_run "${2:-Tockwise.exe}" >out.txt 2>trace.txt
    echo $? >exit.txt) &
}

stop_flagged() {  # DIR
  : >"$1/Shutdown.flg"
  wait_for "[ -s '$1/exit.txt' ]" 10
}

started_in() {  # DIR SECONDS
  wait_for "grep -q 'Clock steering started' '$1/Tockwise.log' 2>/dev/null" "$2"
}

# --- by hand in a terminal, ended by q, then by Ctrl+C -------------------------
released_at_q() {
  local dir=$SANDBOX_RUN/steer_q
  prepare "$dir" 1
  feed 1
  tmux_start steer bash -c "cd '$dir' && exec wine Tockwise.exe"
  verdict "steering starts after the first setting" started_in "$dir" 25
  verdict "the screen says so" wait_for "tmux_screen steer | grep -q 'Clock steering started'" 5
  sleep 5  # five GGAs measured, none setting the clock
  tmux_keys steer q
  verdict "q ends the program" wait_for "tmux_exit_code steer >/dev/null" 8
  verdict "one setting only, the first" test "$(settings_in "$dir/Tockwise.log")" -eq 1
  verdict "released at q, before Program shutdown" \
    test "$(log_texts "$dir/Tockwise.log" | tail -n 2 | tr '\n' '|')" = \
    "Clock steering released|Program shutdown|"
}

released_at_ctrl_c() {
  local dir=$SANDBOX_RUN/steer_c
  prepare "$dir" 2
  feed 2
  tmux_start steerc bash -c "cd '$dir' && WINEDEBUG=$trace exec wine Tockwise.exe 2>trace.txt"
  if ! started_in "$dir" 25; then
    verdict "Ctrl+C: steering starts" false
    return
  fi
  tmux_keys steerc C-c
  verdict "Ctrl+C ends the program" wait_for "tmux_exit_code steerc >/dev/null" 8
  verdict "the rate handed back at Ctrl+C, the log's last line, no Program shutdown" \
    test "$(log_texts "$dir/Tockwise.log" | tail -n 1)" = "Clock steering released: Ctrl+C"
  # Given once at the start, handed back once.
  verdict "SetSystemTimeAdjustment: the rate given, then handed back" \
    test "$(rate_calls "$dir/trace.txt")" -ge 2
}

# --- without a terminal, ended by the flag file -------------------------------
released_at_flag() {
  local dir=$SANDBOX_RUN/steer_flag
  prepare "$dir" 3 1 500
  feed 3
  run_flagged "$dir"
  verdict "steering starts (flag file run)" started_in "$dir" 25
  sleep 3  # three GGAs measured
  verdict "a clock ahead is not set back: no setting at all" \
    test "$(settings_in "$dir/Tockwise.log")" -eq 0
  verdict "the flag file ends the program" stop_flagged "$dir"
  verdict "released at the flag file, before Program shutdown" \
    test "$(log_texts "$dir/Tockwise.log" | tail -n 2 | tr '\n' '|')" = \
    "Clock steering released|Program shutdown|"
}

# --- before Windows 8 --------------------------------------------------------
refused_on_windows_7() {
  local dir=$SANDBOX_RUN/steer_win7
  prepare "$dir" 5
  cp "$exe" "$dir/Tockwise7.exe"
  feed 5
  run_flagged "$dir" Tockwise7.exe
  wait_for "grep -q 'System time synchronized' '$dir/Tockwise.log' 2>/dev/null" 20
  stop_flagged "$dir"
  verdict "Windows 7: steering refused, and said so" grep -q \
    'Clock steering refused: it needs Windows 8 or later' "$dir/Tockwise.log"
  verdict "Windows 7: the rate never touched" test "$(rate_calls "$dir/trace.txt")" -eq 0
}

# The scenarios above run side by side, each on its own port; their verdicts
# are counted in order once all have ended.

# --- killed while steering, started again with SteerClock=0 --------------------
# Alone: the steering mark and the record are the PC's, one steerer at a time.
handed_back_after_a_kill() {
  local dir=$SANDBOX_RUN/steer_kill pid
  prepare "$dir" 4
  feed 4
  run_flagged "$dir"
  if ! started_in "$dir" 25; then
    fail "killed: steering starts"
    return
  fi
  pid=$(exe_pid "$dir") && kill -9 "$pid"
  wait_for "[ -s '$dir/exit.txt' ]" 10
  check "killed while steering: its record is left" record_left
  rm -f "$dir/exit.txt" "$dir/Tockwise.log"
  prepare "$dir" 4 0
  run_flagged "$dir"
  wait_for "grep -q 'System time synchronized' '$dir/Tockwise.log' 2>/dev/null" 20
  stop_flagged "$dir"
  check "the next start, SteerClock=0, hands the rate back: one SetSystemTimeAdjustment" \
    test "$(rate_calls "$dir/trace.txt")" -eq 1
  check "and drops the record" no_record_left
  # Started once more: nothing is left, nothing is touched.
  rm -f "$dir/exit.txt" "$dir/Tockwise.log"
  run_flagged "$dir"
  wait_for "grep -q 'System time synchronized' '$dir/Tockwise.log' 2>/dev/null" 20
  stop_flagged "$dir"
  check "a Tockwise that never steered never calls SetSystemTimeAdjustment" \
    test "$(rate_calls "$dir/trace.txt")" -eq 0
}

# --- beside a Windows Time service --------------------------------------------
time_service_status() {
  wine sc query W32Time </dev/null 2>/dev/null | tr -d '\r' | awk '$1 == "STATE" { print $3 }'
}
time_service_config() {  # TYPE CLIENT SERVER
  local key='HKLM\SYSTEM\CurrentControlSet\Services\W32Time'
  wine reg add "$key\\Parameters" /v Type /t REG_SZ /d "$1" /f >/dev/null 2>&1
  wine reg add "$key\\TimeProviders\\NtpClient" /v Enabled /t REG_DWORD /d "$2" /f >/dev/null 2>&1
  wine reg add "$key\\TimeProviders\\NtpClient" /v InputProvider /t REG_DWORD /d 1 /f \
    >/dev/null 2>&1
  wine reg add "$key\\TimeProviders\\NtpServer" /v Enabled /t REG_DWORD /d "$3" /f >/dev/null 2>&1
}
beside_w32time() {
  local dir=$SANDBOX_RUN/steer_w32time service
  service=$(winepath -w "$build/tests/win_time_service.exe")
  wine sc create W32Time binPath= "$service" </dev/null >/dev/null 2>&1
  wine sc start W32Time </dev/null >/dev/null 2>&1
  if ! wait_for '[ "$(time_service_status)" = 4 ]' 15; then
    fail "a Windows Time service runs (sc query W32Time: $(time_service_status))"
    return
  fi
  time_service_config NTP 1 0
  prepare "$dir" 6
  feed 6
  run_flagged "$dir"
  check "stepping goes on beside the Windows Time service" \
    wait_for "[ \$(settings_in '$dir/Tockwise.log' 2>/dev/null) -ge 3 ]" 25
  stop_flagged "$dir"
  check "steering refused, and said so on the screen" \
    grep -q 'Clock steering refused: the Windows Time service is running' "$dir/out.txt"
  check "refused in the log" \
    grep -q 'Clock steering refused: the Windows Time service is running' "$dir/Tockwise.log"
  check "no steering started" test "$(grep -c 'Clock steering started' "$dir/Tockwise.log")" -eq 0
  check "refused: the rate never touched" test "$(rate_calls "$dir/trace.txt")" -eq 0

  # Its client off, serving time only: no reason to refuse.
  time_service_config NoSync 0 1
  rm -f "$dir/exit.txt"
  run_flagged "$dir"
  check "serving only: steering starts beside it" started_in "$dir" 25
  stop_flagged "$dir"
  check "serving only: the case is named" grep -q \
    'Clock steering goes on: the Windows Time service runs but does not set the clock (it only serves time to other PCs)' \
    "$dir/Tockwise.log"
  wine sc stop W32Time </dev/null >/dev/null 2>&1
  wine sc delete W32Time </dev/null >/dev/null 2>&1
}

run_scenarios "$results" released_at_q released_at_ctrl_c released_at_flag refused_on_windows_7
handed_back_after_a_kill
beside_w32time
summary

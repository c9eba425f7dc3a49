#!/usr/bin/env bash
# Tockwise.exe as users run it, under Wine: by hand in a terminal (keys typed
# through tmux), stopped by q or by the flag file, in service mode with its
# directory from the registry, and with its receiver missing at start.
source "$(dirname "$0")/lib.sh"
build=$1
sim=$SANDBOX_REPO/tools/gps_receiver_sim
exe=$build/Tockwise.exe
banner='Tockwise PC Time Synchronization V0.0 (on com1 at 4800 bd)'
settings_on() { tmux_screen "$1" | grep -c 'System time synchronized at '; }
prompts_on() { tmux_screen "$1" | grep -c '^q = Quit:'; }
last_log_line() { tail -n 1 "$1" | tr -d '\r'; }

# Each run gets its own directory with an ini that sets every second.
prepare() {  # DIR PORT
  mkdir -p "$1"
  cp "$exe" "$1/"
  printf '[Tockwise]\r\nGPSComPort=%s\r\nGPSTSyncInterval=0\r\n' "$2" >"$1/Tockwise.ini"
}

# --- interactive, in a terminal: settings on screen, keys, q ---------------
interactive() {
  local dir=$SANDBOX_RUN/interactive
  prepare "$dir" 1
  local feed
  feed=$(com_pty 1)
  "$sim" --duration 40 --baud 4800 --extra "$feed" >"$dir/sim.log" 2>&1 &
  tmux_start ui bash -c "cd '$dir' && exec wine Tockwise.exe"
  wait_for "tmux_screen ui | grep -qF '$banner'" 20 && pass "banner on screen" ||
    fail "banner on screen"
  check "prompt on screen" wait_for "[ \$(prompts_on ui) -ge 1 ]" 5
  check "live sentences set the clock, message on screen" wait_for "[ \$(settings_on ui) -ge 2 ]" 15
  local before
  before=$(prompts_on ui)
  tmux_keys ui x
  check "x prints the prompt again" wait_for "[ \$(prompts_on ui) -gt $before ]" 6
  before=$(prompts_on ui)
  tmux_keys ui Left
  check "an arrow key prints the prompt again" wait_for "[ \$(prompts_on ui) -gt $before ]" 6
  tmux_keys ui q
  check "q ends the program" wait_for "tmux_exit_code ui >/dev/null" 8
  check "exit code 0 after q" test "$(tmux_exit_code ui)" = 0
  check "settings are in the log" grep -q 'System time synchronized at' "$dir/Tockwise.log"
  check "Program shutdown is the log's last line" \
    test "$(last_log_line "$dir/Tockwise.log" | cut -c15-)" = "Program shutdown"
  tmux_screen ui | tail -n 12
}

# --- stopped by the flag file, without a terminal ---------------------------
flag_stop() {
  local dir=$SANDBOX_RUN/flag
  prepare "$dir" 2
  local feed
  feed=$(com_pty 2)
  "$sim" --duration 30 --baud 4800 "$feed" >"$dir/sim.log" 2>&1 &
  (cd "$dir" && wine_run "$exe" >out.txt 2>&1; echo $? >exit.txt) &
  wait_for "grep -q 'System time synchronized' '$dir/out.txt' 2>/dev/null" 20
  local start=$SECONDS
  : >"$dir/Shutdown.flg"
  wait_for "[ -s '$dir/exit.txt' ]" 10
  check "the flag file stops the program within a pass" test $((SECONDS - start)) -le 5
  check "exit code 0 after the flag file" test "$(cat "$dir/exit.txt" 2>/dev/null)" = 0
  check "the flag file is left in place" test -e "$dir/Shutdown.flg"
  check "Program shutdown last after the flag file" \
    test "$(last_log_line "$dir/Tockwise.log" | cut -c15-)" = "Program shutdown"
}

# --- service mode: the directory comes from InstallPath ---------------------
service_mode() {
  local dir
  dir=$(unix_path_of 'C:\svcmode')
  prepare "$dir" 3
  wine reg add 'HKLM\SOFTWARE\Marlwick\Tockwise' /v InstallPath /t REG_SZ /d 'C:\svcmode\' /f \
    >/dev/null
  local feed
  feed=$(com_pty 3)
  "$sim" --duration 30 --baud 4800 "$feed" >"$dir/sim.log" 2>&1 &
  mkdir -p "$SANDBOX_RUN/elsewhere"
  (cd "$SANDBOX_RUN/elsewhere" && wine_run 'C:\svcmode\Tockwise.exe' @ >out.txt 2>&1)&
  check "service mode logs in the InstallPath directory" \
    wait_for "grep -q 'System time synchronized' '$dir/Tockwise.log' 2>/dev/null" 20
  check "service mode leaves the current directory alone" test ! -e "$SANDBOX_RUN/elsewhere/Tockwise.log"
  : >"$dir/Shutdown.flg"
  check "service mode stops on the flag file" \
    wait_for "[ \"\$(last_log_line '$dir/Tockwise.log' | cut -c15-)\" = 'Program shutdown' ]" 10
}

# --- receiver missing at start ---------------------------------------------
late_port() {
  local dir=$SANDBOX_RUN/late
  prepare "$dir" 4
  (cd "$dir" && wine_run "$exe" >out.txt 2>&1) &
  check "banner shown with the port missing" \
    wait_for "grep -q 'PC Time Synchronization V0.0 (on com4 at 4800 bd)' '$dir/out.txt'" 20
  sleep 3
  local feed
  feed=$(com_pty 4)
  "$sim" --duration 20 --baud 4800 "$feed" >"$dir/sim.log" 2>&1 &
  check "settings begin once the port appears" \
    wait_for "grep -q 'System time synchronized' '$dir/out.txt'" 10
  : >"$dir/Shutdown.flg"
}

interactive
flag_stop
service_mode
late_port
wait
summary

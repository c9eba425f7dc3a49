#!/usr/bin/env bash
# SvcTockwise's stop under Wine's service manager: STOPPED is reported only
# once Tockwise.exe has ended, a start right after STOPPED leaves exactly one
# Tockwise.exe, a service process that dies takes its Tockwise.exe with it,
# and a Tockwise.exe that cannot see the flag file is ended after about 10 s.
# The log is kept in a folder named by a relative LogPath, which Tockwise
# finds beside it only when the service starts it in the install folder.
# Wine's net stop (like sc stop) returns as soon as the service's handler has
# answered, with STOP_PENDING; Windows' net stop waits for STOPPED itself. So
# after each net stop this test polls sc query as Windows' net stop would,
# and looks for Tockwise.exe at the moment STOPPED is first seen.
# The service is created with sc directly, not by install.cmd (service_test.sh
# covers that), so that only the service's own behaviour is tried here.
# shellcheck source=tests/wine/lib.sh disable=SC2016
source "$(dirname "$0")/lib.sh"
build=$1
sim=$SANDBOX_REPO/tools/gps_receiver_sim
win_dir='C:\svcstop'
child_exe="$win_dir\\Tockwise.exe"
dir=$(unix_path_of "$win_dir")
log=$dir/logs/Tockwise.log
system_dir=$(unix_path_of 'C:\windows\system32')
readonly RUNNING=4 STOP_PENDING=3 STOPPED=1

# "STATE EXITCODE CHECKPOINT WAITHINT" as sc reports them, e.g. "3 0 0x2 0x7d0".
service_status() {
  wine sc query SvcTockwise </dev/null 2>/dev/null | tr -d '\r' |
    awk '$1 == "STATE" { s = $3 } $1 == "WIN32_EXIT_CODE" { e = $3 }
         $1 == "CHECKPOINT" { c = $3 } $1 == "WAIT_HINT" { w = $3 }
         END { if (s != "") print s, e, c, w }'
}
service_state() { service_status | cut -d' ' -f1; }
# The Linux pids of the processes whose command line starts with TEXT (Wine
# shows the Windows program path as argv[0]; the child's next argument is @).
pids_of() {  # TEXT
  local entry
  for entry in /proc/[0-9]*; do
    [[ $({ tr '\0' ' ' <"$entry/cmdline"; } 2>/dev/null) == "$1"* ]] && echo "${entry#/proc/}"
  done
}
children() { pids_of "$child_exe @"; }
child_count() { children | wc -l; }
# Wine refuses to start the service again ("Service already running") until
# the old service process has ended, even after STOPPED.
service_process_ended() { [[ -z $(pids_of "$win_dir\\SvcTockwise.exe") ]]; }
syncs() {
  local n
  n=$(grep -c 'System time synchronized at ' "$log" 2>/dev/null)
  echo "${n:-0}"
}
# Log lines without their "hh:mm:ss.mmmz " stamp.
first_log_line() { head -n 1 "$log" 2>/dev/null | tr -d '\r' | cut -c15-; }
last_log_line() { tail -n 1 "$log" 2>/dev/null | tr -d '\r' | cut -c15-; }
# A child started since the last stop has begun the log afresh (the old one
# ends in "Program shutdown") and set the clock.
log_is_fresh_with_syncs() {
  [[ $(first_log_line) == "Program startup" ]] && ! grep -q 'Program shutdown' "$log" &&
    (($(syncs) >= 1))
}
now_ms() { date +%s%3N; }

# Starts the service and waits until its child sets the clock and the
# service's first look for the child's window (5 s after the start) is past.
start_service() {  # LABEL
  local started_ms
  started_ms=$(now_ms)
  check "$1: net start succeeds" wine_run net start SvcTockwise
  check "$1: the child sets the clock" wait_for log_is_fresh_with_syncs 15
  local left=$((started_ms + 6500 - $(now_ms)))
  ((left > 0)) && sleep "$((left / 1000)).$(printf '%03d' $((left % 1000)))"
  check "$1: RUNNING with one child after the first look for its window" \
    test "$(service_state) $(child_count)" = "$RUNNING 1"
}

# After a stop request: polls sc query until STOPPED (at most LIMIT s),
# counting the children right after each query, so that a child that outlives
# the STOPPED report is seen. Sets stopped_ms, children_at_stopped,
# stopped_exit, top_checkpoint (as a number), checkpoints_fell (1 when one
# query showed a lower checkpoint than an earlier one) and wait_hint (as sc
# shows it).
watch_stop() {  # LIMIT_S
  local deadline=$(($(now_ms) + $1 * 1000)) state exit checkpoint hint
  stopped_ms='' children_at_stopped='' stopped_exit='' top_checkpoint=0 wait_hint=''
  checkpoints_fell=0
  while (($(now_ms) < deadline)); do
    read -r state exit checkpoint hint <<<"$(service_status)"
    local count
    count=$(child_count)
    if [[ $state == "$STOP_PENDING" ]]; then
      wait_hint=$hint
      ((checkpoint < top_checkpoint)) && checkpoints_fell=1
      ((checkpoint > top_checkpoint)) && top_checkpoint=$((checkpoint))
    elif [[ $state == "$STOPPED" ]]; then
      stopped_ms=$(now_ms) children_at_stopped=$count stopped_exit=$exit
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# net stop, then STOPPED with code 0 and no child once it is seen.
stop_service() {  # LABEL LIMIT_S
  local asked_ms
  asked_ms=$(now_ms)
  check "$1: net stop succeeds" wine_run net stop SvcTockwise
  local returned_ms
  returned_ms=$(now_ms)
  check "$1: STOPPED is reported within $2 s" watch_stop "$2"
  check "$1: no Tockwise.exe once STOPPED is reported" test "$children_at_stopped" = 0
  check "$1: STOPPED with exit code 0" test "$stopped_exit" = 0
  stop_took_ms=$((stopped_ms - asked_ms))
  echo "  $1: net stop returned after $((returned_ms - asked_ms)) ms," \
    "STOPPED $stop_took_ms ms after the request (top checkpoint $top_checkpoint," \
    "wait hint ${wait_hint:-none})"
  check "$1: the service process ends" wait_for service_process_ended 5
}

# --- setup: the programs in C:\svcstop, the receiver live on COM1 -----------
mkdir -p "$dir/logs"
cp "$build/Tockwise.exe" "$build/SvcTockwise.exe" "$build/tests/win_hold_file.exe" "$dir/"
printf '[Tockwise]\r\nLogPath=logs\r\nGPSComPort=1\r\nGPSTSyncInterval=0\r\n' >"$dir/Tockwise.ini"
feed=$(com_pty 1) || {
  fail "COM1 on a pty"
  summary
  exit
}
# The receiver: live sentences, or silence (then each of Tockwise's passes
# waits the whole 3 s for a line, its longest pass).
start_feed() {
  "$sim" --duration 170 "$feed" >>"$SANDBOX_RUN/sim.log" 2>&1 &
  sim_pid=$!
}
stop_feed() { kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null; }
start_feed
wine reg add 'HKLM\SOFTWARE\Marlwick\Tockwise' /v InstallPath /t REG_SZ /d "$win_dir\\" /f \
  </dev/null >/dev/null 2>&1
check "the service is created" \
  wine_run sc create SvcTockwise binPath= "\"$win_dir\\SvcTockwise.exe\"" >/dev/null

# --- a stop: the child answers the flag file before STOPPED -----------------
start_service "stop"
stop_service "stop" 12
check "stop: the child ended by the flag file (Program shutdown)" \
  test "$(last_log_line)" = "Program shutdown"

# --- a stop with the receiver silent, then a start at once ---------------------
# The start deletes the flag file: had STOPPED come before the old child saw
# it (up to a 3 s pass later), that child would run on beside the new one.
start_service "restart"
old_child=$(children)  # read by the wait_for below
stop_feed
sleep 1
asked_ms=$(now_ms)
check "restart: net stop succeeds" wine_run net stop SvcTockwise
returned_ms=$(now_ms)
check "restart: STOPPED is reported within 12 s" wait_for '[[ $(service_state) == "$STOPPED" ]]' 12
stopped_ms=$(now_ms)
check "restart: no Tockwise.exe once STOPPED is reported" test "$(child_count)" -eq 0
check "restart: the service process ends" wait_for service_process_ended 5
echo "  restart: net stop returned after $((returned_ms - asked_ms)) ms, STOPPED" \
  "$((stopped_ms - asked_ms)) ms after the request, with a silent receiver;" \
  "the service process ended $(($(now_ms) - stopped_ms)) ms later"
check "restart: net start at once succeeds" wine_run net start SvcTockwise
start_feed
check "restart: exactly one Tockwise.exe, a new one" \
  wait_for '[[ $(child_count) -eq 1 && $(children) != "$old_child" ]]' 5
check "restart: the new Tockwise.exe holds the port and sets the clock" \
  wait_for log_is_fresh_with_syncs 15
sleep 7
check "restart: RUNNING with exactly one Tockwise.exe after the first look for its window" \
  test "$(service_state) $(child_count)" = "$RUNNING 1"
stop_service "restart, after" 12

check "the relative LogPath is taken from the install folder, not from System32" \
  test ! -e "$system_dir/logs" -a ! -e "$system_dir/Tockwise.log"

# --- the service process dies: its Tockwise.exe goes with it ------------------
# As after a crash or an end from Task Manager. The recovery policy would start
# the service again a minute later; here it is started at once. A Tockwise.exe
# left running would hold the port and go on writing the log that the new one
# starts afresh.
start_service "died"
# shellcheck disable=SC2034  # read by the wait_for below
old_child=$(children)
service_pid=$(pids_of "$win_dir\\SvcTockwise.exe")
check "died: one service process to kill" test "$(wc -w <<<"$service_pid")" -eq 1
kill -KILL "$service_pid"
died_ms=$(now_ms)
check "died: the service process is gone" wait_for service_process_ended 5
check "died: its Tockwise.exe has ended with it" wait_for '[[ $(child_count) -eq 0 ]]' 5
echo "  died: Tockwise.exe gone $(($(now_ms) - died_ms)) ms after the service process was" \
  "killed; sc query then shows '$(service_status)'"
# Wine's manager takes a moment to see the process gone; until then net start
# says the service is already running.
check "died: net start succeeds again" \
  wait_for 'wine_run net start SvcTockwise >/dev/null 2>&1' 15
echo "  died: net start succeeded $(($(now_ms) - died_ms)) ms after the kill"
check "died: exactly one Tockwise.exe, a new one" \
  wait_for '[[ $(child_count) -eq 1 && $(children) != "$old_child" ]]' 5
check "died: the new Tockwise.exe starts the log afresh and sets the clock" \
  wait_for log_is_fresh_with_syncs 15
sleep 6
check "died: RUNNING with exactly one Tockwise.exe after the first look for its window" \
  test "$(service_state) $(child_count)" = "$RUNNING 1"
stop_service "died, after" 12
check "died: one log, written by one Tockwise.exe from its startup to its shutdown" \
  test "$(grep -c 'Program startup' "$log") $(grep -c 'Program shutdown' "$log")" = "1 1"

# --- a child that cannot open the flag file is ended after about 10 s --------
start_service "held flag file"
(cd "$dir" && wine_run win_hold_file.exe Shutdown.flg 25 >"$SANDBOX_RUN/hold.txt" 2>&1) &
check "held flag file: another program holds Shutdown.flg" \
  wait_for 'grep -q held "$SANDBOX_RUN/hold.txt"' 10
stop_service "held flag file" 25
# sc query takes up to a second on a loaded machine, so not every checkpoint
# is seen; the native tests check each one and its time.
checkpoints_rose() { ((checkpoints_fell == 0 && top_checkpoint >= 3 && top_checkpoint <= 10)); }
check "held flag file: STOP_PENDING with the checkpoint rising, to 10 at most" checkpoints_rose
check "held flag file: wait hint 2000 ms while pending" test "$wait_hint" = 0x7d0
check "held flag file: STOPPED no sooner than 10 s after the request" \
  test "$stop_took_ms" -ge 9900
check "held flag file: the child was ended without its Program shutdown" \
  test "$(last_log_line)" != "Program shutdown"

wine_run sc delete SvcTockwise >/dev/null
stop_feed
summary

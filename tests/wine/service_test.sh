#!/usr/bin/env bash
# SvcTockwise under Wine's service manager, installed from the release zip as a
# deployment tool installs it: unpacked into its cache (C:\windows\ccmcache\7),
# install.cmd /copy run from there with Wine's cmd copies it into
# "C:\Program Files\Tockwise" (a blank in the path) and installs it there, the
# receiver live on COM1. Then stop, a child that ends by itself, a missing
# InstallPath, a start from a command prompt, install.cmd run again in the
# install folder, an upgrade by install.cmd /copy from the cache while the
# service runs, and uninstall.cmd /installed from the cache.
# TockwiseCheck --status is asked while the service runs and after it stopped.
# Wine runs services headless, but a console program started by a service
# still gets a console window there, which the service looks for by its title.
# Wine never sends SERVICE_CONTROL_SHUTDOWN; the native tests cover that.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/install_lib.sh"
build=$1
sim=$SANDBOX_REPO/tools/gps_receiver_sim
win_dir='C:\Program Files\Tockwise'
child_exe="$win_dir\\Tockwise.exe"
service_exe="$win_dir\\SvcTockwise.exe"
key='HKLM\SOFTWARE\Marlwick\Tockwise'
readonly STOPPED='1 0'
dir=$(unix_path_of "$win_dir")
cache_win='C:\windows\ccmcache\7'
cache=$(unix_path_of "$cache_win")
log=$dir/Tockwise.log
flag=$dir/Shutdown.flg
# Nothing below may depend on the folder install.cmd is started from.
elsewhere=$SANDBOX_RUN/elsewhere
mkdir -p "$elsewhere" && cd "$elsewhere" || exit 1

children() { pids_of "$child_exe"; }
child_count() { children | wc -l; }
services() { pids_of "$service_exe"; }

syncs() { syncs_in "$log"; }
# Log lines without their "hh:mm:ss.mmmz " stamp.
first_log_line() { head -n 1 "$log" 2>/dev/null | tr -d '\r' | cut -c15-; }
last_log_line() { last_line_of "$log"; }
log_sum() { cksum "$log" 2>/dev/null; }
# A child started since the last stop: the log was started afresh (the old
# one ends in "Program shutdown") and holds at least N settings. Only then has
# the child deleted the flag file of the last run.
log_is_fresh_with_syncs() {  # N
  [[ $(first_log_line) == "Program startup" ]] && ! grep -q 'Program shutdown' "$log" &&
    (($(syncs) >= $1))
}
flag_is_empty() { [[ -f $flag && ! -s $flag ]]; }
install_path() {
  wine reg query "$key" /v InstallPath </dev/null 2>/dev/null | tr -d '\r' |
    awk '$1 == "InstallPath" { sub(/^.*REG_SZ +/, ""); print }'
}
sleep_until_ms() {
  local left=$(($1 - $(now_ms)))
  ((left <= 0)) || sleep "$((left / 1000)).$(printf '%03d' $((left % 1000)))"
}
running_with_one_child() { service_is "$RUNNING" && [[ $(child_count) -eq 1 ]]; }
# run_cmd FOLDER SCRIPT [ARGS...]: runs a .cmd script of that folder with
# Wine's cmd; its output in $SANDBOX_RUN/SCRIPT.out.
run_cmd() {
  local folder=$1 name=$2
  shift 2
  WINE_RUN_TIMEOUT=120 wine_run cmd /c "$folder\\$name" "$@" >"$SANDBOX_RUN/$name.out" 2>&1
  local rc=$?
  tr -d '\r' <"$SANDBOX_RUN/$name.out" | sed "s/^/  $name: /"
  return "$rc"
}
install_succeeds() { run_cmd "$win_dir" install.cmd; }   # in the install folder
copy_install_succeeds() { run_cmd "$cache_win" install.cmd /copy; } # from the cache
same_files() { # FROM TO FILE...: each FILE the same in both folders
  local from=$1 to=$2 file
  shift 2
  for file in "$@"; do
    cmp -s "$from/$file" "$to/$file" || return 1
  done
}
readonly RELEASE_FILES=(Tockwise.exe SvcTockwise.exe install.cmd uninstall.cmd Tockwise.ini.sample
  README.txt DEPLOY.txt)

# --- the release zip ---------------------------------------------------------
package() {
  if ! cmake --build "$build" --target package >"$SANDBOX_RUN/package.log" 2>&1; then
    tail -n 20 "$SANDBOX_RUN/package.log"
    fail "the package target builds the release zip"
    summary
    exit
  fi
  local name
  name=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
  zip=$build/$name.zip
  check "the release zip exists ($name.zip)" test -f "$zip"
  local listing file
  listing=$(unzip -Z1 "$zip")
  echo "  zip: ${listing//$'\n'/ }"
  for file in Tockwise.exe SvcTockwise.exe install.cmd uninstall.cmd Tockwise.ini.sample README.txt \
    DEPLOY.txt; do
    check "the zip holds $file at its top" grep -qxF "$file" <<<"$listing"
  done
}

# --- unpacked into a deployment tool's cache, receiver live on COM1 ----------
unpack() {
  mkdir -p "$cache"
  unzip -q "$zip" -d "$cache" || fail "unzip into $cache_win"
  # The simulator's line feed comes 0.7 s into its second: with that offset
  # each setting agrees with the clock, which Wine never changes (with the
  # default one every setting would be 0.3 s off again, a clock that does
  # not keep the time it is set to).
  printf '[Tockwise]\r\nGPSComPort=1\r\nGPSTSyncInterval=0\r\nGPSTimeOffsetMs=700\r\nStatistics=1\r\n' \
    >"$cache/Tockwise.ini"
  cp "$cache/Tockwise.ini" "$SANDBOX_RUN/Tockwise.ini.orig"
  # The bait of an unquoted command line: for "C:\Program Files\...\Tockwise.exe @"
  # Wine, like Windows, tries C:\Program.exe first when there is one (without
  # one it quotes the path it found itself, hiding the fault). This one is no
  # program, so trying it fails the start.
  echo 'not a program' >"$(unix_path_of 'C:\Program.exe')"
  local feed
  feed=$(com_pty 1) || {
    fail "COM1 on a pty"
    return 1
  }
  "$sim" --duration 600 --baud 4800 --extra "$feed" >"$SANDBOX_RUN/sim.log" 2>&1 &
  sim_pid=$!
}

# --- install.cmd /copy: the service runs Tockwise.exe @ ----------------------
install() {
  check "install.cmd /copy from the cache succeeds" copy_install_succeeds
  local installed_ms
  installed_ms=$(now_ms)
  check "the release's files are copied into $win_dir" same_files "$cache" "$dir" "${RELEASE_FILES[@]}"
  check "the cache's Tockwise.ini is copied, as the folder had none" \
    cmp -s "$dir/Tockwise.ini" "$SANDBOX_RUN/Tockwise.ini.orig"
  check "Version names the installed version, for detection rules" \
    test "$(reg_value "$key" Version)" = "$(version_of_build)"
  check "InstallPath is the install folder with its backslash" \
    test "$(install_path)" = "$win_dir\\"
  check "sc query shows RUNNING after install.cmd" service_is "$RUNNING"
  check "one child runs" wait_for '[ "$(child_count)" -eq 1 ]' 5
  local pid
  pid=$(children | head -n 1)
  # The quoted program path: the child's arguments are its path and "@" (an
  # unquoted one would have tried the bait C:\Program.exe and failed).
  check "the child's arguments are its path and @ alone" \
    test "$(argv_of "$pid" | paste -sd '|')" = "$child_exe|@"
  check "the child sets the clock from the live sentences (its log in the install folder)" \
    wait_for 'log_is_fresh_with_syncs 2' 15
  # The first look for the child's window comes 5 s after RUNNING.
  sleep_until_ms $((installed_ms + 6500))
  check "still RUNNING with one child after the service's first looks for its window" \
    running_with_one_child
}

# --- TockwiseCheck --status: what the service's Tockwise wrote, read beside it -
# ask_status NAME: runs it from elsewhere (it finds the install folder beside
# itself), its output in $SANDBOX_RUN/status-NAME.txt and shown, its exit
# code in status-NAME.rc.
ask_status() {
  local rc=0
  wine_run "$win_dir\\TockwiseCheck.exe" --status >"$SANDBOX_RUN/status-$1.txt" 2>&1 || rc=$?
  echo "$rc" >"$SANDBOX_RUN/status-$1.rc"
  tr -d '\r' <"$SANDBOX_RUN/status-$1.txt" | sed "s/^/  status: /"
}
status_exit_is() { [[ $(cat "$SANDBOX_RUN/status-$1.rc") == "$2" ]]; }
status_says() { grep -qF -- "$2" <(tr -d '\r' <"$SANDBOX_RUN/status-$1.txt"); }

# The last setting it names is a row of the statistics file, with that row's
# correction: a day or a row off, or a correction of its own making, is not.
status_setting_is_a_row() {
  local line time correction
  line=$(tr -d '\r' <"$SANDBOX_RUN/status-$1.txt" | grep '^  last setting: ')
  [[ $line =~ last\ setting:\ ([0-9-]+)\ ([0-9:]+)Z,.*correction\ ([-+][0-9.]+)\ ms ]] || return 1
  time="${BASH_REMATCH[1]}T${BASH_REMATCH[2]}"
  correction=${BASH_REMATCH[3]}
  tr -d '\r' <"$dir/Tockwise-stats.csv" | awk -F, -v t="$time" -v c="$correction" '
    index($1, t ".") == 1 && ($10 / 1000 - c) ^ 2 <= 0.0025 { found = 1 }
    END { exit !found }'
}

status_while_running() {
  ask_status running
  check "--status while the service runs: exit code 0" status_exit_is running 0
  check "--status names the service running" status_says running "  service SvcTockwise: running"
  check "--status: the last setting is a row of the statistics file, with its correction" \
    status_setting_is_a_row running
  check "--status dates the log's start today (UTC)" \
    status_says running "Tockwise.log, Tockwise started $(date -u +%F) "
}

status_after_stop() {
  ask_status stopped
  check "--status after the stop: exit code 4" status_exit_is stopped 4
  check "--status names the service stopped" status_says stopped "  service SvcTockwise: stopped"
  check "--status names the log's end" status_says stopped "(Program shutdown)"
  check "--status still gives the last setting" status_setting_is_a_row stopped
}

# --- net stop: the flag file, the child ends, then STOPPED 0 ------------------
# Wine's net stop returns once the service has answered (STOP_PENDING);
# Windows' net stop waits for STOPPED, as this test does after it.
net_stop() {
  check "net stop succeeds" wine_run net stop SvcTockwise
  local returned_ms
  returned_ms=$(now_ms)
  check "Shutdown.flg exists, empty, when the stop is answered" flag_is_empty
  check "sc query shows STOPPED with exit code 0 within one pass" \
    wait_for "service_is '$STOPPED'" 8
  check "no child is left once STOPPED is reported" test "$(child_count)" -eq 0
  echo "  STOPPED $(($(now_ms) - returned_ms)) ms after net stop returned"
  check "the child wrote Program shutdown" test "$(last_log_line)" = "Program shutdown"
  check "the service process ends after the stop" wait_for '[ -z "$(services)" ]' 5
}

# --- InstallPath missing: STOPPED 3, nothing started or deleted --------------
missing_install_path() {
  wine reg delete "$key" /v InstallPath /f </dev/null >/dev/null 2>&1
  check "InstallPath is gone" test -z "$(install_path)"
  local log_before
  log_before=$(log_sum)
  check_fails "net start reports that the service did not start" \
    wine_run net start SvcTockwise >/dev/null 2>&1
  check "STOPPED with exit code 3 (the path is not found) without InstallPath" \
    wait_for "service_is '$STOPPED_NO_INSTALL_PATH'" 5
  check "the service process ends" wait_for '[ -z "$(services)" ]' 5
  check "no child started without InstallPath" test "$(child_count)" -eq 0
  check "the log is untouched without InstallPath" test "$(log_sum)" = "$log_before"
  check "the old flag file is left alone without InstallPath" flag_is_empty
  wine reg add "$key" /v InstallPath /t REG_SZ /d "$win_dir\\" /f </dev/null >/dev/null 2>&1
  check "InstallPath is back" test "$(install_path)" = "$win_dir\\"
}

# --- the child ends by itself: STOPPED 1067 within about 6 s -----------------
child_ends() {
  check "net start succeeds" wine_run net start SvcTockwise
  check "sc query shows RUNNING after net start" service_is "$RUNNING"
  check "the old flag file is gone at the start" test ! -e "$flag"
  check "the new child sets the clock" wait_for 'log_is_fresh_with_syncs 1' 10
  : >"$flag"
  local flagged_ms
  flagged_ms=$(now_ms)
  check "the child ends on the test's flag file" \
    wait_for '[ "$(last_log_line)" = "Program shutdown" ] && [ "$(child_count)" -eq 0 ]' 5
  echo "  child ended $(($(now_ms) - flagged_ms)) ms after the flag file"
  check "the service reports STOPPED with 1067 (the process ended) within about 6 s" \
    wait_for "service_is '$STOPPED_CHILD_ENDED'" 7
  echo "  STOPPED with 1067 $(($(now_ms) - flagged_ms)) ms after the flag file"
  check "the service process ends after the child" wait_for '[ -z "$(services)" ]' 5
  check "the service starts no second child" test "$(child_count)" -eq 0
}

# --- from a command prompt: exit code 0, nothing read or started --------------
from_prompt() {
  local log_before start_ms rc=0
  log_before=$(log_sum)
  start_ms=$(now_ms)
  # Wine's dispatcher call waits up to ~10 s for a control pipe before it fails.
  WINE_RUN_TIMEOUT=30 wine_run "$service_exe" >"$SANDBOX_RUN/prompt.out" 2>&1 || rc=$?
  echo "  SvcTockwise.exe from a prompt ended after $(($(now_ms) - start_ms)) ms"
  check "SvcTockwise.exe from a prompt ends with exit code 0 (was $rc)" test "$rc" -eq 0
  check "it writes nothing" test ! -s "$SANDBOX_RUN/prompt.out"
  check "it starts no child" test "$(child_count)" -eq 0
  check "it leaves the flag file alone" flag_is_empty
  check "it leaves the log alone" test "$(log_sum)" = "$log_before"
}

# --- install.cmd again: stopped, then running --------------------------------
expect_one_child_running() {  # LABEL
  check "$1: sc query shows RUNNING" service_is "$RUNNING"
  check "$1: exactly one child runs" wait_for '[ "$(child_count)" -eq 1 ]' 5
  check "$1: the child logs afresh and sets the clock" wait_for 'log_is_fresh_with_syncs 1' 10
}

reinstall() {
  check "install.cmd again in the install folder, service stopped: succeeds" install_succeeds
  expect_one_child_running "install.cmd again, service stopped"
  local old_child
  old_child=$(children | head -n 1)
  # The next version in the cache (a few bytes appended to each program, so
  # that the copies can be told apart), with other settings beside it.
  local program
  for program in Tockwise.exe SvcTockwise.exe; do
    echo "next version" >>"$cache/$program"
  done
  printf '[Tockwise]\r\nGPSComPort=7\r\n' >"$cache/Tockwise.ini"
  check "install.cmd /copy of the next version, service running: succeeds" copy_install_succeeds
  expect_one_child_running "the upgrade by install.cmd /copy"
  check "the earlier child has ended" test ! -e "/proc/$old_child"
  check "the new programs are in place" same_files "$cache" "$dir" Tockwise.exe SvcTockwise.exe
  check "the installed Tockwise.ini is kept" cmp -s "$dir/Tockwise.ini" "$SANDBOX_RUN/Tockwise.ini.orig"
  check "InstallPath unchanged" test "$(install_path)" = "$win_dir\\"
  sleep 6
  check "still RUNNING with one child after the service's first looks for its window" \
    running_with_one_child
}

# --- uninstall.cmd /installed from the cache: no service, no key; log and ini stay
uninstall() {
  check "uninstall.cmd /installed from the cache succeeds" run_cmd "$cache_win" uninstall.cmd /installed
  check_fails "sc query fails after uninstall.cmd" wine_run sc query SvcTockwise >/dev/null 2>&1
  check_fails "the service's registration is gone" \
    wine_run reg query 'HKLM\System\CurrentControlSet\Services\SvcTockwise' >/dev/null 2>&1
  check_fails "reg query $key fails after uninstall.cmd" wine_run reg query "$key" >/dev/null 2>&1
  check "the child ended with Program shutdown" \
    wait_for '[ "$(last_log_line)" = "Program shutdown" ] && [ "$(child_count)" -eq 0 ]' 5
  check "no service process is left" test -z "$(services)"
  check "Tockwise.log stays" test -s "$log"
  check "Tockwise.ini stays unchanged" cmp -s "$dir/Tockwise.ini" "$SANDBOX_RUN/Tockwise.ini.orig"
}

package
unpack || {
  summary
  exit
}
install
status_while_running
net_stop
status_after_stop
missing_install_path
child_ends
from_prompt
reinstall
uninstall
kill "$sim_pid" 2>/dev/null
summary

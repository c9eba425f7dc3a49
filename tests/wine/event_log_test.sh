#!/usr/bin/env bash
# The Windows Event Log under Wine: the service's events (started, not
# started, Tockwise gone, ended by force, stopped) and Tockwise's diagnostic
# lines in service mode, each with its id and words. Wine keeps no Application
# log: its ReportEventW is a stub that prints the call (type and id) on the
# fixme channel and each string on the eventlog channel, so the services'
# debug output is read instead. The first wine command after a new wineserver
# starts the service manager, whose services inherit its WINEDEBUG and stderr.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/install_lib.sh"
build=$1
win_dir='C:\ev'
dir=$(unix_path_of "$win_dir")
service_exe="$win_dir\\SvcTockwise.exe"
child_exe="$win_dir\\Tockwise.exe"
debug=$SANDBOX_RUN/services.err

wineserver -k
wineserver -w
export WINEDEBUG=fixme+advapi,+eventlog
wine reg add "$KEY" /v InstallPath /t REG_SZ /d "$win_dir\\" /f /reg:64 >/dev/null 2>"$debug"
mkdir -p "$dir"
cp "$build/Tockwise.exe" "$build/SvcTockwise.exe" "$build/tests/win_hold_file.exe" "$dir/"
# No receiver: COM7 does not exist, so Tockwise names it after 10 s.
printf '[Tockwise]\r\nGPSComPort=7\r\n' >"$dir/Tockwise.ini"
wine sc create SvcTockwise binPath= "$service_exe" start= demand </dev/null >/dev/null 2>&1

# "LEVEL ID TEXT" for each event written so far, in order: the stub's call
# line gives the type and id, the string follows on the same thread.
events() {
  tr -d '\r' <"$debug" | awk '
    /:fixme:advapi:ReportEventW / {
      split($0, part, ","); tid = substr($0, 1, 4)
      level[tid] = part[2] + 0; id[tid] = sprintf("%d", strtonum(part[4])); next }
    /:eventlog:ReportEventW L"/ {
      tid = substr($0, 1, 4); text = $0
      sub(/^[^"]*L"/, "", text); sub(/"$/, "", text)
      print level[tid], id[tid], text }'
}
# has_event LEVEL ID TEXT-PART: an event with this level and id whose text holds TEXT-PART.
has_event() { events | grep -F -- "$3" | grep -q "^$1 $2 "; }
event_count() { events | grep -c "^[0-9]* $1 "; }
service_pid() { pids_of "$service_exe"; }
child_pid() { pids_of "$child_exe"; }
start_service() { wine sc start SvcTockwise </dev/null >/dev/null 2>&1; }
stop_service() { wine sc stop SvcTockwise </dev/null >/dev/null 2>&1; }

# --- started, a diagnostic line, stopped --------------------------------------
start_service
check "service started: event 1 (information) with Tockwise's command line" \
  wait_for "has_event 4 1 '\"$win_dir\\Tockwise.exe\" @'" 15
check "no such port after 10 s: event 102 (warning) with Tockwise.log's line" \
  wait_for "has_event 2 102 'COM7 cannot be opened: there is no such port (error 2)'" 25
check "the event's text is the log's line" \
  grep -qF "$(events | awk '$2 == 102 { $1 = $2 = ""; print substr($0, 3); exit }')" \
  "$dir/Tockwise.log"
stop_service
check "stopped on request: event 5 (information)" \
  wait_for "has_event 4 5 'stop'" 15
check "the service is stopped" wait_for "service_is '1 0'" 15

# --- Tockwise ends while the service runs -------------------------------------
start_service
wait_for "[[ -n \$(child_pid) ]]" 15
before=$(event_count 3)
kill -9 $(child_pid) 2>/dev/null
check "Tockwise gone: event 3 (error)" wait_for "(( \$(event_count 3) > before ))" 15
check "the service stops with its failure code" wait_for "! service_is '$RUNNING'" 15

# --- a stop that Tockwise cannot see: ended by force --------------------------
wait_for "service_is '1 0' || service_is '$STOPPED_FAILED'" 10
start_service
wait_for "[[ -n \$(child_pid) ]]" 15
(cd "$dir" && wine_run win_hold_file.exe Shutdown.flg 30 >"$SANDBOX_RUN/hold.txt" 2>/dev/null) &
wait_for 'grep -q held "$SANDBOX_RUN/hold.txt"' 10
stop_service
check "Tockwise ended by force 10 s after the stop: event 4 (warning)" \
  wait_for "has_event 2 4 'ended by force'" 25
wait_for "service_is '1 0'" 15

# --- Tockwise.exe missing: not started ----------------------------------------
mv "$dir/Tockwise.exe" "$dir/Tockwise.gone"
start_service
check "Tockwise not started: event 2 (error) naming Windows' error" \
  wait_for "has_event 1 2 'error 2'" 15
mv "$dir/Tockwise.gone" "$dir/Tockwise.exe"

events | sed 's/^/  event: /'
summary

#!/usr/bin/env bash
# The Windows Event Log under Wine: the service's events (started, not
# started, Tockwise gone, ended by force, stopped) and Tockwise's diagnostic
# lines in service mode, each with its id and words. Wine keeps no Application
# log: its ReportEventW is a stub that prints the call (type and id) on the
# fixme channel and each string on the eventlog channel, so the services'
# debug output is read instead. The first wine command after a new wineserver
# starts the service manager, whose first service process inherits its
# WINEDEBUG and stderr (a later one of the same manager does not print there),
# so each scenario starts with a new wineserver.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/install_lib.sh"
build=$1
win_dir='C:\ev'
dir=$(unix_path_of "$win_dir")
service_exe="$win_dir\\SvcTockwise.exe"
child_exe="$win_dir\\Tockwise.exe"
debug=$SANDBOX_RUN/services.err

export WINEDEBUG=fixme+advapi,+eventlog
: >"$debug"
new_server() {
  wineserver -k
  wineserver -w
  wineserver -p 2>>"$SANDBOX_RUN/wineserver.log"
  wine reg query "$KEY" /reg:64 </dev/null >/dev/null 2>>"$debug"
}
new_server
wine reg add "$KEY" /v InstallPath /t REG_SZ /d "$win_dir\\" /f /reg:64 >/dev/null 2>&1
mkdir -p "$dir"
cp "$build/Tockwise.exe" "$build/SvcTockwise.exe" "$build/tests/win_hold_file.exe" "$dir/"
# No receiver: COM7 does not exist, so Tockwise names it after 10 s.
printf '[Tockwise]\r\nGPSComPort=7\r\n' >"$dir/Tockwise.ini"
wine sc create SvcTockwise binPath= "$service_exe" start= demand </dev/null >/dev/null 2>&1

# "LEVEL ID TEXT" for each event written so far, in order: the stub's call
# line gives the type and id, the string follows on the same thread.
events() {
  python3 - "$debug" <<'PY'
import re, sys
call = {}
for line in open(sys.argv[1], errors="replace"):
    line = line.rstrip("\r\n")
    m = re.match(r"([0-9a-f]{4}):fixme:advapi:ReportEventW \([^,]*,0x([0-9a-f]+),0x[0-9a-f]+,0x([0-9a-f]+),", line)
    if m:
        call[m.group(1)] = (int(m.group(2), 16), int(m.group(3), 16))
        continue
    m = re.match(r'([0-9a-f]{4}):[a-z]+:eventlog:ReportEventW L"(.*)"$', line)
    if m and m.group(1) in call:
        level, event = call[m.group(1)]
        # debugstr_w escapes backslashes and quotation marks.
        print(level, event, re.sub(r"\\(.)", r"\1", m.group(2)))
PY
}
# has_event LEVEL ID TEXT-PART: an event with this level and id whose text holds TEXT-PART.
has_event() { events | grep -F -- "$3" | grep -q "^$1 $2 "; }
event_count() { events | grep -c "^[0-9]* $1 "; }
service_pid() { pids_of "$service_exe"; }
child_pid() { pids_of "$child_exe"; }
start_service() { wine sc start SvcTockwise </dev/null >/dev/null 2>&1; }
stop_service() { wine sc stop SvcTockwise </dev/null >/dev/null 2>&1; }
# STOPPED, whatever the exit code (Wine shows 1077 for a service created
# with sc and stopped on request).
stopped() { [[ $(service_status) == "1 "* ]]; }
# Wine's manager refuses a start for a few seconds after the service process
# ended: ask again until the condition holds.
start_until() {  # CONDITION
  wait_for "wine sc start SvcTockwise </dev/null >/dev/null 2>&1; sleep 1; $1" 25
}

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
check "the service is stopped" wait_for stopped 15

# --- Tockwise ends while the service runs -------------------------------------
new_server
start_until "[[ -n \$(child_pid) ]]"
before=$(event_count 3)
kill -9 $(child_pid) 2>/dev/null
check "Tockwise gone: event 3 (error)" wait_for "(( \$(event_count 3) > before ))" 15
check "the service stops with its failure code" wait_for "! service_is '$RUNNING'" 15

# --- a stop that Tockwise cannot see: ended by force --------------------------
wait_for stopped 10
new_server
start_until "[[ -n \$(child_pid) ]]"
(cd "$dir" && wine_run win_hold_file.exe Shutdown.flg 30 >"$SANDBOX_RUN/hold.txt" 2>/dev/null) &
wait_for 'grep -q held "$SANDBOX_RUN/hold.txt"' 10
stop_service
check "Tockwise ended by force 10 s after the stop: event 4 (warning)" \
  wait_for "has_event 2 4 ''" 25
wait_for stopped 15

# --- Tockwise.exe missing: not started ----------------------------------------
mv "$dir/Tockwise.exe" "$dir/Tockwise.gone"
new_server
check "Tockwise not started: event 2 (error) naming Windows' error" \
  start_until "has_event 1 2 'error 2'"
mv "$dir/Tockwise.gone" "$dir/Tockwise.exe"

events | sed 's/^/  event: /'
summary

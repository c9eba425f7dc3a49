#!/usr/bin/env bash
# Tockwise.exe under Wine as an offline PC meets it, against the simulated
# receiver stamping the current UTC second (GGA, then RMC): an RMC dated a
# year ahead (Wine's clock stands for a PC that lost a year) beside the GGA
# is named in the log with both dates; a run that is
# killed keeps its log as Tockwise.old.log when the next run starts; in
# service mode a bad value, a misspelt key and an interval that is no number
# in Tockwise.ini go to the log and, as event 110, to the event log (Wine's
# ReportEventW stub prints it on its debug channels); a service-mode run with
# good settings writes one event for its first setting, and one for the date;
# a receiver whose time jumps 18 s is named at once (Wine then refuses the
# setting: it accepts none farther than 0.5 s from now).
source "$(dirname "$0")/lib.sh"
build=$1
sim=$SANDBOX_REPO/tools/gps_receiver_sim
dir=$(unix_path_of 'C:\offline') || exit 1
log=$dir/Tockwise.log
mkdir -p "$dir" && cp "$build/Tockwise.exe" "$dir/" || exit 1
printf '[Tockwise]\r\nGPSComPort=1\r\nGPSBaudRate=9600\r\nGPSTimeOffsetMs=500\r\n' >"$dir/Tockwise.ini"

feed=$(com_pty 1) || exit 1
"$sim" --order GGA,RMC --hz 1 --baud 9600 --duration 150 --offset-ms 500 \
  --date-offset-days 365 "$feed" >"$dir/sim.log" 2>&1 &
sim_pid=$!

# start NAME ARGS...: runs Tockwise.exe from the folder in the background.
start() {
  local name=$1
  shift
  rm -f "$dir/exit-$name.txt"
  (cd "$dir" && wine_run "$@" >"$dir/out-$name.txt" 2>"$dir/err-$name.txt"
    echo $? >"$dir/exit-$name.txt") &
}

# stop NAME: asks it to stop with the flag file and waits for its end.
stop() {
  : >"$dir/Shutdown.flg"
  check "$1: Tockwise ends on the flag file" wait_for "[ -s '$dir/exit-$1.txt' ]" 20
}

# 1. By hand: the receiver's date is a year ahead of the PC's.
start by_hand "$dir/Tockwise.exe"
check "by hand: the date is named within 20 s" wait_for "grep -q \"the PC's date is\" '$log'" 20
today=$(date -u +%F)
year_on=$(date -u -d '+365 days' +%F)
check "by hand: the line gives both dates, the days and what to do" grep -qF \
  "the PC's date is $today but the receiver's (RMC) is $year_on, 365 days later; set the date by hand, or set GPSSetDate=1 in Tockwise.ini" "$log"
check "by hand: the clock is set all the same, with the PC's date" \
  grep -q 'System time synchronized at' "$log"
check "by hand: the console names it too" grep -qF "the PC's date is $today" "$dir/out-by_hand.txt"
stop by_hand
cp "$log" "$dir/first.log"

# 2. A run that is killed, then the next start.
start killed "$dir/Tockwise.exe"
check "killed: the first run's log is moved aside" wait_for "[ -f '$dir/Tockwise.old.log' ]" 20
check "the first run's log became Tockwise.old.log" cmp -s "$dir/first.log" "$dir/Tockwise.old.log"
check "killed: its log began" wait_for "grep -q 'the PC' '$log'" 20
pid=$(exe_pid "$dir") && kill -9 "$pid"
check "killed: it is gone" wait_for "[ -s '$dir/exit-killed.txt' ]" 20
cp "$log" "$dir/killed.log"
start after_crash "$dir/Tockwise.exe"
check "after the crash: a new log began" wait_for "[ \"\$(head -c 30 '$log' | grep -c 'Program startup')\" = 1 ] && ! cmp -s '$log' '$dir/killed.log'" 20
check "after the crash: the killed run's log is kept as Tockwise.old.log" \
  cmp -s "$dir/killed.log" "$dir/Tockwise.old.log"
check "after the crash: the kept log has no orderly end" \
  test "$(grep -c 'Program shutdown' "$dir/Tockwise.old.log")" -eq 0
stop after_crash

# 3. Service mode with a bad value.
printf '[Tockwise]\r\nGPSComPort=1\r\nGPSBaudRate=9600\r\nGPSTimeOffsetMs=452ms\r\n%s\r\n%s\r\n' \
  GPSTimeOfsetMs=452 GPSTSyncInterval=sixty >"$dir/Tockwise.ini"
wine reg add 'HKLM\SOFTWARE\Marlwick\Tockwise' /v InstallPath /t REG_SZ /d 'C:\offline\' /f \
  >/dev/null 2>&1
warning='Tockwise.ini: GPSTimeOffsetMs "452ms" is not a whole number from -5000 to 5000; using 1000'
WINEDEBUG=fixme+advapi,+eventlog start service 'C:\offline\Tockwise.exe' @
check "service: the warning is in the log" wait_for "grep -qF '$warning' '$log'" 20
sleep 1
stop service
check "service: the warning is event 110 (0x6e), a warning (type 2)" \
  grep -qE 'ReportEventW \([^,]*,0x0*2,0x[0-9a-f]+,0x0*6e,' "$dir/err-service.txt"
# Wine's debug string shows the quotes around the value as \".
check "service: the event's words are the log's line" grep -qF \
  'eventlog:ReportEventW L"Tockwise.ini: GPSTimeOffsetMs \"452ms\" is not a whole number from -5000 to 5000; using 1000"' \
  "$dir/err-service.txt"
misspelt='Tockwise.ini: GPSTimeOfsetMs is not a key Tockwise reads; did you mean GPSTimeOffsetMs? The line is ignored'
check "service: the misspelt key is named in the log" grep -qF "$misspelt" "$log"
check "service: ... and as event 110" grep -qF "eventlog:ReportEventW L\"$misspelt\"" \
  "$dir/err-service.txt"
check "service: the interval that is no number is named in the log" grep -qF \
  'Tockwise.ini: GPSTSyncInterval "sixty" is not a whole number of minutes from 0 to 71582; using 60' \
  "$log"
check "service: three settings warnings, three events 110" test \
  "$(grep -cE 'ReportEventW \([^,]*,0x0*2,0x[0-9a-f]+,0x0*6e,' "$dir/err-service.txt")" -eq 3

# 4. Service mode with good settings: the first setting is one information
# event (111); the receiver's date a year on is one more (112), and that is all.
printf '[Tockwise]\r\nGPSComPort=1\r\nGPSBaudRate=9600\r\nGPSTimeOffsetMs=500\r\n' >"$dir/Tockwise.ini"
WINEDEBUG=fixme+advapi,+eventlog start healthy 'C:\offline\Tockwise.exe' @
check "healthy: the clock is set" wait_for "grep -q 'System time synchronized at' '$log'" 20
sleep 3
stop healthy
check "healthy: the first setting is event 111 (0x6f), information (type 4), once" test \
  "$(grep -cE 'ReportEventW \([^,]*,0x0*4,0x[0-9a-f]+,0x0*6f,' "$dir/err-healthy.txt")" -eq 1
check "healthy: its words give the correction" grep -qE \
  'eventlog:ReportEventW L"the clock is set from the receiver \(correction [+-][0-9]+ ms\)"' \
  "$dir/err-healthy.txt"
check "healthy: the RMC's date a year on is event 112 (0x70), once" test \
  "$(grep -cE 'ReportEventW \([^,]*,0x0*2,0x[0-9a-f]+,0x0*70,' "$dir/err-healthy.txt")" -eq 1
check "healthy: no other event of Tockwise" test \
  "$(grep -c 'ReportEventW (' "$dir/err-healthy.txt")" -eq 2

kill "$sim_pid" 2>/dev/null
wait "$sim_pid" 2>/dev/null

# 5. By hand, a receiver whose time jumps 18 s ahead after the first setting.
rm -f "$log"
"$sim" --baud 9600 --duration 60 "$feed" >"$dir/sim-right.log" 2>&1 &
sim_pid=$!
start jump "$dir/Tockwise.exe"
check "jump: the clock is set from the right time" \
  wait_for "grep -qs 'System time synchronized at' '$log'" 20
sleep 2
kill "$sim_pid" 2>/dev/null
wait "$sim_pid" 2>/dev/null
"$sim" --baud 9600 --duration 15 --offset-s 18 "$feed" >"$dir/sim-jump.log" 2>&1 &
sim_pid=$!
jumped="the receiver's time jumped by +18.0 s: the clock is set at once, not after GPSTSyncInterval"
check "jump: named in the log within three GGAs" wait_for "grep -qF \"$jumped\" '$log'" 15
check "jump: and on the console" grep -qF "$jumped" "$dir/out-jump.txt"
check "jump: Wine refuses the setting, which is named" \
  wait_for "grep -q 'Windows refuses to set the clock' '$log'" 10
stop jump
kill "$sim_pid" 2>/dev/null
wait "$sim_pid" 2>/dev/null
summary

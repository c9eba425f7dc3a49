#!/usr/bin/env bash
# Tockwise.exe under Wine with a multi-constellation receiver that sends only
# GNGGA: GPSTalkers=GN in Tockwise.ini lets it set the clock, the default ini
# does not. Two more runs show that GPSTimeOffsetMs reaches SetSystemTime
# (Wine refuses a time 2.3 s ahead) and that a bad value is named on the
# console while the program goes on with the default. Each run has its own
# directory and COM port, runs headless and is stopped by Shutdown.flg.
source "$(dirname "$0")/lib.sh"
build=$1
sim=$SANDBOX_REPO/tools/gps_receiver_sim
exe=$build/Tockwise.exe
settings_in() { grep -c 'System time synchronized at ' "$1" 2>/dev/null; }
gga_sent() { grep -c '^[0-9.]* 1 ' "$1" 2>/dev/null; }

# start_run NAME PORT KEYS: a directory with Tockwise.exe and an ini (COM
# PORT, a setting every second, then the KEYS lines), a GNGGA receiver on the
# port (its line feed 0.7 s into the second it carries) and the program.
start_run() {
  local dir=$SANDBOX_RUN/$1 port=$2 keys=$3 feed
  mkdir -p "$dir"
  cp "$exe" "$dir/"
  printf '[Tockwise]\r\nGPSComPort=%s\r\nGPSTSyncInterval=0\r\n%s' "$port" "$keys" \
    >"$dir/Tockwise.ini"
  feed=$(com_pty "$port")
  "$sim" --talker GN --duration 60 --baud 4800 --log "$dir/sim.log" "$feed" \
    >"$dir/sim.out" 2>&1 &
  echo $! >"$dir/sim.pid"
  (cd "$dir" && wine_run "$exe" >out.txt 2>&1; echo $? >exit.txt) &
}

# stop_run NAME: creates the flag file, waits for the exit code, ends the receiver.
stop_run() {
  local dir=$SANDBOX_RUN/$1
  : >"$dir/Shutdown.flg"
  wait_for "[ -s '$dir/exit.txt' ]" 15
  check "$1: exit code 0 after the flag file" test "$(cat "$dir/exit.txt" 2>/dev/null)" = 0
  kill "$(cat "$dir/sim.pid")" 2>/dev/null
}

# wait_gga NAME N: waits until the receiver has sent N more GGA lines.
wait_gga() {
  local dir=$SANDBOX_RUN/$1 from
  from=$(gga_sent "$dir/sim.log")
  wait_for "[ \$(gga_sent '$dir/sim.log') -ge $((from + $2)) ]" $(($2 + 5))
}

start_run selected 1 $'GPSTalkers=GN\r\n'
start_run default 2 ''
start_run offset 3 $'GPSTalkers=GN\r\nGPSTimeOffsetMs=3000\r\n'
start_run bad 4 $'GPSTalkers=GNGGA\r\n'
start_run delay 5 $'GPSTalkers=GN\r\nGPSTimeOffsetMs=700\r\n'
for run in selected default offset bad delay; do
  check "$run: banner shown" \
    wait_for "grep -q 'PC Time Synchronization V0.0' '$SANDBOX_RUN/$run/out.txt'" 20
done

check "GPSTalkers=GN: live GNGGA sets the clock" \
  wait_for "[ \$(settings_in '$SANDBOX_RUN/selected/out.txt') -ge 2 ]" 10
check "GPSTalkers=GN: the settings are logged" \
  grep -q 'System time synchronized at .*(GNGGA,' "$SANDBOX_RUN/selected/Tockwise.log"
check "GPSTimeOffsetMs=700: the line feed's own time sets the clock" \
  wait_for "[ \$(settings_in '$SANDBOX_RUN/delay/out.txt') -ge 2 ]" 10

# The other runs read the same stream all the while: six more GGAs each.
for run in default offset bad; do
  check "$run: the receiver sent six more GGAs" wait_gga "$run" 6
done
check "default ini: GNGGA never sets the clock" \
  test "$(settings_in "$SANDBOX_RUN/default/out.txt")" = 0
# After 10 s the diagnostics name the talker that would work.
check "default ini: nothing printed but the banner, the prompt and the talker's line" \
  test "$(tr -d '\r' <"$SANDBOX_RUN/default/out.txt" | grep -vc '^\(Tockwise PC Time.*\|q = Quit: \|\|the receiver on COM2 sends GNGGA only, no GGA of GPSTalkers=GP: set GPSTalkers=GN\)$')" = 0
check "GPSTimeOffsetMs=3000: Wine refuses the time 2.3 s ahead" \
  test "$(settings_in "$SANDBOX_RUN/offset/out.txt")" = 0
check "bad GPSTalkers: one line names it before the banner" \
  test "$(tr -d '\r' <"$SANDBOX_RUN/bad/out.txt" | head -n 1)" = \
  'Tockwise.ini: GPSTalkers "GNGGA" is not a list of two-letter talker IDs (at most 16); using GP'
check "bad GPSTalkers: the default GP is in force, GNGGA sets nothing" \
  test "$(settings_in "$SANDBOX_RUN/bad/out.txt")" = 0

for run in selected default offset bad delay; do stop_run "$run"; done
tr -d '\r' <"$SANDBOX_RUN/selected/out.txt" | head -n 6
wait
summary

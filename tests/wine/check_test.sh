#!/usr/bin/env bash
# TockwiseCheck.exe under Wine on three pty COM ports: COM1 silent, COM2 a
# receiver sending $GNGGA once a second with its line feed 0.35 s into the
# second, COM3 noise. It must find the receiver on COM2 with talker GN and a
# delay near 350 ms (and, by the tick counter, near the 72 ms the GGA takes to
# send; bounded by what a wrong count would give, not by a quiet machine's
# precision), suggest the matching Tockwise.ini lines and exit with 0;
# with --write it must put them into a Tockwise.ini in place; with the
# receiver's time 30 s ahead of the PC clock it must name the clock as off;
# with the receiver gone it must exit with 1. (On a pty every speed reads right: the
# speed search is tested natively.)
source "$(dirname "$0")/lib.sh"
build=$1
sim=$SANDBOX_REPO/tools/gps_receiver_sim
check_exe=$(winepath -w "$build/TockwiseCheck.exe")
work=$SANDBOX_RUN/check
mkdir -p "$work" && cd "$work" || exit 1
# The GGA alone, its line feed 110 ms after the second: its burst begins at
# 38 ms, well within the 150 ms receivers take, so the PC clock's figure is
# kept even when a loaded machine reads the burst or the line feed late.
phase_ms=110

silent=$(com_pty 1) || exit 1
receiver=$(com_pty 2) || exit 1
noisy=$(com_pty 3) || exit 1
# The system's list of serial ports (HARDWARE\DEVICEMAP\SERIALCOMM) is made
# when Wine's mount manager starts, from the Ports entries com_pty added: a
# new wineserver makes it list the three ports, as Windows lists plugged-in
# ones.
wineserver -k
wineserver -w
wineserver -p 2>>"$SANDBOX_RUN/wineserver.log"

"$sim" --talker GN --phase 0.$phase_ms --baud 9600 --duration 120 "$receiver" >sim.log 2>&1 &
sim_pid=$!
"$sim" --noise 300 --baud 9600 --seed 7 "$noisy" >noise.log 2>&1 &
noise_pid=$!
: "$silent"
sleep 2

started=$(date +%s%3N)
WINE_RUN_TIMEOUT=120 wine_run "$check_exe" --seconds 6 >found.txt 2>found.err
found_rc=$?
echo "the search of three ports took $((($(date +%s%3N) - started) / 100))00 ms"
tr -d '\r' <found.txt >found.log
cat found.log

has() { grep -qF -- "$1" found.log; }
check "exit code 0 with a receiver (was $found_rc)" test "$found_rc" -eq 0
check "all three ports listed" has "looking for a GPS receiver on COM1, COM2, COM3."
check "COM1 sends nothing" has "COM1: sends nothing (listened at 9600, 4800 bd)"
check "the receiver found on COM2 at the first speed" has "COM2: NMEA at 9600 bd"
check "talker GN, GGA only" has "talkers: GN; sentence types: GGA"
check "its fix quality" grep -qE '^  GNGGA: [0-9]+, fix quality 1$' found.log
check "COM3 has data but no NMEA" \
  has "COM3: data, but no NMEA sentences at 9600, 4800, 38400, 115200, 57600, 19200 bd"
median=$(sed -n 's/.*by the PC clock: median \(-\?[0-9]*\) ms,$/\1/p' found.log)
echo "median delay: ${median:-none} ms (sent at $phase_ms ms)"
# A line feed is never seen before it is sent; a busy machine sees it late.
# A wrong delay (a second off, the fraction lost) is hundreds of ms off.
near() { [[ -n $1 ]] && (($1 >= phase_ms - 15 && $1 <= phase_ms + 100)); }
check "the delay within -15..+100 ms of the phase sent" near "$median"
# The sentence is 70 bytes: its line feed comes 69 byte times (1.04 ms at
# 9600 bd) after the burst's first byte, by the tick counter alone.
burst=$(sed -n '/after the first byte of its burst/{n;s/^  median \(-\?[0-9]*\) ms,.*/\1/p}' found.log)
echo "burst to line feed: ${burst:-none} ms (sent in 72 ms)"
# A burst timed from the wrong byte gives about 0 ms, or a second; a busy
# machine that reads the first byte late shortens it, one that reads the line
# feed late lengthens it.
burst_near() { [[ -n $1 ]] && (($1 >= 72 - 50 && $1 <= 72 + 150)); }
check "the burst timed within -50..+150 ms of the GGA's sending time" burst_near "$burst"
lines=$(sed -n '/the receiver on COM2:$/,/^[^ ]/p' found.log | grep '^  ')
expected=$(printf '  GPSComPort=2\n  GPSBaudRate=9600\n  GPSTalkers=GN\n  GPSTimeOffsetMs=%s' "$median")
check "the Tockwise.ini lines" test "$lines" == "$expected"
check "the offset caveat" has "The offset is only as good as the PC clock"

# --write against a Tockwise.ini with comments, a key given twice and another
# section: the keys that must change are replaced in place through the real
# profile writer, the old file is kept beside it, and a file that cannot be
# changed is refused with a clear word and left alone.
printf '; my settings\r\n[Tockwise]\r\n; the receiver\r\nGPSComPort=1\r\nGPSBaudRate=4800\r\nGPSTSyncInterval=15\r\nGPSTalkers=GP\r\nGPSTalkers=GL\r\n[Notes]\r\nGPSComPort=7\r\n' >Tockwise.ini
cp Tockwise.ini original.ini
ini_win=$(winepath -w "$work/Tockwise.ini")
WINE_RUN_TIMEOUT=60 wine_run "$check_exe" --port 2 --seconds 3 --ini "$ini_win" --write \
  >write.txt 2>write.err
write_rc=$?
tr -d '\r' <write.txt >write.log
cat write.log
tr -d '\r' <Tockwise.ini >written.ini
cat written.ini
check "--write: exit code 0 (was $write_rc)" test "$write_rc" -eq 0
check "--write: said where it wrote" grep -qF "Written into $ini_win; the old file is kept as" write.log
check "--write: the restart reminder" grep -qF "restart it, or its service" write.log
# The one restart form the guide gives: net waits for the stop and the start.
check "--write: the reminder restarts with net" grep -qxF \
  "administrator: net stop SvcTockwise, then net start SvcTockwise)." write.log
check "--write: the old file kept" cmp -s original.ini Tockwise.ini.bak
offset=$(sed -n 's/^  GPSTimeOffsetMs=\(-\?[0-9]*\)$/\1/p' write.log)
printf '; my settings\n[Tockwise]\n; the receiver\nGPSComPort=2\nGPSBaudRate=9600\nGPSTSyncInterval=15\nGPSTalkers=GN\nGPSTalkers=GL\nGPSTimeOffsetMs=%s\n[Notes]\nGPSComPort=7\n' \
  "$offset" >expected.ini
check "--write: the keys replaced in place, the rest kept ($(diff expected.ini written.ini | tr '\n' ' '))" \
  cmp -s expected.ini written.ini

cp original.ini Tockwise.ini
rm -f Tockwise.ini.bak
# Run as root, Wine opens a file without write permission all the same: the
# refusal is shown here with the file held by another program (error 32);
# a file the account may not write (error 5) is a native row.
cp "$build/tests/win_hold_file.exe" .
(wine_run win_hold_file.exe Tockwise.ini 40 >hold.txt 2>&1) &
check "held: another program holds Tockwise.ini" wait_for 'grep -q held hold.txt' 15
WINE_RUN_TIMEOUT=60 wine_run "$check_exe" --port 2 --seconds 3 --ini "$ini_win" --write \
  >refused.txt 2>refused.err
refused_rc=$?
tr -d '\r' <refused.txt >refused.log
cat refused.log
check "held: exit code 3 (was $refused_rc)" test "$refused_rc" -eq 3
check "held: a clear refusal" grep -qF "TockwiseCheck cannot change $ini_win (error 32)" refused.log
check "held: the file left alone" cmp -s original.ini Tockwise.ini
check "held: no copy made" test ! -e Tockwise.ini.bak

# A PC clock 30 s behind (the receiver's sentences 30 s ahead of it): the
# clock is named as off by about that much, never "arrived -29890 ms after",
# and the offset comes from the burst.
kill "$sim_pid" 2>/dev/null
wait "$sim_pid" 2>/dev/null
"$sim" --talker GN --phase 0.$phase_ms --baud 9600 --offset-s 30 --duration 60 "$receiver" \
  >behind_sim.log 2>&1 &
sim_pid=$!
sleep 1
WINE_RUN_TIMEOUT=60 wine_run "$check_exe" --port 2 --seconds 8 >behind.txt 2>behind.err
behind_rc=$?
tr -d '\r' <behind.txt >behind.log
cat behind.log
check "30 s behind: exit code 0 (was $behind_rc)" test "$behind_rc" -eq 0
check "30 s behind: the clock named as off" grep -qxF \
  "GPSTimeOffsetMs from the burst: the PC clock is off, about 30 s behind." behind.log
check "30 s behind: no arrival before its time told as after it" \
  test "$(grep -c 'arrived -' behind.log)" -eq 0
behind_offset=$(sed -n 's/^  GPSTimeOffsetMs=\(-\?[0-9]*\)$/\1/p' behind.log)
check "30 s behind: the burst's offset within -50..+150 ms of the GGA's sending time (was ${behind_offset:-none})" \
  burst_near "$behind_offset"

kill "$sim_pid" 2>/dev/null
wait "$sim_pid" 2>/dev/null
started=$(date +%s%3N)
WINE_RUN_TIMEOUT=60 wine_run "$check_exe" --baud 9600 >none.txt 2>none.err
none_rc=$?
echo "the search at one speed took $((($(date +%s%3N) - started) / 100))00 ms"
tr -d '\r' <none.txt >none.log
cat none.log
check "exit code 1 without a receiver (was $none_rc)" test "$none_rc" -eq 1
check "COM2 now sends nothing" grep -qF "COM2: sends nothing (listened at 9600 bd)" none.log
check "no usable receiver" grep -qF "No usable receiver found." none.log

kill "$noise_pid" 2>/dev/null
summary

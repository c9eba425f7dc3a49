#!/usr/bin/env bash
# TockwiseCheck.exe --ntp under Wine, in a network namespace of the test's
# own whose only link is a loopback: nothing is sent beyond it.
# - A real NTP server: Debian's chronyd, run as a plain process with its own
#   configuration serving its local clock (this machine's) and its clock
#   control off (-x: it never steers this machine's clock). Reachable, the
#   offset within a few ms of 0, its stratum read.
# - ntp_responder.py: a clock shifted +250 ms and -3 s, reported within a few
#   ms; leap indicator 3, stratum 0 and a kiss-of-death refused with exit code
#   6, a wrong origin timestamp and a short packet with 7, silence and a name
#   not found with 5, each with its words.
# - --port 1 --write --ntp against a responder shifted +400 ms (this PC's clock
#   400 ms behind the server's) and a receiver on a pty COM1 whose GGA line
#   feed comes 500 ms after its second by the server's clock (100 ms by this
#   PC's): the offset written within 10 ms of 500.
# The runs go side by side.
source "$(dirname "$0")/lib.sh"
own_network "$@" || exit 125
build=$1
check_exe=$(winepath -w "$build/TockwiseCheck.exe")
responder=$SANDBOX_REPO/tests/wine/programs/ntp_responder.py
work=$SANDBOX_RUN/ntp
mkdir -p "$work" && cd "$work" || exit 1

check "the namespace's only link is its loopback" test "$(ip -o link | awk '{ print $2 }')" = "lo:"

# --- the daemon and the responders -------------------------------------------
cat >chrony.conf <<CONF
# Serves this machine's clock on the namespace's loopback; no sources, no
# command port, no files outside this folder.
local stratum 8
allow 127.0.0.1
bindaddress 127.0.0.1
port 123
cmdport 0
pidfile $work/chronyd.pid
CONF
chronyd -x -d -u root -f "$work/chrony.conf" >chronyd.log 2>&1 &
chronyd_pid=$!

# Each row: name | port | shift ms | fault
readonly -a RESPONDERS=(
  "plus250|11250|250|none"
  "minus3s|11003|-3000|none"
  "leap3|11031|0|leap3"
  "stratum0|11032|0|stratum0"
  "kod|11033|0|kod"
  "origin|11071|0|origin"
  "short|11072|0|short"
  "silent|11051|0|silent"
  "plus400|11400|400|none"
)
for row in "${RESPONDERS[@]}"; do
  IFS='|' read -r name port shift fault <<<"$row"
  "$responder" --port "$port" --shift-ms "$shift" --fault "$fault" --ready "$name.ready" \
    >"$name.responder.log" 2>&1 &
done
for row in "${RESPONDERS[@]}"; do
  check "responder ${row%%|*} listens" wait_for "[[ -e ${row%%|*}.ready ]]" 5
done
# It answers from its start, its clock control off before anything else.
check "chronyd started with its clock control off (-x)" \
  wait_for "grep -q 'Disabled control of system clock' chronyd.log" 5

# The receiver: its GGA alone at 9600 bd, the line feed 100 ms into this PC's
# second, which is 500 ms into the server's (400 ms ahead): its true delay.
readonly TRUE_DELAY_MS=500
feed=$(com_pty 1) || exit 1
"$SANDBOX_REPO/tools/gps_receiver_sim" --phase 0.100 --baud 9600 --duration 120 "$feed" \
  >receiver.log 2>&1 &

# --- the runs, side by side ----------------------------------------------------
ask() {  # NAME SERVER: runs --ntp SERVER, output in NAME.log, exit code in NAME.rc
  wine_run "$check_exe" --ntp "$2" >"$1.raw" 2>"$1.err"
  echo $? >"$1.rc"
  tr -d '\r' <"$1.raw" >"$1.log"
}
started=$(date +%s%3N)
asking=()
ask chrony localhost &
asking+=($!)
for row in "${RESPONDERS[@]}"; do
  IFS='|' read -r name port shift fault <<<"$row"
  ask "$name" "127.0.0.1:$port" &
  asking+=($!)
done
ask unknown no-such-server.invalid &
asking+=($!)
measure() {  # the receiver against the +400 ms server, written into write.ini
  WINE_RUN_TIMEOUT=120 wine_run "$check_exe" --port 1 --seconds 6 --ntp 127.0.0.1:11400 \
    --write --ini "$(winepath -w "$work/write.ini")" >write.raw 2>write.err
  echo $? >write.rc
  tr -d '\r' <write.raw >write.log
}
measure &
asking+=($!)
wait "${asking[@]}"
echo "the runs took $((($(date +%s%3N) - started) / 100))00 ms side by side"

# --- what each said -------------------------------------------------------------
# The median offset printed, in whole ms; none when there is none.
offset_of() { sed -n "s/^This PC's clock against it: \([-+][0-9]*\)\.[0-9] ms.*/\1/p" "$1.log"; }
within() {  # NAME TRUE_MS: the offset printed within 5 ms of the truth (a fault is
  local got  # a whole offset off, or none)
  got=$(offset_of "$1")
  echo "$1: offset ${got:-none} ms, true $2 ms"
  [[ -n $got ]] && ((got - $2 <= 5 && $2 - got <= 5))
}
said() { grep -qF -- "$2" "$1.log"; }
no_offset() { ! grep -q "This PC's clock against it" "$1.log"; }
exit_code() { [[ $(cat "$1.rc") == "$2" ]]; }

for name in chrony plus250 minus3s; do cat "$name.log"; done
check "chronyd: exit code 0" exit_code chrony 0
check "chronyd: the offset within 5 ms of 0 (one clock)" within chrony 0
check "chronyd: its stratum read" said chrony "stratum 8, reference id 127.127.1.1, leap indicator 0"
check "chronyd: five answers" said chrony "(median of 5 answers;"
check "+250 ms: exit code 0" exit_code plus250 0
check "+250 ms: reported within 5 ms" within plus250 250
check "+250 ms: the PC is behind" said plus250 "ms behind the server."
check "-3 s: exit code 0" exit_code minus3s 0
check "-3 s: reported within 5 ms" within minus3s -3000
check "-3 s: the PC is ahead" said minus3s "ms ahead of the server."

# Each row: name | exit code | words
readonly -a REFUSALS=(
  "leap3|6|The server says that its clock is not synchronised (leap indicator 3):"
  "stratum0|6|The server says that its clock is not synchronised (stratum 0):"
  "kod|6|The server answered with a kiss-of-death (RATE): it asks this PC to ask"
  "origin|7|last: its origin timestamp is not this request's."
  "short|7|last: a short packet (40 bytes; an NTP answer has 48)."
  "silent|5|No answer from 127.0.0.1 (127.0.0.1) at port 11051 to 5 requests:"
  "unknown|5|The name no-such-server.invalid was not found"
)
for row in "${REFUSALS[@]}"; do
  IFS='|' read -r name rc words <<<"$row"
  check "$name: exit code $rc (got $(cat "$name.rc"))" exit_code "$name" "$rc"
  check "$name: says \"$words\"" said "$name" "$words"
  check "$name: no offset taken" no_offset "$name"
done
grep -v '^  [0-9]:' kod.log

cat write.log
written=$(tr -d '\r' <write.ini 2>/dev/null | sed -n 's/^GPSTimeOffsetMs=//p')
echo "written: GPSTimeOffsetMs=${written:-none}, true delay $TRUE_DELAY_MS ms"
check "--write --ntp: exit code 0 (got $(cat write.rc))" exit_code write 0
check "--write --ntp: the delay by the server's clock" \
  said write "GGA line feed after the top of its second, by the NTP server's clock:"
# A fault leaves the PC clock's 400 ms in (about 100) or a burst's figure.
check "--write --ntp: the offset written within 10 ms of the true delay" \
  test -n "$written" -a "${written:-0}" -ge $((TRUE_DELAY_MS - 10)) -a "${written:-0}" -le $((TRUE_DELAY_MS + 10))

kill "$chronyd_pid" 2>/dev/null
wait "$chronyd_pid" 2>/dev/null
summary

#!/usr/bin/env bash
# The receiver link of the real .exe under Wine, reading a pseudo-terminal
# mapped to a COM port while the simulator writes live GGA sentences stamped
# with the current second, line feed 0.7 s into it. Three ports at once:
# CR LF lines set the clock, LF-only lines set it too, a wrong checksum never.
source "$(dirname "$0")/lib.sh"
build=$1
sim=$SANDBOX_REPO/tools/gps_receiver_sim
probe=$(winepath -w "$build/tests/win_link_probe.exe")
work=$SANDBOX_RUN/receiver
mkdir -p "$work" && cd "$work" || exit 1

run_port() {  # N LABEL SIMULATOR-OPTIONS...
  local n=$1 label=$2
  shift 2
  local feed
  feed=$(com_pty "$n") || return 1
  mkdir -p "$label"
  "$sim" --duration 11 --baud 4800 "$@" "$feed" >"$label/sim.log" 2>&1 &
  (cd "$label" && wine_run "$probe" "$n" 4800 10 >out.txt 2>err.txt)
}

run_port 1 crlf --line-end crlf --extra &
run_port 2 lf --line-end lf &
run_port 3 badsum --bad-checksum --line-end crlf &
wait

settings() { grep -c '^System time synchronized at ' "$1/out.txt"; }
for label in crlf lf badsum; do echo "$label: $(settings $label) settings"; done
check "CR LF sentences set the clock every second" test "$(settings crlf)" -ge 6
check "LF-only sentences set the clock too" test "$(settings lf)" -ge 6
check "a wrong checksum never sets it" test "$(settings badsum)" -eq 0
check "every setting is in the log" \
  test "$(grep -c 'System time synchronized at' crlf/win_link_probe.log)" -eq "$(settings crlf)"
check "the link stayed open" grep -q 'link open at the end' crlf/err.txt
summary

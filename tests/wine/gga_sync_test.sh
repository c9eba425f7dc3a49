#!/usr/bin/env bash
# The real SyncClockFromGga through the Win32 face, under Wine: Wine accepts a
# new clock value only within 0.5 s of now and never changes the host clock.
# A sentence stamped with the current second and sent 0.7 s into it (as a
# receiver sends it) must set the clock; one five seconds off must be refused
# without a trace, and the next good one must set at once.
source "$(dirname "$0")/lib.sh"
build=$1
work=$SANDBOX_RUN/gga_sync
mkdir -p "$work" && cd "$work" || exit 1

# Sentences without "$": good at S, five seconds off at S+1, good at S+2.
feed() {
  python3 - <<'PY'
import sys, time
def checksum(body):
    x = 0
    for ch in body:
        x ^= ord(ch)
    return "%02X" % x
def sentence(second):
    body = "GPGGA,%s.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,," % time.strftime(
        "%H%M%S", time.gmtime(second))
    return body + "*" + checksum(body)
def at_phase(phase):
    now = time.time()
    second = int(now) if now - int(now) < phase else int(now) + 1
    time.sleep(second + phase - now)
    return second
# Sentences are stamped when sent: wait until the program reads them.
deadline = time.time() + 60
while time.time() < deadline:
    try:
        if open("out.txt").read().startswith("ready"):
            break
    except OSError:
        pass
    time.sleep(0.1)
for offset in (0, 5, 0):
    print(sentence(at_phase(0.7) + offset), flush=True)
time.sleep(0.3)
PY
}

feed | wine_run "$(winepath -w "$build/tests/win_sync_probe.exe")" >out.txt 2>err.txt
echo "probe exit code $?"
cat out.txt

mapfile -t ticks < <(grep -o 'lastSyncTick=[0-9]*' out.txt | cut -d= -f2)
check "three sentences handled" test "${#ticks[@]}" -eq 3
check "the good sentence set the clock" test "${ticks[0]:-0}" -ne 0
check "the five-second-off sentence was refused" test "${ticks[1]:-x}" = "${ticks[0]:-y}"
check "the next good sentence set at once" test "${ticks[2]:-0}" != "${ticks[1]:-0}"
check "two setting messages" test "$(grep -c '^System time synchronized at ' out.txt)" -eq 2
check "two log lines, each ending LF CR LF" \
  test "$(python3 -c 'import sys; print(open(sys.argv[1], "rb").read().count(b")\n\r\n"))' Tockwise.log)" -eq 2
summary

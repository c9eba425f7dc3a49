# shellcheck shell=bash
# Helpers for Wine system tests. Source it from a test run inside the sandbox:
#   tests/wine/sandbox tests/wine/my_test.sh
#   my_test.sh:  source "$(dirname "$0")/lib.sh"
# Pass/fail counters live in the sourcing shell: call pass/fail/check there, not
# in a pipeline or $(...), or the counts are lost.
#
# Wine 8 findings behind these helpers (Debian wine 8.0, wine64 only):
# - COM ports: ntdll opens COMn through the link $WINEPREFIX/dosdevices/comn,
#   so a link made by hand works at once, also while services are running.
#   mountmgr reads HKLM\Software\Wine\Ports only when its services start with
#   a new wineserver (a `wine reg add` alone changes nothing until then); it
#   never deletes links it did not make. It also gives every /dev/ttyS*,
#   ttyUSB*, ttyACM* the next free COM number even when Ports maps COM1-4
#   elsewhere (ttyS0 became COM5), hence the sandbox's bare /dev.
# - On a pty, GetCommState/SetCommState/SetCommTimeouts/PurgeComm/ClearCommError
#   work; EscapeCommFunction(SETDTR) and GetCommModemStatus fail (no modem lines).
# - socat holds both pty slaves open itself, so feeders may open and close the
#   feed end freely. Once socat ends the port is hung up: Wine's reads return
#   nothing from then on, and the wineserver (the pty is its controlling
#   terminal) gets SIGHUP and dumps its objects to $SANDBOX_RUN/wineserver.log.
# - Console keys reach ReadConsoleInput only when wine runs on a terminal, hence
#   the tmux helpers. Output of a Windows program ends lines with CRLF.
# - The first wine command of a run takes ~1 s (services start), later ~0.1 s.

if [[ -z ${SANDBOX_RUN:-} || -z ${WINEPREFIX:-} ]] || compgen -G '/dev/tty[SUA]*' >/dev/null; then
  echo "lib.sh: run this test inside tests/wine/sandbox" >&2
  exit 125
fi

LIB_PASSED=0
LIB_FAILED=0
LIB_TMUX_SOCK=$SANDBOX_RUN/tmux.sock
LIB_TMUX_CONF=$SANDBOX_RUN/tmux.conf
: "${WINE_RUN_TIMEOUT:=60}"
[[ -f $LIB_TMUX_CONF ]] ||
  printf '%s\n' 'set -g remain-on-exit on' 'set -g status off' >"$LIB_TMUX_CONF"

# pass MSG / fail MSG: count and print one result line.
pass() {
  LIB_PASSED=$((LIB_PASSED + 1))
  echo "PASS: $*"
}

fail() {
  LIB_FAILED=$((LIB_FAILED + 1))
  echo "FAIL: $*"
}

# check MSG CMD [ARGS...]: pass when CMD succeeds, fail otherwise.
check() {
  local msg=$1
  shift
  if "$@"; then pass "$msg"; else fail "$msg"; fi
}

# summary: prints "N passed, M failed"; non-zero when something failed or when
# nothing was checked at all.
summary() {
  echo "$LIB_PASSED passed, $LIB_FAILED failed"
  if ((LIB_PASSED + LIB_FAILED == 0)); then
    echo "summary: no checks ran" >&2
    return 1
  fi
  ((LIB_FAILED == 0))
}

# wait_for COND_CMD TIMEOUT_S: evaluates the shell string COND_CMD every 0.1 s
# until it succeeds (returns 0) or TIMEOUT_S (may be fractional) runs out (1).
wait_for() {
  local cond=$1 limit_ms now
  limit_ms=$(awk -v t="$2" 'BEGIN { printf "%d", t * 1000 }')
  local deadline=$(($(date +%s%3N) + limit_ms))
  while true; do
    eval "$cond" && return 0
    now=$(date +%s%3N)
    ((now < deadline)) || return 1
    sleep 0.1
  done
}

# com_pty N: makes COM<N> a pty whose other end is printed (a symlink to the
# feeder pty under $SANDBOX_RUN; write receiver bytes there). socat keeps both
# ends open until the sandbox ends. The Ports entry keeps the mapping across a
# wineserver restart; the dosdevices link makes it live now.
com_pty() {
  local n=$1
  if ! [[ $n =~ ^[1-9][0-9]{0,2}$ ]] || ((n > 256)); then
    echo "com_pty: bad port number '$n'" >&2
    return 1
  fi
  local dir=$SANDBOX_RUN/com$n
  if [[ -e $dir ]]; then
    echo "com_pty: COM$n already made" >&2
    return 1
  fi
  mkdir -p "$dir"
  socat pty,raw,echo=0,link="$dir/port" pty,raw,echo=0,link="$dir/feed" \
    </dev/null >/dev/null 2>"$dir/socat.log" &
  echo $! >"$dir/socat.pid"
  if ! wait_for "[[ -L '$dir/port' && -L '$dir/feed' ]]" 5; then
    echo "com_pty: socat made no ptys: $(cat "$dir/socat.log")" >&2
    return 1
  fi
  local dev
  dev=$(readlink -f "$dir/port")
  wine reg add 'HKLM\Software\Wine\Ports' /v "COM$n" /t REG_SZ /d "$dev" /f >/dev/null ||
    return 1
  ln -sfn "$dev" "$WINEPREFIX/dosdevices/com$n"
  echo "$dir/feed"
}

# wine_run EXE [ARGS...]: runs a Windows program without a terminal (stdin from
# /dev/null when it is a terminal, output through a pipe) and returns its exit
# code; 124 when it runs longer than $WINE_RUN_TIMEOUT s (default 60).
wine_run() {
  local in=/dev/stdin
  [[ -t 0 ]] && in=/dev/null
  timeout -k 5 "$WINE_RUN_TIMEOUT" wine "$@" <"$in" | cat
  return "${PIPESTATUS[0]}"
}

lib_tmux() {
  tmux -S "$LIB_TMUX_SOCK" -f "$LIB_TMUX_CONF" "$@"
}

# tmux_start NAME CMD [ARGS...]: starts CMD (e.g. wine Tockwise.exe) in a new
# 120x40 terminal NAME (TMUX_COLUMNS=N: N columns) on the run's private tmux
# server. The pane stays after CMD exits so its last screen can still be read;
# a shell around CMD records
# the exit code for tmux_exit_code (tmux itself sometimes leaves a wine process
# unreaped, dead but without a status).
tmux_start() {
  local name=$1
  shift
  [[ $name =~ ^[A-Za-z0-9_-]+$ ]] || {
    echo "tmux_start: use letters, digits, _ and - in '$name'" >&2
    return 1
  }
  local rc_file=$SANDBOX_RUN/tmux-$name.rc
  rm -f "$rc_file" "$rc_file.tmp"
  local cmd
  printf -v cmd '%q ' "$@"
  printf -v cmd '%s; echo $? >%q && mv %q %q' "$cmd" "$rc_file.tmp" "$rc_file.tmp" "$rc_file"
  lib_tmux new-session -d -s "$name" -x "${TMUX_COLUMNS:-120}" -y 40 "$cmd"
}

# tmux_keys NAME KEYS...: sends keys as tmux send-keys names: q, Enter, C-c...
tmux_keys() {
  local name=$1
  shift
  lib_tmux send-keys -t "=$name:" "$@"
}

# tmux_screen NAME: prints the visible screen of NAME.
tmux_screen() {
  lib_tmux capture-pane -p -J -t "=$1:"
}

# tmux_exit_code NAME: prints CMD's exit code (128+N when signal N killed it)
# once CMD has ended; returns 1 while it still runs.
tmux_exit_code() {
  local rc_file=$SANDBOX_RUN/tmux-$1.rc
  [[ -f $rc_file ]] && cat "$rc_file"
}

# unix_path_of WINPATH: prints the Linux path Wine uses for WINPATH.
unix_path_of() {
  local path
  path=$(winepath -u "$1" 2>/dev/null) && [[ -n $path ]] || return 1
  readlink -m "$path"
}

# exe_pid DIR: the Linux pid of the Tockwise.exe whose working directory is DIR
# (Wine shows the Windows path as the first word of /proc/PID/cmdline).
exe_pid() {
  local pid
  for pid in $(pgrep -f 'Tockwise\.exe'); do
    [[ $(readlink "/proc/$pid/cwd") == "$1" ]] || continue
    [[ $(tr '\0' '\n' <"/proc/$pid/cmdline" | head -n 1) == *Tockwise.exe ]] && echo "$pid" &&
      return 0
  done
  return 1
}

# verdict MSG CMD [ARGS...]: a check of a scenario that run_scenarios runs
# beside others, noted in $results/$scenario for it to count.
verdict() {
  local msg=$1
  shift
  local word=fail
  "$@" && word=pass
  echo "$word $scenario: $msg" >>"$results/$scenario"
}

# run_scenarios RESULTS NAME...: runs the scenario functions side by side, each
# noting its verdicts ("pass MSG" / "fail MSG" lines) in RESULTS/NAME, then
# replays the verdicts in the order given. A function after_scenario, when
# defined, runs after each scenario's verdicts with its name.
run_scenarios() {
  local results=$1 scenario
  shift
  for scenario in "$@"; do
    : >"$results/$scenario"
    ("$scenario"; echo "done" >"$results/$scenario.done") &
  done
  wait
  for scenario in "$@"; do
    while read -r word msg; do "$word" "$msg"; done <"$results/$scenario"
    [[ -e $results/$scenario.done ]] || fail "$scenario: scenario ran to its end"
    if declare -F after_scenario >/dev/null; then after_scenario "$scenario"; fi
  done
}

# own_network "$@": the first line of a test that uses the network. It runs
# the test again in a network namespace of its own, whose only link is a
# loopback, with a wineserver of its own (the wineserver makes Wine's
# sockets), so that nothing the test sends can leave this machine's namespace.
own_network() {
  if [[ -z ${LIB_OWN_NETWORK:-} ]]; then
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    LIB_OWN_NETWORK=1 exec unshare --net "$0" "$@"
  fi
  ip link set lo up || return 1
  wineserver -p 2>>"$SANDBOX_RUN/wineserver.log"
}

#!/usr/bin/env bash
# Faults around the real Tockwise.exe and SvcTockwise.exe under Wine, each
# scenario on its own COM port and in its own directory, all at once:
#   late_port   the receiver's port appears only after the start
#   noise_keys  random bytes without line feeds (a wrong baud rate), keys typed
#   noise_flag  the same noise, stopped by the flag file
#   burst       sentences back-to-back with no pause while the port opens
#   log_dir     LogPath names a directory that is made only later
#   log_held    another program holds the log open without sharing
#   flag_ro     a read-only flag file that cannot be deleted at the start
#   offset      sentences five seconds off, which the platform refuses
#   service     the service's Tockwise killed from outside
# The noise lasts 24 s, not a minute: within a pass the link keeps nothing
# that grows with time, so eight passes of 3 s without a line feed show all
# that a minute would, and the test stays short.
# A scenario runs in the background and writes its verdicts to a file; the
# main shell counts them once all have ended.
source "$(dirname "$0")/lib.sh"
build=$1
sim=$SANDBOX_REPO/tools/gps_receiver_sim
exe=$build/Tockwise.exe
results=$SANDBOX_RUN/faults
mkdir -p "$results"
banner_re='PC Time Synchronization V0.0 (on com'
setting_re='System time synchronized at '

# --- helpers ----------------------------------------------------------------

# Each run gets its own directory with an ini that sets every second.
prepare() {  # DIR PORT [INI LINES...]
  local dir=$1 port=$2
  shift 2
  mkdir -p "$dir"
  cp "$exe" "$dir/"
  {
    printf '[Tockwise]\r\nGPSComPort=%s\r\nGPSTSyncInterval=0\r\n' "$port"
    local line
    for line in "$@"; do printf '%s\r\n' "$line"; done
  } >"$dir/Tockwise.ini"
}

now() { date +%s.%N; }
# Seconds from A to B, as a whole number of milliseconds.
ms_between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%d", (b - a) * 1000 }'; }
# plus T S: the unix time T moved by S seconds (awk's print would round it).
plus() { awk -v t="$1" -v s="$2" 'BEGIN { printf "%.3f", t + s }'; }
count_of() { grep -c "$1" "$2" 2>/dev/null; }

# settings FILE: the sentence texts of the settings in a screen or log text.
settings() {
  sed -n "s/.*${setting_re}[0-9:]*z (\\(.*\\))\\r\\?\$/\\1/p" "$1" 2>/dev/null
}

# lf_times SIMLOG: "unix-time text" of every GGA the simulator wrote.
lf_times() {
  awk '$2 == 1 { t = $3; sub(/^\$/, "", t); print $1, t }' "$1"
}

# settings_between SIMLOG FILE FROM TO: the settings in FILE whose line feed
# left the simulator between the two unix times.
settings_between() {
  awk -v from="$3" -v to="$4" 'NR == FNR { when[$2] = $1; next }
    ($0 in when) && when[$0] > from && when[$0] < to' <(lf_times "$1") <(settings "$2")
}

# Whole history of a tmux terminal, not only the visible screen.
history_of() { lib_tmux capture-pane -p -J -S - -t "=$1:"; }
prompts_in() { history_of "$1" | grep -c '^q = Quit:'; }

# watch_port PID DEVICE OUT SECONDS: every 50 ms, whether the process holds
# DEVICE open (Wine keeps the port's descriptor while the handle is open and
# closes it with the handle); writes "held" or "gap" per sample to OUT.
# Only shell builtins in the loop (the wait is a read that times out on a
# pipe nobody writes to), so that a busy machine does not thin the samples.
watch_port() {
  local end idle fd seen
  end=$((${EPOCHREALTIME/./} + $4 * 1000000))
  exec {idle}<> <(:)
  while ((${EPOCHREALTIME/./} < end)); do
    seen=gap
    for fd in "/proc/$1/fd/"*; do
      [[ $fd -ef $2 ]] && seen=held && break
    done
    echo "$seen"
    read -r -t 0.05 -u "$idle"
  done >"$3"
  exec {idle}<&-
}

stop_by_flag() { : >"$1/Shutdown.flg"; }

# --- the port appears after the start ----------------------------------------
late_port() {
  local dir=$SANDBOX_RUN/late
  prepare "$dir" 1
  (cd "$dir" && wine_run "$exe" >out.txt 2>&1) &
  verdict "banner shown while the port is missing" \
    wait_for "grep -q 'on com1 at 4800 bd' '$dir/out.txt'" 20
  sleep 3
  cp "$dir/out.txt" "$dir/before.txt"
  verdict "nothing but banner and one prompt while the port is missing" \
    test "$(tr -d '\r' <"$dir/before.txt" | grep -cv '^$')" = 2
  local feed
  feed=$(com_pty 1)
  "$sim" --duration 15 --log "$dir/sim.lf" "$feed" >"$dir/sim.log" 2>&1 &
  wait_for "grep -q '$setting_re' '$dir/out.txt'" 10
  local first
  first=$(settings "$dir/out.txt" | head -n 1)
  verdict "settings begin within the first three sentences once the port appears" \
    grep -qxF "$first" <(lf_times "$dir/sim.lf" | head -n 3 | cut -d' ' -f2)
  wait_for "[ \$(count_of '$setting_re' '$dir/out.txt') -ge 3 ]" 5
  verdict "then every second" test "$(count_of "$setting_re" "$dir/out.txt")" -ge 3
  stop_by_flag "$dir"
}

# --- noise at a wrong baud rate, keys typed ------------------------------------
noise_keys() {
  local dir=$SANDBOX_RUN/noise_keys
  prepare "$dir" 2
  local feed port
  feed=$(com_pty 2)
  port=$(readlink -f "$SANDBOX_RUN/com2/port")
  tmux_start noise bash -c "cd '$dir' && exec wine Tockwise.exe"
  wait_for "[ \$(prompts_in noise) -ge 1 ]" 20
  # Under Wine's terminal console a key typed before the program first looks
  # at the keyboard (which sets the console mode) is lost; the first pass on
  # the quiet line ends after the read budget of 3 s.
  sleep 4
  local start
  start=$(now)
  "$sim" --noise 24 --baud 4800 --duration 12 --log "$dir/sim.lf" "$feed" >"$dir/sim.log" 2>&1 &
  local pid
  pid=$(exe_pid "$dir")
  watch_port "$pid" "$port" "$dir/watch.txt" 22 &
  local watcher=$!
  # Up to five keys, the last typed early enough that its answer comes well
  # inside the noise even on a loaded machine, where each wait is longer.
  local answered=0 typed=0 before sent delays=""
  while ((typed < 5 && $(ms_between "$start" "$(now)") < 17000)); do
    sleep 0.5
    before=$(prompts_in noise)
    sent=$(now)
    tmux_keys noise x
    typed=$((typed + 1))
    # A pass lasts at most the budget of 3 s, a read and the sleep of 100 ms.
    wait_for "[ \$(prompts_in noise) -gt $before ]" 4.5 && answered=$((answered + 1))
    delays+=" $(ms_between "$sent" "$(now)")"
  done
  # Counted now, while the noise is on (the next verdict shows it is): on a
  # busy machine the watcher's end may come after the first good sentence.
  local set_in_noise last
  set_in_noise=$(history_of noise | grep -c "$setting_re")
  last=$(ms_between "$start" "$(now)")
  verdict "every key typed during the noise answered within a pass ($answered of $typed, ms:$delays)" \
    test "$answered" = "$typed" -a "$typed" -ge 2
  verdict "the last one still in the noise (${last} ms after its start)" test "$last" -lt 24000
  wait "$watcher"
  verdict "the link stays open all through the noise ($(grep -c held "$dir/watch.txt") samples)" \
    test "$(grep -c gap "$dir/watch.txt")" = 0 -a "$(grep -c held "$dir/watch.txt")" -ge 250
  verdict "nothing set during the noise" test "$set_in_noise" = 0
  wait_for "[ \$(history_of noise | grep -c '$setting_re') -ge 3 ]" 15
  verdict "good sentences after the noise set the clock" \
    test "$(history_of noise | grep -c "$setting_re")" -ge 3
  tmux_keys noise q
  verdict "q ends the program after the noise" wait_for "[ \"\$(tmux_exit_code noise)\" = 0 ]" 6
}

# --- the same noise, stopped by the flag file ----------------------------------
noise_flag() {
  local dir=$SANDBOX_RUN/noise_flag
  prepare "$dir" 3
  local feed
  feed=$(com_pty 3)
  "$sim" --noise 30 --baud 4800 --duration 5 "$feed" >"$dir/sim.log" 2>&1 &
  (cd "$dir" && wine_run "$exe" >out.txt 2>&1; echo $? >exit.txt) &
  wait_for "grep -q '$banner_re' '$dir/out.txt'" 20
  sleep 8
  local start
  start=$(now)
  stop_by_flag "$dir"
  wait_for "[ -s '$dir/exit.txt' ]" 6
  local took
  took=$(ms_between "$start" "$(now)")
  verdict "the flag file is served in a pass of noise (${took} ms)" test "$took" -le 4500
  verdict "exit code 0 after the flag file in the noise" test "$(cat "$dir/exit.txt")" = 0
}

# --- sentences without a pause while the port opens -----------------------------
burst() {
  local dir=$SANDBOX_RUN/burst
  prepare "$dir" 4
  local feed
  feed=$(com_pty 4)
  local start
  start=$(now)
  "$sim" --endless-burst 20 --duration 10 "$feed" >"$dir/sim.log" 2>&1 &
  sleep 1
  tmux_start burst bash -c "cd '$dir' && exec wine Tockwise.exe"
  verdict "banner and prompt during the burst" wait_for "[ \$(prompts_in burst) -ge 1 ]" 20
  # The first pass (the drain of at most 1 s, then one read budget of 3 s)
  # is over by now; a key typed before it ended would be lost under Wine.
  sleep 4.5
  tmux_keys burst x
  verdict "the loop runs during the burst: a key brings the prompt back within a pass" \
    wait_for "[ \$(prompts_in burst) -ge 2 ]" 5
  verdict "the burst was still on when the key was answered" \
    test "$(ms_between "$start" "$(now)")" -lt 20000
  wait_for "[ \$(history_of burst | grep -c '$setting_re') -ge 2 ]" 20
  verdict "settings after the burst" test "$(history_of burst | grep -c "$setting_re")" -ge 2
  tmux_keys burst q
  verdict "q ends the program after the burst" wait_for "[ \"\$(tmux_exit_code burst)\" = 0 ]" 6
}

# --- the log directory appears later ------------------------------------------------
log_dir() {
  local dir=$SANDBOX_RUN/log_dir
  local logs
  logs=$(unix_path_of 'C:\faultlogs\later')
  prepare "$dir" 5 'LogPath=C:\faultlogs\later'
  local feed
  feed=$(com_pty 5)
  "$sim" --duration 25 --log "$dir/sim.lf" "$feed" >"$dir/sim.log" 2>&1 &
  (cd "$dir" && wine_run "$exe" >out.txt 2>&1) &
  wait_for "[ \$(count_of '$setting_re' '$dir/out.txt') -ge 3 ]" 20
  verdict "settings shown while the log directory is missing" \
    test "$(count_of "$setting_re" "$dir/out.txt")" -ge 3
  verdict "no log file anywhere meanwhile" test ! -e "$dir/Tockwise.log" -a ! -e "$logs"
  local asked made
  asked=$(now)
  mkdir -p "$logs"
  made=$(now)
  local shown
  shown=$(count_of "$setting_re" "$dir/out.txt")
  wait_for "[ \$(count_of '$setting_re' '$dir/out.txt') -ge $((shown + 4)) ]" 10
  stop_by_flag "$dir"
  wait_for "grep -q 'Program shutdown' '$logs/Tockwise.log'" 6
  local late
  late=$(now)
  verdict "every setting after the directory appeared is logged" \
    diff <(settings_between "$dir/sim.lf" "$dir/out.txt" "$(plus "$made" 0.1)" "$late") \
    <(settings_between "$dir/sim.lf" "$logs/Tockwise.log" "$(plus "$made" 0.1)" "$late")
  verdict "at least three settings logged after it" \
    test "$(settings "$logs/Tockwise.log" | wc -l)" -ge 3
  verdict "none from before it" \
    test -z "$(settings_between "$dir/sim.lf" "$logs/Tockwise.log" 0 "$(plus "$asked" -0.5)")"
  verdict "settings went on all along" \
    test "$(count_of "$setting_re" "$dir/out.txt")" -ge $((shown + 4))
}

# --- the log held open by another program ---------------------------------------
log_held() {
  local dir=$SANDBOX_RUN/log_held
  prepare "$dir" 6
  cp "$build/tests/win_hold_file.exe" "$dir/"
  local feed
  feed=$(com_pty 6)
  "$sim" --duration 25 --log "$dir/sim.lf" "$feed" >"$dir/sim.log" 2>&1 &
  (cd "$dir" && wine_run "$exe" >out.txt 2>&1) &
  wait_for "[ \$(count_of '$setting_re' '$dir/out.txt') -ge 2 ]" 20
  # Tockwise has the log open for a moment at each line; try again then. The
  # holder stamps the hold itself: watching for its lines would see them late
  # on a busy machine.
  local held="" released=""
  for _ in 1 2 3; do
    (cd "$dir" && wine_run win_hold_file.exe Tockwise.log 6 >hold.txt 2>&1) && break
  done &
  wait_for "grep -q released '$dir/hold.txt' 2>/dev/null" 20
  held=$(sed -n 's/^held \([0-9.]*\).*/\1/p' "$dir/hold.txt" 2>/dev/null | tail -n 1)
  released=$(sed -n 's/^released \([0-9.]*\).*/\1/p' "$dir/hold.txt" 2>/dev/null)
  verdict "the other program held the log" test -n "$held" -a -n "$released"
  [[ -n $held && -n $released ]] || released=$(now) held=$released
  local shown
  shown=$(count_of "$setting_re" "$dir/out.txt")
  wait_for "[ \$(count_of '$setting_re' '$dir/out.txt') -ge $((shown + 3)) ]" 8
  stop_by_flag "$dir"
  wait_for "grep -q 'Program shutdown' '$dir/Tockwise.log'" 6
  local during after
  # A line is written a moment after its line feed; on a busy machine that
  # moment may pass the release: the settings of the last 1.5 s of the hold
  # are left out. A log that kept what it could not write would show them all.
  during=$(settings_between "$dir/sim.lf" "$dir/out.txt" "$held" \
    "$(plus "$released" -1.5)")
  after=$(settings_between "$dir/sim.lf" "$dir/out.txt" "$released" 9999999999)
  verdict "settings shown while the log was held ($(echo "$during" | grep -c .))" \
    test "$(echo "$during" | grep -c .)" -ge 2
  local leaked
  leaked=$(grep -xFf <(echo "$during") <(settings "$dir/Tockwise.log") | cut -c7-12)
  verdict "their log lines are lost (logged: ${leaked:-none})" \
    test -z "$leaked"
  verdict "the next setting and all later ones are logged" \
    diff <(echo "$after") <(settings "$dir/Tockwise.log" | grep -xFf <(echo "$after"))
  verdict "and there was a next one" test "$(echo "$after" | grep -c .)" -ge 2
  verdict "Program startup still heads the log" \
    test "$(head -n 1 "$dir/Tockwise.log" | cut -c15- | tr -d '\r')" = "Program startup"
}

# --- a read-only flag file at the start ------------------------------------------
flag_ro() {
  local dir=$SANDBOX_RUN/flag_ro
  prepare "$dir" 7
  : >"$dir/Shutdown.flg"
  (cd "$dir" && wine attrib +r Shutdown.flg)
  local feed
  feed=$(com_pty 7)
  "$sim" --duration 15 "$feed" >"$dir/sim.log" 2>&1 &
  (cd "$dir" && wine_run "$exe" >out.txt 2>&1; echo $? >exit.txt) &
  wait_for "grep -q '$banner_re' '$dir/out.txt'" 20
  local start
  start=$(now)
  wait_for "[ -s '$dir/exit.txt' ]" 8
  local took
  took=$(ms_between "$start" "$(now)")
  verdict "the program stops at the end of its first pass (${took} ms after the banner)" \
    test -s "$dir/exit.txt" -a "$took" -le 4000
  verdict "with exit code 0" test "$(cat "$dir/exit.txt" 2>/dev/null)" = 0
  verdict "one prompt only" test "$(count_of '^q = Quit:' "$dir/out.txt")" = 1
  verdict "the log holds startup, at most one setting, shutdown" \
    test "$(head -n 1 "$dir/Tockwise.log" | cut -c15- | tr -d '\r')" = "Program startup" -a \
    "$(tail -n 1 "$dir/Tockwise.log" | cut -c15- | tr -d '\r')" = "Program shutdown" -a \
    "$(settings "$dir/Tockwise.log" | wc -l)" -le 1
  verdict "the flag file is still there" test -e "$dir/Shutdown.flg"
}

# --- settings the platform refuses ---------------------------------------------
offset() {
  local dir=$SANDBOX_RUN/offset
  prepare "$dir" 8
  local feed
  feed=$(com_pty 8)
  (cd "$dir" && wine_run "$exe" >out.txt 2>&1) &
  wait_for "grep -q '^q = Quit:' '$dir/out.txt'" 20
  "$sim" --offset-s 5 --count 4 --log "$dir/sim.lf" "$feed" >"$dir/sim.log" 2>&1
  cp "$dir/out.txt" "$dir/refused.txt"
  cp "$dir/Tockwise.log" "$dir/refused.log"
  "$sim" --duration 8 --log "$dir/sim.lf" "$feed" >>"$dir/sim.log" 2>&1 &
  wait_for "grep -q '$setting_re' '$dir/out.txt'" 6
  verdict "four refused sentences went out" test "$(lf_times "$dir/sim.lf" | wc -l)" -ge 4
  # Refused settings print no setting message; the diagnostics name the
  # refusal once (Wine refuses with the error of a missing privilege).
  local refusal="Windows refuses to set the clock (error 1314): this account may not set the clock; run Tockwise as administrator, or as the service"
  verdict "no message for a refused setting, one line naming the refusal" \
    diff <(tr -d '\r' <"$dir/refused.txt" | grep -v '^$') \
    <(printf '%s\n' "Tockwise PC Time Synchronization V0.0 (on com8 at 4800 bd)" "q = Quit: " "$refusal")
  verdict "no log line for it but that one" \
    diff <(tr -d '\r' <"$dir/refused.log" | cut -c15-) \
    <(printf '%s\n' "Program startup" "Tockwise PC Time Synchronization V0.0 (on com8 at 4800 bd)" "$refusal")
  local first_good
  first_good=$(lf_times "$dir/sim.lf" | sed -n 5p | cut -d' ' -f2)
  verdict "the next good sentence sets" \
    test "$(settings "$dir/out.txt" | head -n 1)" = "$first_good"
  stop_by_flag "$dir"
}

# --- the service's child killed from outside -----------------------------------------
service() {
  local dir
  dir=$(unix_path_of 'C:\svcfault')
  prepare "$dir" 9
  cp "$build/SvcTockwise.exe" "$dir/"
  local feed
  feed=$(com_pty 9)
  "$sim" --duration 30 "$feed" >"$dir/sim.log" 2>&1 &
  wine reg add 'HKLM\SOFTWARE\Marlwick\Tockwise' /v InstallPath /t REG_SZ /d 'C:\svcfault\' /f \
    >/dev/null
  wine sc create SvcTockwise binPath= '"C:\svcfault\SvcTockwise.exe"' >/dev/null
  wine sc start SvcTockwise >/dev/null
  local start
  start=$(now)
  wait_for "grep -q '$setting_re' '$dir/Tockwise.log' 2>/dev/null" 20
  # The service first looks for its child's window 5 s after its start.
  local waited
  waited=$(ms_between "$start" "$(now)")
  ((waited < 6500)) && sleep "$(awk -v w="$waited" 'BEGIN { printf "%.3f", 6.5 - w / 1000 }')"
  verdict "the service runs with its child" \
    wait_for "wine sc query SvcTockwise | grep -q 'STATE *: 4 *RUNNING'" 3
  local pid
  pid=$(for p in $(pgrep -f 'svcfault.Tockwise\.exe'); do
    tr '\0' ' ' <"/proc/$p/cmdline" | grep -q '^C:\\svcfault\\Tockwise.exe @' && echo "$p"
  done)
  verdict "the child found" test -n "$pid"
  [[ -n $pid ]] && kill -KILL "$pid"
  verdict "the service reports STOPPED with 1067 (the process terminated unexpectedly)" \
    wait_for "wine sc query SvcTockwise | tr -s ' ' >'$dir/query.txt' &&
      grep -q 'STATE : 1 STOPPED' '$dir/query.txt' &&
      grep -q 'WIN32_EXIT_CODE : 1067 (0x42b)' '$dir/query.txt'" 5
  wine sc delete SvcTockwise >/dev/null
}

scenarios=(late_port noise_keys noise_flag burst log_dir log_held flag_ro offset service)
# FAULT_SCENARIOS="burst offset" runs only those.
[[ -n ${FAULT_SCENARIOS:-} ]] && read -r -a scenarios <<<"$FAULT_SCENARIOS"
run_scenarios "$results" "${scenarios[@]}"
summary

#!/usr/bin/env bash
# The Wine half of the benchmarks: runs the real Tockwise.exe against the
# receiver simulator and keeps what is needed for the figures (the
# simulator's line-feed log, Tockwise.log, /proc samples) in OUT. Run it in
# the sandbox, as bench/run does:
#   tests/wine/sandbox bench/wine_bench.sh latency|staleness BUILD OUT
#   tests/wine/sandbox bench/wine_bench.sh cpu BUILD OUT [SECONDS [gga|extra]]
#   tests/wine/sandbox bench/wine_bench.sh bursts BUILD OUT [SECONDS [NAME]]
# latency    interval 0, one GGA a second: paced at 4800 bd on COM1 and a
#            whole line at once on COM2, 70 s (at least 60 settings each);
#            COM2's Tockwise keeps its statistics file, and the simulator
#            writes the corrections it expects (whole.expect)
# staleness  interval 0: bundg_zeus_9.nmea restamped at 38400 bd (36 lines a
#            second) on COM1, and 10 lines a second at 9600 bd on COM2
# bursts     interval 0, SECONDS (70 unless given) per receiver, three at a
#            time: a GGA inside the bursts real receivers send (see BURSTS),
#            a 10 Hz receiver at 115200 bd and bundg_zeus_9.nmea at 38400 bd;
#            OUT/burst-NAME.lf and OUT/burst-NAME.log; with NAME only that
#            receiver runs (alone, so that nothing else of ours disturbs it)
# cpu        the default interval, 4800 bd, SECONDS long (600 unless given):
#            /proc of Tockwise.exe and of the wineserver every 10 s, into
#            cpu-VARIANT.samples and server-VARIANT.samples; VARIANT gga is a
#            GGA a second, extra a GGA and four more sentences (the default)
source "$SANDBOX_REPO/tests/wine/lib.sh"
mode=$1 build=$2 out=$3
sim=$SANDBOX_REPO/tools/gps_receiver_sim
captures=$SANDBOX_REPO/tests/data/nmea

# start_tockwise NAME PORT INTERVAL [KEYS]: runs Tockwise.exe in its own
# directory, KEYS (lines "Key=value\r\n") added to its Tockwise.ini; prints
# nothing, the directory is $SANDBOX_RUN/NAME.
start_tockwise() {
  local dir=$SANDBOX_RUN/$1
  mkdir -p "$dir"
  cp "$build/Tockwise.exe" "$dir/"
  printf '[Tockwise]\r\nGPSComPort=%s\r\n' "$2" >"$dir/Tockwise.ini"
  [[ -n $3 ]] && printf 'GPSTSyncInterval=%s\r\n' "$3" >>"$dir/Tockwise.ini"
  printf '%b' "${4:-}" >>"$dir/Tockwise.ini"
  (cd "$dir" && WINE_RUN_TIMEOUT=100000 wine_run Tockwise.exe >out.txt 2>&1) &
  wait_for "grep -q '^q = Quit:' '$dir/out.txt'" 30
}

# stop_tockwise NAME: the flag file, then the log goes to OUT/NAME.log.
stop_tockwise() {
  local dir=$SANDBOX_RUN/$1
  : >"$dir/Shutdown.flg"
  wait_for "tail -n 1 '$dir/Tockwise.log' | grep -q 'Program shutdown'" 10
  cp "$dir/Tockwise.log" "$out/$1.log"
}

latency() {
  local paced whole
  paced=$(com_pty 1)
  whole=$(com_pty 2)
  start_tockwise paced 1 0
  # The whole-line receiver's settings are also kept in Tockwise-stats.csv,
  # for how close the corrections written come to the simulator's.
  start_tockwise whole 2 0 'Statistics=1\r\n'
  rm -f "$out/paced.lf" "$out/whole.lf" "$out/whole.expect" "$out/whole-stats.csv"
  "$sim" --duration 70 --baud 4800 --log "$out/paced.lf" "$paced" >/dev/null 2>&1 &
  local first=$!
  "$sim" --duration 70 --log "$out/whole.lf" --expect "$out/whole.expect" "$whole" \
    >/dev/null 2>&1 &
  wait "$first" $!
  stop_tockwise paced
  stop_tockwise whole
  cp "$SANDBOX_RUN/whole/Tockwise-stats.csv" "$out/whole-stats.csv" 2>/dev/null
}

staleness() {
  local busy ten
  busy=$(com_pty 1)
  ten=$(com_pty 2)
  start_tockwise busy 1 0
  start_tockwise ten 2 0
  rm -f "$out/busy.lf" "$out/ten.lf"
  "$sim" --replay "$captures/bundg_zeus_9.nmea" --restamp --baud 38400 --loop --duration 70 \
    --log "$out/busy.lf" "$busy" >/dev/null 2>"$out/busy.sim.err" &
  local first=$!
  "$sim" --extra --rate 10 --baud 9600 --duration 70 --log "$out/ten.lf" "$ten" \
    >/dev/null 2>"$out/ten.sim.err" &
  wait "$first" $!
  stop_tockwise busy
  stop_tockwise ten
}

# The receivers of the bursts run: NAME and gps_receiver_sim's options. Ten
# GGAs a second carry hundredths; Wine accepts a setting only within 0.5 s of
# its clock, so that receiver's line feeds come 50 ms into each 100 ms slot
# and GPSTimeOffsetMs=500 puts every setting within 0.45 s.
BURSTS=(
  "9600-rmc-vtg-gga|--baud 9600 --order RMC,VTG,GGA,GSA,GSV,GSV,GSV,GLL"
  "4800-rmc-vtg-gsa-gga|--baud 4800 --order RMC,VTG,GSA,GGA,GSV"
  "115200-rmc-vtg-gga|--baud 115200 --order RMC,VTG,GGA,GSA,GSV,GSV,GSV,GLL"
  "9600-rmc-gga-vtg|--baud 9600 --order RMC,GGA,VTG,GSA,GSV,GSV,GSV,GLL"
  "115200-10hz|--baud 115200 --order GGA,RMC,GSA,GSV --hz 10 --phase 0.5"
  "38400-zeus|--baud 38400 --replay $captures/bundg_zeus_9.nmea --restamp --loop"
)

bursts() {
  local seconds=${1:-70} start entry name options feed port=0 keys pids
  if [[ -n ${2:-} ]]; then
    for entry in "${BURSTS[@]}"; do
      [[ ${entry%%|*} == "$2" ]] && BURSTS=("$entry")
    done
    [[ ${#BURSTS[@]} == 1 ]] || { echo "wine_bench.sh: no receiver '$2'" >&2 && return 2; }
  fi
  for ((start = 0; start < ${#BURSTS[@]}; start += 3)); do
    pids=()
    for entry in "${BURSTS[@]:start:3}"; do
      name=${entry%%|*} options=${entry#*|} port=$((port + 1))
      feed=$(com_pty "$port")
      keys=""
      [[ $options == *"--hz 10"* ]] && keys='GPSTimeOffsetMs=500\r\n'
      start_tockwise "burst-$name" "$port" 0 "$keys"
      rm -f "$out/burst-$name.lf"
      # shellcheck disable=SC2086 # the options are words
      "$sim" $options --duration "$seconds" --log "$out/burst-$name.lf" "$feed" \
        >/dev/null 2>"$out/burst-$name.sim.err" &
      pids+=($!)
    done
    wait "${pids[@]}"
    for entry in "${BURSTS[@]:start:3}"; do
      stop_tockwise "burst-${entry%%|*}"
    done
  done
}

# proc_sample PID: "unix-time utime stime VmRSS", times in clock ticks, the
# resident size in KiB.
proc_sample() {
  local stat rss
  [[ -n $1 ]] || return 1
  stat=$(cut -d')' -f2- "/proc/$1/stat") || return 1
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$1/status")
  awk -v t="$EPOCHREALTIME" -v s="$stat" -v r="$rss" \
    'BEGIN { split(s, f, " "); printf "%s %d %d %d\n", t, f[12], f[13], r }'
}

cpu() {
  local seconds=${1:-600} variant=${2:-extra} feed extra=()
  [[ $variant == extra ]] && extra=(--extra)
  feed=$(com_pty 1)
  "$sim" "${extra[@]}" --baud 4800 --duration $((seconds + 40)) "$feed" >/dev/null 2>&1 &
  start_tockwise cpu 1 ""
  local pid server
  pid=$(exe_pid "$SANDBOX_RUN/cpu")
  server=$(pgrep wineserver | head -n 1)
  sleep 10  # past the start-up and the first setting
  : >"$out/cpu-$variant.samples"
  : >"$out/server-$variant.samples"
  local end=$((SECONDS + seconds))
  while true; do
    proc_sample "$pid" >>"$out/cpu-$variant.samples"
    proc_sample "$server" >>"$out/server-$variant.samples"
    ((SECONDS >= end)) && break
    sleep 10
  done
  getconf CLK_TCK >"$out/clk_tck"
  stop_tockwise cpu
  mv "$out/cpu.log" "$out/cpu-$variant.log"
}

case $mode in
  latency) latency ;;
  staleness) staleness ;;
  bursts) bursts "${4:-}" "${5:-}" ;;
  cpu) cpu "${4:-}" "${5:-}" ;;
  *) echo "wine_bench.sh: unknown mode '$mode'" >&2 && exit 2 ;;
esac

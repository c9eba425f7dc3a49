#!/usr/bin/env bash
# install.cmd and uninstall.cmd as an administrator meets them: the release zip
# unpacked into "C:\GPS & Time (x86)\Tockwise" (a folder name that cut the
# service's path before, and ran the rest of the line as a command), the
# receiver live on COM1. Also: the sample settings are the program's defaults,
# install.cmd reports a Tockwise that ends at once, keeps an edited
# Tockwise.ini, and uninstall.cmd ends a Tockwise.exe its service no longer
# controls and leaves no empty Marlwick key behind.
# Not shown under Wine (Debian's wine64 has no 32-bit cmd, its cmd leaves
# cmdcmdline empty and has no timeout.exe, its sc prints no messages and ends
# every failure with exit code 1): the 32-bit prompt (the scripts' reg
# commands are checked for /reg:64 instead), the pause at the end of a
# double-clicked run, and sc's messages for access denied (5) and a service
# marked for deletion (1072).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/install_lib.sh"
build=$1
sim=$SANDBOX_REPO/tools/gps_receiver_sim
packaging=$SANDBOX_REPO/packaging
win_dir='C:\GPS & Time (x86)\Tockwise'
child_exe="$win_dir\\Tockwise.exe"
service_exe="$win_dir\\SvcTockwise.exe"
dir=$(unix_path_of "$win_dir")
log=$dir/Tockwise.log
children() { pids_of "$child_exe"; }
child_count() { count_of "$child_exe"; }

# run_script NAME [ARGS...]: runs a .cmd script of the install folder from a
# prompt in that folder; its output (CR removed) goes to $SANDBOX_RUN/NAME.out
# and, indented, to the test's output.
run_script() {
  local name=$1 rc
  shift
  # The scripts wait up to about 40 s themselves (slower when the machine is busy).
  (cd "$dir" && WINE_RUN_TIMEOUT=180 wine_run cmd /c "$name" "$@") >"$SANDBOX_RUN/$name.raw" 2>&1
  rc=$?
  tr -d '\r' <"$SANDBOX_RUN/$name.raw" >"$SANDBOX_RUN/$name.out"
  sed "s/^/  $name: /" "$SANDBOX_RUN/$name.out"
  return "$rc"
}
said() { grep -qF -- "$2" "$SANDBOX_RUN/$1.out"; } # SCRIPT TEXT

# --- the scripts and the sample, as text -----------------------------------
reg_lines_without_reg64() {
  grep -hiE '^[[:space:]]*(if .*)?reg (add|query|delete)' "$packaging/install.cmd" \
    "$packaging/uninstall.cmd" | grep -v '/reg:64'
}
texts() {
  check "every reg command of the scripts names the 64-bit registry (/reg:64)" \
    test -z "$(reg_lines_without_reg64)"
  # Every key the program reads, with the default it uses in the code.
  local pairs key default
  pairs=$(grep -ohP '"(GPS\w+|LogPath)",\s*"[^"]*"' "$SANDBOX_REPO"/clocksync/*.cpp |
    tr -d '" ' | tr ',' '=')
  check "the program reads the seven keys" test "$(wc -l <<<"$pairs")" -eq 7
  local sample readme
  sample=$(tr -d '\r' <"$build/packaging/Tockwise.ini.sample")
  readme=$(tr -d '\r' <"$build/packaging/README.txt")
  while IFS='=' read -r key default; do
    check "Tockwise.ini.sample sets $key=$default" grep -qx "$key=$default" <<<"$sample"
    check "README.txt names $key=$default" grep -q "^ *$key=$default\( \|$\)" <<<"$readme"
  done <<<"$pairs"
}

# --- the zip into a folder with & and parentheses ----------------------------
unpack() {
  cmake --build "$build" --target package >"$SANDBOX_RUN/package.log" 2>&1 || {
    tail -n 20 "$SANDBOX_RUN/package.log"
    fail "the package target builds the release zip"
    return 1
  }
  local zip
  zip=$(ls "$build"/Tockwise-*-win64.zip)
  check "the zip carries no Tockwise.ini, only the sample" \
    test "$(unzip -Z1 "$zip" | grep -c '^Tockwise\.ini')" -eq 1
  mkdir -p "$dir" && unzip -q "$zip" -d "$dir" || {
    fail "unzip into $win_dir"
    return 1
  }
  local feed
  feed=$(com_pty 1) || {
    fail "COM1 on a pty"
    return 1
  }
  "$sim" --duration 200 --baud 4800 --extra "$feed" >"$SANDBOX_RUN/sim.log" 2>&1 &
  sim_pid=$!
}

# --- the sample gives the defaults: no warning, COM1 at 4800 bd -------------
sample_is_defaults() {
  local run=$SANDBOX_RUN/sample
  mkdir -p "$run" && cp "$dir/Tockwise.exe" "$dir/Tockwise.ini.sample" "$run/" &&
    cp "$run/Tockwise.ini.sample" "$run/Tockwise.ini"
  (cd "$run" && wine_run Tockwise.exe) >"$run/out" 2>&1 &
  local runner=$!
  wait_for "grep -q 'Program startup' '$run/Tockwise.log' 2>/dev/null" 10
  : >"$run/Shutdown.flg"
  wait "$runner"
  local out
  out=$(tr -d '\r' <"$run/out")
  check "with the sample as Tockwise.ini the banner shows the defaults (com1 at 4800 bd)" \
    grep -q '(on com1 at 4800 bd)' <<<"$out"
  check "with the sample as Tockwise.ini the program warns of nothing" \
    test -z "$(grep 'Tockwise.ini' <<<"$out")"
}

# --- install.cmd in the & folder ---------------------------------------------
install() {
  local start_ms took
  start_ms=$(now_ms)
  check "install.cmd succeeds in $win_dir" run_script install.cmd /quiet
  took=$(($(now_ms) - start_ms))
  echo "  install.cmd took $took ms"
  check "install.cmd waited for the service's first look for Tockwise (about 7 s)" \
    test "$took" -ge 7000
  check "install.cmd reports what sc query says" said install.cmd "is running (sc query: RUNNING)"
  check "Tockwise.ini is made from the sample" cmp -s "$dir/Tockwise.ini" "$dir/Tockwise.ini.sample"
  check "InstallPath is the folder with its backslash, in the 64-bit view" \
    test "$(reg_value "$KEY" InstallPath)" = "$win_dir\\"
  check "the service's path is the whole folder, in quotation marks" \
    test "$(reg_value "$SERVICE_KEY" ImagePath)" = "\"$service_exe\""
  check "sc query shows RUNNING" service_is "$RUNNING"
  check "one child runs" test "$(child_count)" -eq 1
  check "the child's arguments are its path and @ alone" \
    test "$(argv_of "$(children | head -n 1)" | paste -sd '|')" = "$child_exe|@"
  check "the child sets the clock from the live sentences" \
    wait_for "[ \"\$(syncs_in '$log')\" -ge 1 ]" 15
}

# --- a Tockwise that ends at once: reported, exit code 1 ---------------------
ends_at_once() {
  cp "$dir/Tockwise.ini" "$SANDBOX_RUN/Tockwise.ini.good"
  # A LogPath too long for the program's buffers: it refuses to start.
  printf '[Tockwise]\r\nLogPath=C:\\%0600d\r\n' 0 >"$dir/Tockwise.ini"
  local rc=0
  run_script install.cmd /quiet || rc=$?
  check "install.cmd fails when Tockwise ends at once (exit code $rc)" test "$rc" -eq 1
  check "it reports the state sc query shows" \
    said install.cmd "not running now (sc query: STATE 1, exit code 4294967295)"
  check "the service is STOPPED with 0xFFFFFFFF" service_is "$STOPPED_FAILED"
  cp "$SANDBOX_RUN/Tockwise.ini.good" "$dir/Tockwise.ini"
}

# --- install.cmd again keeps an edited Tockwise.ini ---------------------------
reinstall_keeps_settings() {
  sed -i 's/^GPSTSyncInterval=60/GPSTSyncInterval=0/' "$dir/Tockwise.ini"
  cp "$dir/Tockwise.ini" "$SANDBOX_RUN/Tockwise.ini.edited"
  check "install.cmd again succeeds" run_script install.cmd /quiet
  check "it says Tockwise.ini is kept" said install.cmd "Tockwise.ini kept as it is."
  check "the edited Tockwise.ini is unchanged" cmp -s "$dir/Tockwise.ini" "$SANDBOX_RUN/Tockwise.ini.edited"
  check "sc query shows RUNNING" service_is "$RUNNING"
  check "exactly one child runs" test "$(child_count)" -eq 1
  check "the child uses the edited settings (a setting every second)" \
    wait_for "[ \"\$(syncs_in '$log')\" -ge 2 ]" 15
}

# --- the service gone, its child left: uninstall.cmd ends it -----------------
uninstall_orphan() {
  local child
  child=$(children | head -n 1)
  # The service process crashes; its child goes on, holding the port.
  kill -KILL $(pids_of "$service_exe") 2>/dev/null
  check "the service process is gone" wait_for '[ -z "$(pids_of "$service_exe")" ]' 5
  check "its child still runs" test -e "/proc/$child"
  check "uninstall.cmd succeeds" run_script uninstall.cmd /quiet
  check "the left child has ended with Program shutdown" \
    wait_for "[ ! -e /proc/$child ] && [ \"\$(last_line_of '$log')\" = 'Program shutdown' ]" 2
  check "no Tockwise.exe of the folder runs" test "$(child_count)" -eq 0
  check_fails "the service is gone" service_exists
  check_fails "the Tockwise key is gone" key_exists "$KEY"
  check_fails "the empty Marlwick key is gone" key_exists "$VENDOR_KEY"
  check "Shutdown.flg is gone" test ! -e "$dir/Shutdown.flg"
  check "uninstall.cmd says the log and the ini stay" said uninstall.cmd "Tockwise.log and Tockwise.ini stay"
  check "Tockwise.log stays" test -s "$log"
  check "Tockwise.ini stays unchanged" cmp -s "$dir/Tockwise.ini" "$SANDBOX_RUN/Tockwise.ini.edited"
}

# --- another Marlwick product: its key stays ----------------------------------
uninstall_keeps_other_products() {
  wine reg add "$KEY" /v InstallPath /t REG_SZ /d "$win_dir\\" /f /reg:64 </dev/null >/dev/null 2>&1
  wine reg add "$VENDOR_KEY\\Other" /v Setting /t REG_SZ /d 1 /f /reg:64 </dev/null >/dev/null 2>&1
  check "uninstall.cmd without a service succeeds" run_script uninstall.cmd /quiet
  check "it says the service is not installed" said uninstall.cmd "is not installed"
  check_fails "the Tockwise key is gone" key_exists "$KEY"
  check "the Marlwick key stays while another product's key is in it" key_exists "$VENDOR_KEY\\Other"
}

texts
unpack || {
  summary
  exit
}
sample_is_defaults
install
ends_at_once
reinstall_keeps_settings
uninstall_orphan
uninstall_keeps_other_products
kill "$sim_pid" 2>/dev/null
summary

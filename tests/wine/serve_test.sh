#!/usr/bin/env bash
# install.cmd /serve and uninstall.cmd under Wine: Windows Time set up as the
# site's time server and put back as it was. Wine has no Windows Time: a
# service named W32Time is played by win_time_service.exe, its registry given
# the values a Windows PC in no domain has (client on, server off, Type NTP,
# AnnounceFlags 10, start triggers). What shows here: the values written, the
# old ones kept once (a second /serve keeps the first copy), the service made
# automatic and started, its triggers gone; install.cmd /serve running it once
# the service runs; at removal by uninstall.cmd every value back (one that was
# not there deleted), the triggers and the start type back, the service
# stopped as it was, the copy gone; the refusals. Wine has no firewall
# (its netsh does nothing and ends with 0): the rule's commands are checked as
# text. What Windows Time then does is for a real PC (docs/time-server.md).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/install_lib.sh"
build=$1
win_dir='C:\Tockwise'
dir=$(unix_path_of "$win_dir")
readonly W32='HKLM\SYSTEM\CurrentControlSet\Services\W32Time'
readonly SAVED='HKLM\SOFTWARE\Marlwick\Tockwise\TimeServer'

# run_script NAME [ARGS...]: a .cmd of the folder from a prompt in it; its
# output (CR removed) in $SANDBOX_RUN/NAME.out and, indented, in the test's.
run_script() {
  local name=$1 rc start
  shift
  start=$(now_ms)
  (cd "$dir" && WINE_RUN_TIMEOUT=120 wine_run cmd /c "$name" "$@") >"$SANDBOX_RUN/$name.raw" 2>&1
  rc=$?
  echo "  $name $*: $(($(now_ms) - start)) ms"
  tr -d '\r' <"$SANDBOX_RUN/$name.raw" >"$SANDBOX_RUN/$name.out"
  sed "s/^/  $name: /" "$SANDBOX_RUN/$name.out"
  return "$rc"
}
said() { grep -qF -- "$2" "$SANDBOX_RUN/$1.out"; }
# ends_with CODE WHAT NAME [ARGS...]: runs the script and checks its exit code.
ends_with() {
  local code=$1 what=$2 rc=0
  shift 2
  run_script "$@" || rc=$?
  check "$what: exit code $code (got $rc)" test "$rc" -eq "$code"
}
reg_set() { wine reg add "$1" /v "$2" /t "$3" /d "$4" /f /reg:64 </dev/null >/dev/null 2>&1; }
# value KEY NAME: "TYPE DATA" as reg query prints them; empty when missing.
value() {
  wine reg query "$1" /v "$2" /reg:64 </dev/null 2>/dev/null | tr -d '\r' |
    awk -v name="$2" '$1 == name { $1 = ""; sub(/^ +/, ""); print }'
}
w32time_state() { wine sc query w32time </dev/null 2>/dev/null | tr -d '\r' | awk '$1 == "STATE" { print $4 }'; }

# The values /serve sets, and those a Windows PC in no domain has: key below
# W32Time | name | served | found before ("-": none).
readonly -a VALUES=(
  '\TimeProviders\NtpServer|Enabled|REG_DWORD 0x1|REG_DWORD 0x0'
  '\TimeProviders\NtpClient|Enabled|REG_DWORD 0x0|REG_DWORD 0x1'
  '\Parameters|Type|REG_SZ NoSync|REG_SZ NTP'
  '\Config|AnnounceFlags|REG_DWORD 0x5|REG_DWORD 0xa'
  '\Config|LocalClockDispersion|REG_DWORD 0x0|-'
  '|Start|REG_DWORD 0x2|REG_DWORD 0x3'
)

windows_time_as_found() {
  cp "$build/tests/win_time_service.exe" "$SANDBOX_RUN/"
  wine sc create W32Time binPath= "$(winepath -w "$SANDBOX_RUN/win_time_service.exe")" \
    </dev/null >/dev/null 2>&1
  local row key name served before
  for row in "${VALUES[@]}"; do
    IFS='|' read -r key name served before <<<"$row"
    [[ $before == - ]] || reg_set "$W32$key" "$name" "${before%% *}" "${before#* }"
  done
  reg_set "$W32\\TriggerInfo\\0" Type REG_DWORD 7
  reg_set "$W32\\TriggerInfo\\0" Action REG_DWORD 1
  reg_set "$W32\\TriggerInfo\\0" Guid REG_SZ '{1ce20aba-9851-4421-9430-1ddeb766e809}'
}

values_are() {  # served|before: every value as /serve sets it or as it was found
  local which=$1 row key name served before want got ok=0
  for row in "${VALUES[@]}"; do
    IFS='|' read -r key name served before <<<"$row"
    want=$served
    [[ $which == before ]] && want=$before
    [[ $want == - ]] && want=""
    got=$(value "$W32$key" "$name")
    [[ $got == "$want" ]] || {
      echo "  $W32$key $name: '$got', not '$want'"
      ok=1
    }
  done
  return "$ok"
}

setup_folder() {
  mkdir -p "$dir"
  cp "$build/Tockwise.exe" "$build/SvcTockwise.exe" "$build/packaging/install.cmd" \
    "$build/packaging/uninstall.cmd" "$build/packaging/timeserver.cmd" \
    "$build/packaging/Tockwise.ini.sample" "$dir/"
}

# --- the firewall rule, as text ---------------------------------------------------
firewall_text() {
  local script=$SANDBOX_RUN/timeserver.txt
  tr -d '\r' <"$SANDBOX_REPO/packaging/timeserver.cmd" >"$script"
  check "the rule's name" grep -qx 'set "RULE=Tockwise NTP server (UDP 123)"' "$script"
  check "/serve adds an inbound rule for UDP port 123 by that name, its exit code checked" \
    grep -qxF -A1 'netsh advfirewall firewall add rule name="!RULE!" dir=in action=allow protocol=UDP localport=123 >nul 2>&1' "$script"
  check "  ... after taking away one of that name (a second /serve makes no second rule)" \
    test "$(grep -cxF 'netsh advfirewall firewall delete rule name="!RULE!" >nul 2>&1' "$script")" -eq 2
  check "every reg command names the 64-bit registry" \
    test -z "$(grep -iE '^[[:space:]]*(if .*)?reg (add|query|delete|copy)' "$script" | grep -v '/reg:64')"
}

# --- /serve, install.cmd /serve (a second one), uninstall.cmd --------------------
serve_and_put_back() {
  ends_with 0 "timeserver.cmd /serve" timeserver.cmd /serve
  check "it says Windows Time serves the clock" said timeserver.cmd \
    "Windows Time serves this PC's clock to the network (NTP, UDP port 123): its NTP"
  check "  ... and names the firewall rule" said timeserver.cmd \
    'and is announced as a reliable time source. Firewall rule "Tockwise NTP server (UDP 123)" added.'
  check "every value as /serve sets it" values_are served
  check_fails "the start triggers are gone" key_exists "$W32\\TriggerInfo"
  check "Windows Time runs" test "$(w32time_state)" = RUNNING
  check "the values found are kept" test "$(value "$SAVED" Type)" = "REG_SZ NTP"
  check "  ... a value not there is not kept" test -z "$(value "$SAVED" LocalClockDispersion)"
  check "  ... the triggers too" test "$(value "$SAVED\\TriggerInfo\\0" Type)" = "REG_DWORD 0x7"
  check "  ... and that Windows Time was stopped" test "$(value "$SAVED" Running)" = "REG_DWORD 0x0"

  ends_with 0 "install.cmd /serve /quiet" install.cmd /serve /quiet
  check "it runs timeserver.cmd /serve once the service runs" said install.cmd \
    "Windows Time serves this PC's clock to the network (NTP, UDP port 123): its NTP"
  check "  ... the first copy of the old values stays" test "$(value "$SAVED" Type)" = "REG_SZ NTP"
  check "  ... Windows Time runs" test "$(w32time_state)" = RUNNING

  ends_with 0 "uninstall.cmd" uninstall.cmd /quiet
  check "it says Windows Time is put back" said uninstall.cmd \
    "Windows Time is set up again as it was before install.cmd /serve; firewall rule"
  check "every value as it was found (one not there deleted)" values_are before
  check "the start triggers are back" test "$(value "$W32\\TriggerInfo\\0" Guid)" = \
    "REG_SZ {1ce20aba-9851-4421-9430-1ddeb766e809}"
  check "Windows Time is stopped, as it was" test "$(w32time_state)" = STOPPED
  check_fails "the kept copy is gone" key_exists "$SAVED"
  check_fails "the Marlwick key is gone" key_exists "$VENDOR_KEY"
}

# --- the refusals -------------------------------------------------------------------
refusals() {
  ends_with 0 "/restore with nothing kept" timeserver.cmd /restore
  check "  ... and says so" said timeserver.cmd \
    "Windows Time was not set up by install.cmd /serve: left as it is."
  ends_with 1 "timeserver.cmd alone" timeserver.cmd
  wine sc delete w32time </dev/null >/dev/null 2>&1
  wine reg delete "$W32" /f /reg:64 </dev/null >/dev/null 2>&1
  ends_with 2 "no Windows Time" timeserver.cmd /serve
  check "  ... and says so" said timeserver.cmd \
    "The Windows Time service (W32Time) is not installed on this PC: it cannot serve time."
  check_fails "  ... nothing is kept" key_exists "$SAVED"
}

started=$(now_ms)
setup_folder
windows_time_as_found
firewall_text
serve_and_put_back
refusals
echo "the test took $((($(now_ms) - started) / 100))00 ms"
summary

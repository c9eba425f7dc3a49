# shellcheck shell=bash
# Helpers shared by the installation tests (install_test.sh, msi_test.sh,
# service_test.sh):
# the service's state, the programs' processes and the registry, as an
# administrator sees them. Source after lib.sh.

# The service stopped by itself: Tockwise ended (1067, "The process terminated
# unexpectedly.") or InstallPath unusable (3, "The system cannot find the path
# specified.").
readonly RUNNING='4 0' STOPPED_CHILD_ENDED='1 1067' STOPPED_NO_INSTALL_PATH='1 3'
readonly KEY='HKLM\SOFTWARE\Marlwick\Tockwise' VENDOR_KEY='HKLM\SOFTWARE\Marlwick'
readonly SERVICE_KEY='HKLM\System\CurrentControlSet\Services\SvcTockwise'

# "STATE EXITCODE" as sc reports them, e.g. "4 0". Prints nothing when the
# service does not exist. On a loaded machine Wine's sc may fail to reach the
# service manager now and then: a query that names no state is asked again,
# twice, before it counts as no service.
service_status() {
  local status try
  for try in 1 2 3; do
    status=$(wine sc query SvcTockwise </dev/null 2>/dev/null | tr -d '\r' |
      awk '$1 == "STATE" { state = $3 }
           $1 == "WIN32_EXIT_CODE" { code = $3 }
           END { if (state != "") print state, code }')
    [[ -n $status ]] && break
  done
  [[ -n $status ]] && echo "$status"
  return 0
}
service_is() { [[ $(service_status) == "$1" ]]; }
service_exists() { [[ -n $(service_status) ]]; }

# A Wine process shows its Windows program path as argv[0] and its arguments
# as the next entries (empty entries pad the title area).
argv_of() { { tr '\0' '\n' <"/proc/$1/cmdline"; } 2>/dev/null | sed '/^$/d'; }
pids_of() { # WINDOWS-PROGRAM-PATH
  local entry
  for entry in /proc/[0-9]*; do
    [[ $(argv_of "${entry#/proc/}" | head -n 1) == "$1" ]] && echo "${entry#/proc/}"
  done
}
count_of() { pids_of "$1" | wc -l; }

# reg_value KEY NAME: the REG_SZ value as reg query prints it (64-bit view).
reg_value() {
  wine reg query "$1" /v "$2" /reg:64 </dev/null 2>/dev/null | tr -d '\r' |
    awk -v name="$2" '$1 == name { sub(/^.*REG_[A-Z_]+ +/, ""); print }'
}
key_exists() { wine reg query "$1" /reg:64 </dev/null >/dev/null 2>&1; }

# The version of the build under test, as project() sets it.
version_of_build() {
  sed -n 's/^project(Tockwise VERSION \([0-9.]*\).*/\1/p' "$SANDBOX_REPO/CMakeLists.txt"
}

# ini_value FILE KEY: the value of KEY in FILE (CR LF or LF lines).
ini_value() { tr -d '\r' <"$1" | sed -n "s/^$2=//p" | head -n 1; }

syncs_in() { # LOG
  local n
  n=$(grep -c 'System time synchronized at ' "$1" 2>/dev/null)
  echo "${n:-0}"
}
last_line_of() { tail -n 1 "$1" 2>/dev/null | tr -d '\r' | cut -c15-; }

# check_fails MSG CMD [ARGS...]: passes when CMD fails.
check_fails() {
  local msg=$1
  shift
  if "$@"; then fail "$msg"; else pass "$msg"; fi
}
now_ms() { date +%s%3N; }

#!/usr/bin/env bash
# The Windows Installer package under Wine's msiexec, as an administrator
# deploys it: bad properties and a zip install's service refused with nothing
# installed; installed unattended with properties into a folder of its own
# (the receiver live on COM3), upgraded by a higher version over a user's
# edited Tockwise.ini (staying in that folder), reinstalled (the ini
# untouched), a lower version refused, and removed.
# What Wine cannot show is checked by reading the built package's tables
# (tests/packaging/msi_tables.sh): the vital bit of the service, RemoveExistingProducts
# inside the transaction (Wine rolls nothing back), a repair blanking ini values
# (Wine's reinstall does not blank them; here WriteIniValues is seen skipped),
# ICE18/ICE03, the folder's lock (Wine applies none), CheckSettings left out of
# a repair and a removal, and MsiLogging (Wine ignores it). Wine's
# StopServices does not wait for the stop as Windows' does: the test stops the
# service and waits itself before a repair and a removal.
# Known Wine limit: Wine's Windows Installer writes the service's path without
# quotation marks (Windows quotes it), so this test plants no C:\Program.exe
# bait as service_test.sh does; the unquoted path is Wine's, not the package's.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/install_lib.sh"
build=$1
sim=$SANDBOX_REPO/tools/gps_receiver_sim
win_dir='C:\GPS & Time\Tockwise'
default_dir=$(unix_path_of 'C:\Program Files\Tockwise')
child_exe="$win_dir\\Tockwise.exe"
service_exe="$win_dir\\SvcTockwise.exe"
dir=$(unix_path_of "$win_dir")
log=$dir/Tockwise.log
ini=$dir/Tockwise.ini
children() { pids_of "$child_exe"; }
child_count() { count_of "$child_exe"; }
programs=(Tockwise.exe SvcTockwise.exe)
session_key='HKLM\System\CurrentControlSet\Control\Session Manager'
source_key='HKLM\System\CurrentControlSet\Services\EventLog\Application\Tockwise'

# msi NAME [ARGS...]: msiexec on a package in $SANDBOX_RUN, its verbose log in
# $SANDBOX_RUN/NAME.log; returns msiexec's exit code.
msi() {
  local name=$1
  shift
  (cd "$SANDBOX_RUN" && WINE_RUN_TIMEOUT=120 wine_run msiexec "$@" /l*v "$name.log") \
    >"$SANDBOX_RUN/$name.out" 2>&1
}
# ran_in NAME ACTION: the log of msiexec run NAME shows ACTION run (Wine logs
# only the actions it runs).
ran_in() { grep -q "Action start .*: $2\." "$SANDBOX_RUN/$1.log"; }
property() { msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' -v p="$2" '$1 == p { print $2 }'; }
arp_value() { reg_value "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$1" "$2"; }
same_programs() { # FILES_DIR: the installed programs are those of FILES_DIR
  local program
  for program in "${programs[@]}"; do
    cmp -s "$dir/$program" "$1/$program" || return 1
  done
}
no_pending_rename() {
  ! wine reg query "$session_key" /v PendingFileRenameOperations </dev/null 2>/dev/null |
    grep -qi tockwise
}
running_with_one_child() { service_is "$RUNNING" && [[ $(child_count) -eq 1 ]]; }
# stop_service: net stop, then the wait that Windows' StopServices does itself
# and Wine's does not: until the service is no longer RUNNING and its Tockwise
# has ended. The package leaves the stop to StopServices.
stop_service() {
  wine_run net stop SvcTockwise >/dev/null 2>&1
  wait_for '! service_is "$RUNNING" && [[ $(child_count) -eq 0 ]]' 20
}

# --- the package: name, version, vendor --------------------------------------
package() {
  files=$build/msi-files
  package_msi=$(ls "$build"/Tockwise-*-win64.msi 2>/dev/null | head -n 1)
  check "the build made Tockwise-<version>-win64.msi" test -f "$package_msi"
  [[ -f $package_msi ]] || return 1
  echo "  $(basename "$package_msi"): $(stat -c %s "$package_msi") bytes"
  version=$(basename "$package_msi" | sed 's/^Tockwise-\(.*\)-win64\.msi$/\1/')
  check "its ProductVersion is the version in its name ($version)" \
    test "$(property "$package_msi" ProductVersion)" = "$version"
  check "its Manufacturer is Marlwick" test "$(property "$package_msi" Manufacturer)" = Marlwick
  check "the version is the project's" \
    grep -q "project(Tockwise VERSION $version " "$SANDBOX_REPO/CMakeLists.txt"
  [[ ! -f $files/TockwiseCheck.exe ]] || programs+=(TockwiseCheck.exe)
  cp "$package_msi" "$SANDBOX_RUN/current.msi"
  # The next version: the same programs, each with a few bytes appended (after
  # the image, where Windows does not look), so that they can be told apart.
  local next_files=$SANDBOX_RUN/next-files program
  cp -r "$files" "$next_files"
  for program in "${programs[@]}"; do
    echo "next version" >>"$next_files/$program"
  done
  next_version=$(awk -F. '{ printf "%d.%d.%d", $1, $2, $3 + 1 }' <<<"$version")
  local with_check=no
  [[ ! -f $files/TockwiseCheck.exe ]] || with_check=yes
  check "a package of version $next_version builds" "$SANDBOX_REPO/packaging/msi/build-msi" \
    "$SANDBOX_RUN/next.msi" "$next_version" "$next_files" "$with_check"
  NEXT_FILES=$next_files
}

# nothing_installed: no folder, no service, no InstallPath.
nothing_installed() { [[ ! -e $dir ]] && ! service_exists && ! key_exists "$KEY"; }
refused() { # NAME ARGS...: msiexec fails by a launch condition
  local name=$1 rc=0
  shift
  msi "$name" /i current.msi /qn "$@" || rc=$?
  ((rc != 0)) && grep -q 'LaunchConditions. Return value 0' <(tr -d '\r' <"$SANDBOX_RUN/$name.log")
}

# --- refused before anything is installed -------------------------------------
refusals() {
  # Each a value that Tockwise would misread or refuse, found by the package's
  # CheckSettings; Wine's log leaves out the launch condition's message
  # (msi_tables.sh checks that each has one; setting_checks_test.cpp has the
  # values accepted and refused).
  # Each row but COMPORT's gives COMPORT=3, so that its own value is refused.
  local row port
  for row in COMPORT=COM3 COMPORT=0 BAUDRATE='9600 bd' SYNCINTERVAL=71583 TIMEOFFSETMS=5001 \
    TALKERS=GPS TALKERS=GP,,GN FIXQUALITIES=0 FIXQUALITIES=1\;2; do
    port=COMPORT=3
    [[ $row != COMPORT=* ]] || port=
    # shellcheck disable=SC2086 # port: none or one word
    check "msiexec /i $row is refused by a launch condition" refused bad "$row" $port
    check "  and nothing is installed" nothing_installed
  done
  # No COM port given and no Tockwise.ini in the folder: the service would
  # open COM1 at once, whatever is connected there.
  check "msiexec /i without COMPORT (no Tockwise.ini kept) is refused by a launch condition" \
    refused noport
  check "  and nothing is installed" nothing_installed
  # A folder whose name has a letter outside the ANSI code page (Wine's is
  # 1252 here): the service would read "?" for it.
  local greek='C:\Zeit Ω\Tockwise'
  check "msiexec /i INSTALLDIR=$greek is refused by a launch condition" \
    refused greek "INSTALLDIR=$greek" COMPORT=3
  check "  and nothing is installed, the folder not made" \
    bash -c '[[ ! -e $1 ]]' - "$(unix_path_of "$greek")"
  # A service registered by install.cmd from an unpacked zip is not taken over.
  wine sc create SvcTockwise binPath= '"C:\Tockwise-zip\SvcTockwise.exe"' >/dev/null 2>&1
  check "a zip install's SvcTockwise: msiexec /i is refused by a launch condition" \
    refused zip COMPORT=3
  check "  the service still runs the zip's program, and nothing is installed" \
    test "$(reg_value "$SERVICE_KEY" ImagePath)|$([[ -e $dir ]] && echo folder)" \
    = '"C:\Tockwise-zip\SvcTockwise.exe"|'
  wine sc delete SvcTockwise >/dev/null 2>&1
}

# --- installed unattended with properties -------------------------------------
install() {
  local feed
  feed=$(com_pty 3) || {
    fail "COM3 on a pty"
    return 1
  }
  "$sim" --duration 200 --baud 9600 --extra "$feed" >"$SANDBOX_RUN/sim.log" 2>&1 &
  sim_pid=$!
  local start_ms
  start_ms=$(now_ms)
  check "msiexec /i /qn into $win_dir with COMPORT, BAUDRATE, SYNCINTERVAL and TALKERS succeeds" \
    msi install /i current.msi /qn "INSTALLDIR=$win_dir" COMPORT=3 BAUDRATE=9600 SYNCINTERVAL=0 \
    TALKERS=GP,GN
  echo "  install took $(($(now_ms) - start_ms)) ms"
  local name
  for name in "${programs[@]}" README.txt DEPLOY.txt Tockwise.ini.sample Tockwise.ini; do
    check "$name is installed" test -f "$dir/$name"
  done
  check "the programs are the package's" same_programs "$files"
  check "InstallPath is the folder with its backslash, in the 64-bit view" \
    test "$(reg_value "$KEY" InstallPath)" = "$win_dir\\"
  check "Tockwise.ini has GPSComPort=3" test "$(ini_value "$ini" GPSComPort)" = 3
  check "Tockwise.ini has GPSBaudRate=9600" test "$(ini_value "$ini" GPSBaudRate)" = 9600
  check "Tockwise.ini has GPSTSyncInterval=0" test "$(ini_value "$ini" GPSTSyncInterval)" = 0
  check "Tockwise.ini has GPSTalkers=GP,GN" test "$(ini_value "$ini" GPSTalkers)" = GP,GN
  check "keys not given keep the sample's values (GPSFixQualities, GPSTimeOffsetMs, LogPath)" \
    test "$(ini_value "$ini" GPSFixQualities)|$(ini_value "$ini" GPSTimeOffsetMs)|$(grep -c '^LogPath=' "$ini")" = "1|1000|1"
  check "the service is own process, automatic, LocalSystem" \
    test "$(wine reg query "$SERVICE_KEY" </dev/null 2>/dev/null | tr -d '\r' |
      awk '$1 == "Type" || $1 == "Start" || $1 == "ObjectName" { print $1 "=" $3 }' | sort | paste -sd ' ')" \
    = "ObjectName=LocalSystem Start=0x2 Type=0x10"
  check "the service has its description" test -n "$(reg_value "$SERVICE_KEY" Description)"
  check "sc query shows RUNNING" service_is "$RUNNING"
  check "one Tockwise.exe @ runs" wait_for '[ "$(child_count)" -eq 1 ]' 5
  check "the child's arguments are its path and @ alone" \
    test "$(argv_of "$(children | head -n 1)" | paste -sd '|')" = "$child_exe|@"
  check "it sets the clock from COM3" wait_for "[ \"\$(syncs_in '$log')\" -ge 2 ]" 15
  local code
  code=$(property "$SANDBOX_RUN/current.msi" ProductCode)
  check "Programs and Features lists Tockwise by Marlwick, version $version" \
    test "$(arp_value "$code" DisplayName)|$(arp_value "$code" Publisher)|$(arp_value "$code" DisplayVersion)" \
    = "Tockwise|Marlwick|$version"
  check "its install location is the folder, its help link the README" \
    test "$(arp_value "$code" InstallLocation)|$(arp_value "$code" HelpLink)" \
    = "$win_dir\\|$win_dir\\README.txt"
  check "the event source Tockwise names SvcTockwise.exe (REG_EXPAND_SZ) and types 7" \
    test "$(wine reg query "$source_key" </dev/null 2>/dev/null | tr -d '\r' | awk -F'    ' \
      '$2 == "EventMessageFile" || $2 == "TypesSupported" { print $2, $3, $4 }' | sort | paste -sd '|')" \
    = "EventMessageFile REG_EXPAND_SZ $win_dir\\SvcTockwise.exe|TypesSupported REG_DWORD 0x7"
}

# --- the user's edit, then a higher version over it ---------------------------
upgrade() {
  sed -i 's/^GPSFixQualities=1/GPSFixQualities=1,2/' "$ini"
  cp "$ini" "$SANDBOX_RUN/Tockwise.ini.edited"
  local old_child start_ms
  old_child=$(children | head -n 1)
  # Windows' StopServices waits for the service to stop before files are
  # replaced; Wine's does not, and a loaded machine then leaves the old
  # programs in use.
  check "the service stops, its Tockwise ends" stop_service
  start_ms=$(now_ms)
  check "msiexec /i of version $next_version /qn succeeds" msi upgrade /i next.msi /qn
  echo "  upgrade took $(($(now_ms) - start_ms)) ms"
  check "the user's Tockwise.ini is kept as edited" cmp -s "$ini" "$SANDBOX_RUN/Tockwise.ini.edited"
  check "the new programs are in place, in the same folder" same_programs "$NEXT_FILES"
  check "nothing went to the default folder" test ! -e "$default_dir"
  check "no file waits for a restart of Windows (no pending rename)" no_pending_rename
  check "the old Tockwise.exe has ended" test ! -e "/proc/$old_child"
  check "sc query shows RUNNING" service_is "$RUNNING"
  check "exactly one Tockwise.exe runs" wait_for '[ "$(child_count)" -eq 1 ]' 5
  check "it sets the clock" wait_for "[ \"\$(syncs_in '$log')\" -ge 2 ]" 15
  sleep 6
  check "still exactly one, RUNNING, after the service's first looks for its window" \
    running_with_one_child
  local code
  code=$(property "$SANDBOX_RUN/next.msi" ProductCode)
  check "Programs and Features lists version $next_version" \
    test "$(arp_value "$code" DisplayVersion)" = "$next_version"
  code=$(property "$SANDBOX_RUN/current.msi" ProductCode)
  check "the old version's entry is gone" test -z "$(arp_value "$code" DisplayName)"
}

# --- a reinstall, as a repair by a deployment tool: no setting written --------
reinstall() {
  check "the service stops, its Tockwise ends" stop_service
  check "msiexec /i REINSTALL=ALL REINSTALLMODE=vomus /qn succeeds" \
    msi reinstall /i next.msi REINSTALL=ALL REINSTALLMODE=vomus /qn
  # Wine would not blank the values as Windows does: the action is seen
  # skipped (the install ran it).
  check "WriteIniValues ran on the install" ran_in install WriteIniValues
  check_fails "it did not run on the reinstall" ran_in reinstall WriteIniValues
  check "the reinstall stayed in the folder (no default folder made)" test ! -e "$default_dir"
  check "Tockwise.ini is unchanged" cmp -s "$ini" "$SANDBOX_RUN/Tockwise.ini.edited"
  check "sc query shows RUNNING, one Tockwise.exe" wait_for running_with_one_child 15
}

# --- a lower version: refused, the installed one untouched --------------------
downgrade() {
  local child rc=0
  child=$(children | head -n 1)
  msi downgrade /i current.msi /qn || rc=$?
  # Wine's msiexec ends with the low byte of Windows' code: 1603 shows as 67.
  check "msiexec /i of version $version is refused (exit code $rc)" test "$rc" -ne 0
  # Wine's log leaves out the launch condition's text (Windows shows and logs it).
  check "by the package's launch condition" \
    grep -q 'LaunchConditions. Return value 0' <(tr -d '\r' <"$SANDBOX_RUN/downgrade.log")
  check "whose message is clear" test "$(msiinfo export "$SANDBOX_RUN/current.msi" LaunchCondition |
    tr -d '\r' | awk -F'\t' '$1 == "NOT WIX_DOWNGRADE_DETECTED" { print $2 }')" \
    = "A newer version of Tockwise is already installed. Remove it first to install this one."
  check "the installed programs are untouched" same_programs "$NEXT_FILES"
  check "the same Tockwise.exe still runs, alone" \
    test -e "/proc/$child" -a "$(child_count)" -eq 1
  check "sc query shows RUNNING" service_is "$RUNNING"
  check "Tockwise.ini is untouched" cmp -s "$ini" "$SANDBOX_RUN/Tockwise.ini.edited"
}

# --- msiexec /x: nothing left but the ini and the log -------------------------
remove() {
  # The service process dies: the kill-on-close job ends its Tockwise too.
  kill -9 $(pids_of "$service_exe") 2>/dev/null
  check "a dead service process takes its Tockwise with it" \
    wait_for "[[ \$(count_of '$service_exe') -eq 0 && \$(child_count) -eq 0 ]]" 20
  wine_run net start SvcTockwise >/dev/null 2>&1
  check "the service starts again, one Tockwise.exe" wait_for running_with_one_child 15
  check "the service stops, its Tockwise ends" stop_service
  local start_ms
  start_ms=$(now_ms)
  check "msiexec /x /qn succeeds" msi remove /x next.msi /qn
  echo "  removal took $(($(now_ms) - start_ms)) ms"
  check "StopServices ran" ran_in remove StopServices
  check_fails "the service is gone" service_exists
  check_fails "its registration is gone" key_exists "$SERVICE_KEY"
  check_fails "the Tockwise key is gone" key_exists "$KEY"
  check_fails "the empty Marlwick key is gone" key_exists "$VENDOR_KEY"
  check_fails "the event source's key is gone" key_exists "$source_key"
  local name
  for name in "${programs[@]}" README.txt DEPLOY.txt Tockwise.ini.sample Shutdown.flg; do
    check "$name is gone" test ! -e "$dir/$name"
  done
  check "no Tockwise.exe runs" test "$(child_count)" -eq 0
  check "no service process runs" test "$(count_of "$service_exe")" -eq 0
  check "Tockwise.ini is kept as edited" cmp -s "$ini" "$SANDBOX_RUN/Tockwise.ini.edited"
  check "Tockwise.log is kept, ending in Program shutdown" \
    test "$(last_line_of "$log")" = "Program shutdown"
  local code
  code=$(property "$SANDBOX_RUN/next.msi" ProductCode)
  check "Programs and Features no longer lists Tockwise" test -z "$(arp_value "$code" DisplayName)"
}

start_ms=$(now_ms)
package || {
  summary
  exit
}
refusals
install || {
  summary
  exit
}
upgrade
reinstall
downgrade
remove
kill "$sim_pid" 2>/dev/null
echo "  the whole test took $(($(now_ms) - start_ms)) ms"
summary

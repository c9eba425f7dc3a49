#!/usr/bin/env bash
# The Windows Installer package read table by table (msiinfo): what Windows'
# msiexec does with it and Wine's does not show. Each row names a fault an
# administrator would meet on Windows.
#   tests/packaging/msi_tables.sh BUILD_DIR   (or tests/packaging/msi_tables.sh PACKAGE.msi)
set -uo pipefail
if [[ $1 == *.msi ]]; then
  msi=$1
  deploy=
else
  msi=$(ls "$1"/Tockwise-*-win64.msi 2>/dev/null | head -n 1)
  deploy=$1/packaging/DEPLOY.txt
fi
[[ -f $msi ]] || {
  echo "FAIL: no package in $1"
  exit 1
}
failed=0
check() { # MSG CMD [ARGS...]
  local msg=$1
  shift
  if "$@"; then echo "PASS: $msg"; else
    echo "FAIL: $msg"
    failed=1
  fi
}

# table NAME: the rows of a table, tab-separated, without the three header lines.
table() { msiinfo export "$msi" "$1" 2>/dev/null | tr -d '\r' | tail -n +4; }
# cell TABLE KEY-COLUMN KEY VALUE-COLUMN: one cell (columns counted from 1).
cell() { table "$1" | awk -F'\t' -v k="$3" -v kc="$2" -v vc="$4" '$kc == k { print $vc; exit }'; }
sequence_of() { cell InstallExecuteSequence 1 "$1" 3; }

# --- 1. a service that cannot be installed fails the package -----------------
vital() { (($(cell ServiceInstall 1 SvcTockwise 6) & 0x8000)); }
check "ServiceInstall.ErrorControl has the vital bit 0x8000" vital

# --- 2. a failed upgrade rolls the old version back in -----------------------
in_transaction() {
  local rep init final
  rep=$(sequence_of RemoveExistingProducts)
  init=$(sequence_of InstallInitialize)
  final=$(sequence_of InstallFinalize)
  [[ -n $rep ]] && ((rep > init && rep < final))
}
check "RemoveExistingProducts runs between InstallInitialize and InstallFinalize" in_transaction
# Settings kept across the old version's removal: Tockwise.ini and the ini
# components are Permanent (16).
permanent_settings() {
  local component
  for component in Settings $(table IniFile | cut -f8); do
    (($(cell Component 1 "$component" 4) & 16)) || return 1
  done
}
check "Tockwise.ini and every ini component are Permanent" permanent_settings

# --- 3. a reinstall writes no setting it was not given ----------------------
check "WriteIniValues does not run on a reinstall (NOT REINSTALL)" \
  test "$(cell InstallExecuteSequence 1 WriteIniValues 2)" = "NOT REINSTALL"
ini_rows_conditioned() {
  awk -F'\t' 'FILENAME == ARGV[1] { condition[$1] = $5; next }
    { n++; property = $6; gsub(/[][]/, "", property); if (condition[$8] != property) bad = 1 }
    END { exit bad || !n }' <(table Component) <(table IniFile)
}
check "each IniFile row's component is installed only when its property is given" ini_rows_conditioned

# --- 4. every public property is checked before anything is installed -------
# CheckSettings (TockwiseChecks.dll) sets NAMEREFUSED for a value it does not
# accept; msi_test.sh shows the refusals under Wine.
# refuses_property NAME: "NOT NAMEREFUSED", its message starting "NAME=[NAME]".
refuses_property() {
  table LaunchCondition |
    awk -F'\t' -v p="$1" '$1 == "NOT " p "REFUSED" && index($2, p "=[" p "] is refused: ") == 1 { found = 1 }
      END { exit !found }'
}
for property in COMPORT BAUDRATE SYNCINTERVAL TALKERS FIXQUALITIES TIMEOFFSETMS; do
  check "a launch condition refuses a bad $property, with a message naming it" refuses_property "$property"
done
check "a launch condition refuses an INSTALLDIR outside the ANSI code page, with a message naming it" \
  refuses_property INSTALLDIR
# Where the ANSI code page is UTF-8 every letter is in it, and
# WideCharToMultiByte takes neither WC_NO_BEST_FIT_CHARS nor the flag for a
# lacking letter: the check would refuse every folder. Wine's GetACP follows
# the Unix locale, so the action's source is read instead.
check "CheckSettings refuses no folder where the ANSI code page is UTF-8" \
  grep -q '^  if (GetACP() == CP_UTF8) return false;$' \
  "$(dirname "$0")/../../packaging/msi/check_settings_action.cpp"
# Without COMPORT and without a kept Tockwise.ini the service would open COM1
# at once (msi_test.sh shows the refusal).
check "a launch condition refuses an install without COMPORT, saying what to give" \
  grep -qx $'NOT COMPORTMISSING\tCOMPORT is missing: give the number of the COM port of the receiver (COMPORT=3 for COM3).*' \
  <(table LaunchCondition)
checked_first() { # SEQUENCE-TABLE
  local check launch
  check=$(cell "$1" 1 CheckSettings 3)
  launch=$(cell "$1" 1 LaunchConditions 3)
  [[ -n $check ]] && ((check < launch))
}
check "CheckSettings runs before LaunchConditions (execute sequence)" checked_first InstallExecuteSequence
check "CheckSettings runs before LaunchConditions (UI sequence)" checked_first InstallUISequence
for sequence in InstallExecuteSequence InstallUISequence; do
  check "CheckSettings runs on a first install or an upgrade only ($sequence: NOT Installed)" \
    test "$(cell "$sequence" 1 CheckSettings 2)" = "NOT Installed"
done
check "CheckSettings is the DLL entry of TockwiseChecks in the Binary table" \
  test "$(cell CustomAction 1 CheckSettings 2)|$(cell CustomAction 1 CheckSettings 3)|$(
    cell CustomAction 1 CheckSettings 4)|$(msiinfo streams "$msi" | grep -c '^Binary.TockwiseChecks$')" \
  = "1|TockwiseChecks|CheckSettings|1"

# --- 5. validation: key paths, short names, no needless conditions ----------
key_paths() {
  local bare
  bare=$(awk -F'\t' 'FILENAME == ARGV[1] { folder[$2] = 1; next } $6 == "" && !folder[$1] { print $1 }' \
    <(table CreateFolder) <(table Component))
  [[ -z $bare ]] || echo "  no KeyPath, no CreateFolder row: $bare"
  [[ -z $bare && -n $(table Component) ]]
}
check "every component has a KeyPath or a CreateFolder row (ICE18)" key_paths
is_short() { [[ $1 =~ ^[A-Za-z0-9_~-]{1,8}(\.[A-Za-z0-9_~-]{1,3})?$ ]]; }
short_names() {
  local name short
  while IFS=$'\t' read -r _ _ name _; do
    short=${name%%|*}
    is_short "$short" || {
      echo "  $name: no short name"
      return 1
    }
  done < <(table File)
}
check "every file has a valid short name (ICE03)" short_names
check "no action is conditioned on VersionNT >= 600" \
  test -z "$(table InstallExecuteSequence | grep 'VersionNT >= 600')"
# SvcTockwise sets its own restart policy at each start (exe_imports.sh sees
# its ChangeServiceConfig2A): the tables that Microsoft recommends against
# are not used.
check "no MsiServiceConfig or MsiServiceConfigFailureActions table, no MsiConfigureServices" \
  test -z "$(msiinfo tables "$msi" | grep -x 'MsiServiceConfig\|MsiServiceConfigFailureActions')$(
    sequence_of MsiConfigureServices)"
check "no custom action runs sc.exe" test -z "$(table CustomAction | grep -i 'sc\.exe')"

# --- 6. StopServices alone stops the service -------------------------------
# On Windows StopServices waits for STOPPED; no action stops it with cmd, net
# or ping as SYSTEM (msi_test.sh waits for Wine's stop itself). cmd.exe runs
# only the time server's script (14. below).
check "no custom action runs net or ping, nor cmd.exe but for timeserver.cmd" \
  test -z "$(table CustomAction | grep -i 'cmd\.exe\|net stop\|ping ' | grep -v '\[INSTALLDIR\]timeserver\.cmd" /')"
check "no WaitForServiceStop in the sequence" test -z "$(sequence_of WaitForServiceStop)"
check "StopServices runs before the files are removed" \
  test "$(sequence_of StopServices)" -lt "$(sequence_of RemoveFiles)"

# --- 7. what administrators expect ------------------------------------------
check "MsiLogging makes every install leave a log" test -n "$(cell Property 1 MsiLogging 2)"
# Restart Manager could close Tockwise.exe (a child, not the service being
# stopped) abruptly under /qn, or ask for a restart (3010); StopServices ends
# it cleanly before any file is replaced. Wine has no Restart Manager.
check "the Restart Manager is off (MSIRESTARTMANAGERCONTROL=Disable)" \
  test "$(cell Property 1 MSIRESTARTMANAGERCONTROL 2)" = Disable
# The package alone is a whole source for a repair (Windows' cached copy in
# C:\Windows\Installer keeps no cabinet: a repair needs the package itself).
check "the cabinet is embedded in the package" \
  test "$(table Media | cut -f4)|$(msiinfo streams "$msi" | grep -c '^tockwise\.cab$')" = '#tockwise.cab|1'
check "an upgrade, a repair and a removal keep the installed folder (InstallPath into INSTALLDIR)" \
  test "$(cell CustomAction 1 KeepInstallFolder 3)|$(cell CustomAction 1 KeepInstallFolder 4)|$(
    cell InstallExecuteSequence 1 KeepInstallFolder 2)" \
  = "INSTALLDIR|[TOCKWISEFOLDER]|(WIX_UPGRADE_DETECTED OR Installed) AND TOCKWISEFOLDER AND NOT INSTALLDIR"
check "the package installs both guides, README.txt and DEPLOY.txt" \
  test "$(table File | cut -f3 | grep -cx 'README\.txt\|DEPLOY\.txt')" -eq 2
check "ARPINSTALLLOCATION and ARPHELPLINK are set" \
  test "$(cell CustomAction 1 SetArpInstallLocation 3)|$(cell CustomAction 1 SetArpHelpLink 3)" \
  = "ARPINSTALLLOCATION|ARPHELPLINK"
if [[ -n $deploy ]]; then
  check "DEPLOY.txt publishes this package's ProductCode and UpgradeCode" \
    bash -c 'grep -qF "$1" "$3" && grep -qF "$2" "$3"' - "$(cell Property 1 ProductCode 2)" \
    "$(cell Property 1 UpgradeCode 2)" "$deploy"
fi

# --- 8. one version, one ProductCode ---------------------------------------
# The ProductCode is the name-based UUID of "Tockwise <version>": a rebuild of
# one version is the same product, a new version a new one. A PC holding a
# released version refuses a package with its ProductCode (1638), so each
# package's version is higher than every released one (docs/packaging.md).
product_code_follows_version() {
  local expected
  expected=$(python3 -c 'import sys, uuid
print("{%s}" % str(uuid.uuid5(uuid.UUID("5E0C6F7A-3B52-4C8E-9D1B-7A4F2E6C8B31"), "Tockwise " + sys.argv[1])).upper())' \
    "$(cell Property 1 ProductVersion 2)")
  [[ $(cell Property 1 ProductCode 2) == "$expected" ]]
}
check "the ProductCode follows the ProductVersion" product_code_follows_version
released=$(dirname "$0")/../../packaging/msi/released-versions.txt
above_released() {
  local version=$1 old
  [[ -s $released ]] || return 1
  while read -r old _; do
    old=${old%$'\r'}
    [[ -z $old || $old == \#* ]] && continue
    [[ $(printf '%s\n%s\n' "$old" "$version" | sort -V | tail -n 1) == "$version" && $old != "$version" ]] ||
      {
        echo "  $version is not above the released $old"
        return 1
      }
  done <"$released"
}
check "the version is above every released one (packaging/msi/released-versions.txt)" \
  above_released "$(cell Property 1 ProductVersion 2)"

# --- 9. the install folder is locked whatever INSTALLDIR is ------------------
# SYSTEM and Administrators full control, Users read and execute, protected
# from the permissions of the folder above (D:\ gives Authenticated Users
# Modify), owned by Administrators, and OWNER RIGHTS read and execute: a
# standard user who made the folder neither stays its owner nor keeps an
# owner's right to rewrite its permissions. Wine applies no lock: read from
# the table.
check "MsiLockPermissionsEx locks INSTALLDIR's CreateFolder row: owner BA; SY, BA full, BU and OWNER RIGHTS read and execute" \
  test "$(table MsiLockPermissionsEx | awk -F'\t' '$2 == "INSTALLDIR" && $3 == "CreateFolder" { print $4 "|" $5 }')" \
  = 'O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;OICI;0x1200a9;;;OW)|'
check "the programs' component has INSTALLDIR's CreateFolder row" \
  grep -qx $'INSTALLDIR\tTockwise' <(table CreateFolder)
check "CreateFolders runs after RemoveFolders and before InstallFiles" \
  test "$(sequence_of RemoveFolders)" -lt "$(sequence_of CreateFolders)" -a \
  "$(sequence_of CreateFolders)" -lt "$(sequence_of InstallFiles)"

# --- 11. a zip install is not taken over -------------------------------------
check "a SvcTockwise that this product did not install is refused" \
  grep -q '^NOT TOCKWISESERVICE OR Installed OR ' <(table LaunchCondition)

# --- 13. the Application log's event source ---------------------------------
source_key='SYSTEM\CurrentControlSet\Services\EventLog\Application\Tockwise'
event_value() { table Registry | awk -F'\t' -v k="$source_key" -v n="$1" '$2 == 2 && $3 == k && $4 == n { print $5 }'; }
check "EventMessageFile is REG_EXPAND_SZ [INSTALLDIR]SvcTockwise.exe" \
  test "$(event_value EventMessageFile)" = '#%[INSTALLDIR]SvcTockwise.exe'
check "TypesSupported is the DWORD 7" test "$(event_value TypesSupported)" = '#7'
check "the source's key is removed as a whole on uninstall, with its component" \
  test "$(table Registry | awk -F'\t' -v k="$source_key" '$3 == k && $4 == "-" { print $6 }')" = EventSource

# --- 14. SERVE=1: Windows Time as the site's time server -------------------
# timeserver.cmd, which the zip's install.cmd /serve runs too (its effect on the
# registry is shown under Wine by serve_test.sh). Wine's msiexec is not run
# with it here: what Windows does with the actions is read from the tables.
script_action() { # ACTION: "TYPE|SOURCE|TARGET"
  echo "$(cell CustomAction 1 "$1" 2)|$(cell CustomAction 1 "$1" 3)|$(cell CustomAction 1 "$1" 4)"
}
runs_script() { # ACTION TYPE ARGUMENT
  [[ $(script_action "$1") == "$2|INSTALLDIR|\"[System64Folder]cmd.exe\" /c \"\"[INSTALLDIR]timeserver.cmd\" $3\"" ]]
}
check "the package installs timeserver.cmd into INSTALLDIR" \
  test "$(cell File 1 timeserver.cmd 2)|$(cell Component 1 TimeServer 3)" = "TimeServer|INSTALLDIR"
check "  ... with the other files (feature Tockwise)" grep -qx $'Tockwise\tTimeServer' <(table FeatureComponents)
check "ServeTime runs timeserver.cmd /serve deferred, as LocalSystem (3106)" runs_script ServeTime 3106 /serve
check "  ... its failure fails the install (no ignore-exit-code bit 64)" \
  test $(($(cell CustomAction 1 ServeTime 2) & 64)) -eq 0
check "ServeTimeRollback puts Windows Time back if the install rolls back (2338)" \
  runs_script ServeTimeRollback 2338 /restore
check "RestoreTime runs timeserver.cmd /restore deferred, as LocalSystem (3106)" \
  runs_script RestoreTime 3106 /restore
check "SERVE=1 serves on an install, upgrade or repair, never on the removal" \
  test "$(cell InstallExecuteSequence 1 ServeTime 2)|$(cell InstallExecuteSequence 1 ServeTimeRollback 2)" \
  = 'SERVE="1" AND NOT REMOVE~="ALL"|SERVE="1" AND NOT REMOVE~="ALL"'
check "  ... after the service has started, its rollback scheduled just before it" \
  test "$(sequence_of StartServices)" -lt "$(sequence_of ServeTimeRollback)" -a \
  "$(sequence_of ServeTimeRollback)" -lt "$(sequence_of ServeTime)" -a \
  "$(sequence_of ServeTime)" -lt "$(sequence_of InstallFinalize)"
check "the removal puts Windows Time back, not the older version's removal in an upgrade" \
  test "$(cell InstallExecuteSequence 1 RestoreTime 2)" = 'REMOVE~="ALL" AND NOT UPGRADINGPRODUCTCODE'
check "  ... within the transaction, while timeserver.cmd is still there" \
  test "$(sequence_of InstallInitialize)" -lt "$(sequence_of RestoreTime)" -a \
  "$(sequence_of RestoreTime)" -lt "$(sequence_of RemoveFiles)"
check "SERVE reaches the elevated part of a managed install (SecureCustomProperties)" \
  grep -q '\(^\|;\)SERVE\(;\|$\)' <<<"$(cell Property 1 SecureCustomProperties 2)"
check "a SERVE other than 1 is refused, with a message naming it" \
  awk -F'\t' '$1 == "NOT SERVE OR SERVE=\"1\"" && index($2, "SERVE=[SERVE] is refused: ") == 1 { found = 1 }
    END { exit !found }' <(table LaunchCondition)

((failed == 0)) && echo "msi_tables: all passed"
exit "$failed"

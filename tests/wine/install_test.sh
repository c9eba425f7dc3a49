#!/usr/bin/env bash
# install.cmd and uninstall.cmd as an administrator meets them: the release zip
# unpacked into "C:\GPS & Time (x86)\Tockwise" (a folder name that cut the
# service's path before, and ran the rest of the line as a command), the
# receiver live on COM1. Also: the sample settings are the program's defaults,
# install.cmd reports a Tockwise that ends at once, keeps an edited
# Tockwise.ini, and uninstall.cmd ends a Tockwise.exe its service no longer
# controls and leaves no empty Marlwick key behind.
# The scripts' guards run as rows in scratch folders: the pause only after a
# person's double-click, administrator rights, a folder on a network path or a
# drive that is no local disk, a failed cd, a package install; uninstall.cmd
# leaves another folder's service alone.
# Wine's cmd leaves cmdcmdline empty and has no timeout.exe or fltmc.exe: the
# rows set cmdcmdline, SESSIONNAME and the tools' answers themselves
# (win_fake_tool.exe copied as timeout.exe and fltmc.exe). A UNC folder and a
# failed cd run in a copy of install.cmd whose folder line names them.
# Not shown under Wine (Debian's wine64 has no 32-bit cmd, Wine sets USERNAME
# itself, its sc prints no messages and ends every failure with exit code 1):
# the 32-bit prompt (the scripts' reg commands are checked for /reg:64
# instead), the LocalSystem account (USERNAME ending in $) and sc's messages
# for access denied (5) and a service marked for deletion (1072); the text is
# checked instead (every sc command that changes the service keeps its output
# and exit code).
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
readonly EVENT_KEY='HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\Tockwise'
readonly PACKAGE_KEY='HKLM\SOFTWARE\Classes\Installer\UpgradeCodes\A7F6C0E525B3E8C4D9B1A7F4E2C6B813'
# reg_type KEY NAME: the value's type as reg query prints it (REG_SZ...).
reg_type() {
  wine reg query "$1" /v "$2" /reg:64 </dev/null 2>/dev/null | tr -d '\r' |
    awk -v name="$2" '$1 == name { print $2 }'
}

# --- the scripts and the sample, as text -----------------------------------
reg_lines_without_reg64() {
  grep -hiE '^[[:space:]]*(if .*)?reg (add|query|delete)' "$packaging/install.cmd" \
    "$packaging/uninstall.cmd" | grep -v '/reg:64'
}
# sc commands that change the service whose output or exit code is not kept
# for the message (the line must send its output to !OUT! and the next one
# take the exit code).
sc_lines_unreported() {
  awk '{ sub(/\r$/, "") }
       /^[[:space:]]*sc (stop|description|failure|failureflag|config|create|start) / {
         if ($0 !~ />"!OUT!" 2>&1$/) print FILENAME ": " $0; pending = $0; next }
       pending != "" { if ($0 !~ /SC_RC=!errorlevel!/) print FILENAME ": " pending; pending = "" }' \
    "$packaging/install.cmd" "$packaging/uninstall.cmd"
}
texts() {
  check "every reg command of the scripts names the 64-bit registry (/reg:64)" \
    test -z "$(reg_lines_without_reg64)"
  check "every sc stop, description, failure, failureflag, config, create, start keeps its message and exit code" \
    test -z "$(sc_lines_unreported)"
  local script
  for script in install.cmd uninstall.cmd; do
    # Windows translates sc's labels; a German sc is tried below.
    check "$script never looks for sc query's label STATE" \
      test -z "$(grep -i '"STATE"' "$packaging/$script")"
    check "$script starts from a failure exit code (12), should :main never run" \
      test "$(tr -d '\r' <"$packaging/$script" | grep -m 1 '^set "RC=')" = 'set "RC=12"'
    check "$script never waits for a key under LocalSystem (USERNAME is the computer's name and \$)" \
      grep -qxF 'if /i "!USERNAME!"=="!COMPUTERNAME!$" exit /b 0' <(tr -d '\r' <"$packaging/$script")
  done
  # Not shown under Wine (its cmd is 64-bit only): a 32-bit agent's
  # ProgramFiles. (The folder's permissions: icacls's calls, logged below.)
  check "install.cmd takes the 64-bit Program Files from ProgramW6432 where set" \
    grep -qxF 'if defined ProgramW6432 set "PROGRAMS=!ProgramW6432!"' <(tr -d '\r' <"$packaging/install.cmd")
  # Nor a UTF-8 ANSI code page: Wine's own programs hang with ACP 65001 in the
  # registry. Where it is 65001 every letter fits: the name check is skipped.
  check "install.cmd checks no folder name where the ANSI code page is UTF-8 (65001)" \
    awk '/^:check_code_page/ { inside = 1 } inside && /^if "!ACP!"=="65001" exit \/b 0$/ { found = 1 }
      inside && /^exit \/b 0$/ { inside = 0 } END { exit !found }' <(tr -d '\r' <"$packaging/install.cmd")
  # Every key the program reads, with the default it uses in the code.
  local pairs key default
  pairs=$(grep -ohP '"(GPS\w+|LogPath)",\s*"[^"]*"' "$SANDBOX_REPO"/clocksync/*.cpp \
    "$SANDBOX_REPO"/clocksync/*/*.cpp |
    tr -d '" ' | tr ',' '=')
  check "the program reads the eight keys" test "$(wc -l <<<"$pairs")" -eq 8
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
  # Both halves of this test may build the zip at once: one at a time.
  flock "$build/package.lock" cmake --build "$build" --target package \
    >"$SANDBOX_RUN/package.log" 2>&1 || {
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
  "$sim" --duration 900 --baud 4800 --extra "$feed" >"$SANDBOX_RUN/sim.log" 2>&1 &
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

# --- the guards, row by row, in scratch folders --------------------------------
fakes_win='C:\fakes'
readonly VOLATILE_KEY='HKCU\Volatile Environment'
rows_win='C:\Program Files\Rows'
# run_row SCRIPT DIR_WIN HOW SESSION TIMEOUT_RC FLTMC_RC [ARGS...]: runs SCRIPT
# from DIR_WIN as HOW says: click (cmdcmdline as a double-click sets it),
# prompt (cmd's own line) or system (a double-click's line, no SESSIONNAME: a
# deployment tool in session 0). SESSION: SESSIONNAME or -. The fake timeout
# and fltmc end with TIMEOUT_RC and FLTMC_RC. Output in $SANDBOX_RUN/row.out.
run_row() {
  local script=$1 dir_win=$2 how=$3 session=$4 timeout_rc=$5 fltmc_rc=$6 line
  shift 6
  line='C:\windows\system32\cmd.exe'
  [[ $how == prompt ]] || line+=" /c \"\"$dir_win\\$script\" \""
  # sysnative:N: a 32-bit agent's view, no fltmc on the path, the 64-bit one
  # in %SystemRoot%\Sysnative (which only 32-bit programs see) ending with N.
  local fakes sysnative
  fakes=$(unix_path_of "$fakes_win")
  sysnative=$(unix_path_of 'C:\windows\Sysnative')
  if [[ $fltmc_rc == sysnative:* ]]; then
    fltmc_rc=${fltmc_rc#sysnative:}
    mkdir -p "$sysnative" && mv "$fakes/fltmc.exe" "$sysnative/fltmc.exe"
  fi
  local env=(WINEPATH="$fakes_win" FAKE_TOOL_EXIT_TIMEOUT="$timeout_rc"
    FAKE_TOOL_EXIT_FLTMC="$fltmc_rc" cmdcmdline="$line")
  # Like Windows, Wine takes SESSIONNAME from the logon's volatile environment.
  if [[ $session == - ]]; then
    wine reg delete "$VOLATILE_KEY" /v SESSIONNAME /f </dev/null >/dev/null 2>&1
  else
    wine reg add "$VOLATILE_KEY" /v SESSIONNAME /t REG_SZ /d "$session" /f </dev/null >/dev/null 2>&1
  fi
  (cd "$(unix_path_of "$dir_win")" && unset SESSIONNAME && export "${env[@]}" &&
    wine_run cmd /c "$script" "$@") >"$SANDBOX_RUN/row.raw" 2>&1
  local rc=$?
  [[ ! -e $sysnative/fltmc.exe ]] || mv "$sysnative/fltmc.exe" "$fakes/fltmc.exe"
  wine reg add "$VOLATILE_KEY" /v SESSIONNAME /t REG_SZ /d Console /f </dev/null >/dev/null 2>&1
  tr -d '\r' <"$SANDBOX_RUN/row.raw" >"$SANDBOX_RUN/row.out"
  return "$rc"
}

# Each row: name | script | how | session | timeout | fltmc (a code, or
# sysnative:code) | args | exit code | text | pauses | warns (the folder is in
# Program Files: no).
readonly MISSING='must be in the same folder as install.cmd'
readonly NOT_ADMIN='needs administrator rights'
readonly -a GUARD_ROWS=(
  "a person's double-click waits for a key|install.cmd|click|Console|0|0||2|$MISSING|yes|no"
  "a double-click in a remote desktop waits too|install.cmd|click|RDP-Tcp#3|0|0||2|$MISSING|yes|no"
  "/quiet never waits|install.cmd|click|Console|0|0|/quiet|2|$MISSING|no|no"
  "started from a prompt: no wait|install.cmd|prompt|Console|0|0||2|$MISSING|no|no"
  "a deployment tool (session 0, its name in cmdcmdline, timeout works): no wait|install.cmd|system|-|0|0||2|$MISSING|no|no"
  "input that is not a console: no wait|install.cmd|click|Console|1|0||2|$MISSING|no|no"
  "no administrator rights: exit code 5 before anything else|install.cmd|click|Console|0|1||5|$NOT_ADMIN|yes|no"
  "uninstall.cmd: no administrator rights, exit code 5|uninstall.cmd|prompt|Console|0|1||5|$NOT_ADMIN|no|no"
  "uninstall.cmd: a person's double-click waits|uninstall.cmd|click|Console|0|1||5|$NOT_ADMIN|yes|no"
  "uninstall.cmd: a deployment tool, no wait|uninstall.cmd|system|-|0|1||5|$NOT_ADMIN|no|no"
  "a 32-bit agent: fltmc through Sysnative, not net session, says no rights|install.cmd|prompt|Console|0|sysnative:1||5|$NOT_ADMIN|no|no"
  "uninstall.cmd, a 32-bit agent: the same|uninstall.cmd|prompt|Console|0|sysnative:1||5|$NOT_ADMIN|no|no"
  "an option it does not know: exit code 15|install.cmd|prompt|Console|0|0|/quite|15|does not know the option \"/quite\"|no|no"
  "uninstall.cmd: an option it does not know, exit code 15|uninstall.cmd|prompt|Console|0|0|/quite|15|does not know the option \"/quite\"|no|no"
)
guard_rows() {
  local rows
  rows=$(unix_path_of "$rows_win")
  mkdir -p "$(unix_path_of "$fakes_win")" "$rows" || return 1
  cp "$build/tests/win_fake_tool.exe" "$(unix_path_of "$fakes_win")/timeout.exe"
  cp "$build/tests/win_fake_tool.exe" "$(unix_path_of "$fakes_win")/fltmc.exe"
  cp "$build/packaging/install.cmd" "$build/packaging/uninstall.cmd" "$rows/"
  local row name script how session to fl args rc text pauses warns got
  for row in "${GUARD_ROWS[@]}"; do
    IFS='|' read -r name script how session to fl args rc text pauses warns <<<"$row"
    got=0
    # shellcheck disable=SC2086 # args: none or one word
    run_row "$script" "$rows_win" "$how" "$session" "$to" "$fl" $args || got=$?
    check "$name: exit code $rc (got $got)" test "$got" -eq "$rc"
    check "$name: says \"$text\"" grep -qF -- "$text" "$SANDBOX_RUN/row.out"
    if [[ $pauses == yes ]]; then
      check "$name: waits for a key" grep -qF 'Press any key' "$SANDBOX_RUN/row.out"
    else
      check_fails "$name: does not wait for a key" grep -qF 'Press any key' "$SANDBOX_RUN/row.out"
    fi
    if [[ $warns == yes ]]; then
      check "$name: warns about the folder" grep -qF 'Warning:' "$SANDBOX_RUN/row.out"
    else
      check_fails "$name: no warning about the folder" grep -qF 'Warning:' "$SANDBOX_RUN/row.out"
    fi
  done
  check "the /quiet run's messages are added to install.log in its folder" \
    grep -qF "=== install.cmd /quiet" "$rows/install.log"
  check "install.log holds what the /quiet run said" grep -qF "$MISSING" "$rows/install.log"
  check_fails "runs without /quiet write no log" test -e "$rows/uninstall.log"
}

# A folder that a deployment tool deletes after the install (under
# %SystemRoot%, %TEMP% however spelled, in a ConfigMgr cache anywhere, or
# Intune's content folder) is refused with exit code 10, a folder whose name
# the service would read with "?" with 13, and a folder whose permissions
# icacls cannot set with 11, before anything is registered.
# Setup temp-link runs install.cmd with TEMP and TMP naming the Temp folder
# through a link: another spelling of it, as its short 8.3 form is on Windows
# (Wine's cmd makes no short names). The variables are set on cmd's command
# line, as Wine's call of a wrapper script loses the exit code.
passing_folder_rows() {
  local temp_win row name folder_win rc text setup folder got script args
  temp_win=$(wine cmd /c 'echo %TEMP%' </dev/null 2>/dev/null | tr -d '\r')
  ln -sfn "$(unix_path_of "$temp_win")" "$(unix_path_of 'C:\TempLink')"
  for row in "SCCM's cache under %SystemRoot%|C:\windows\ccmcache\2|10|a deployment tool's cache|" \
    "a ConfigMgr cache moved out of %SystemRoot%|C:\Data\ccmcache\12|10|a deployment tool's cache|" \
    "a folder under %TEMP%|$temp_win\Tockwise-zip|10|a deployment tool's cache|" \
    "a folder under %TEMP%, TEMP spelled another way|$temp_win\Tockwise-zip|10|a deployment tool's cache|temp-link" \
    "Intune's content folder|C:\Program Files (x86)\Microsoft Intune Management Extension\Content\Incoming|10|a deployment tool's cache|" \
    "a folder with a letter outside the ANSI code page (1252 here)|C:\Zeit Ω\Tockwise|13|has a letter outside this PC's ANSI code page|" \
    "a folder with ä, in the code page: on to the permissions|C:\Geräte\Tockwise|11|Could not set the permissions of the install folder|" \
    "a folder whose permissions icacls cannot set|C:\Tockwise-acl|11|Could not set the permissions of the install folder|"; do
    IFS='|' read -r name folder_win rc text setup <<<"$row"
    folder=$(unix_path_of "$folder_win")
    mkdir -p "$folder" && cp "$build/packaging/install.cmd" "$dir/Tockwise.exe" "$dir/SvcTockwise.exe" "$folder/"
    # icacls is looked for in the folder first: a stand-in that fails.
    cp "$build/tests/win_fake_tool.exe" "$folder/icacls.exe"
    script=install.cmd
    args=(/quiet)
    if [[ $setup == temp-link ]]; then
      script='set TEMP=C:\TempLink&& set TMP=C:\TempLink&& install.cmd /quiet'
      args=()
    fi
    got=0
    FAKE_TOOL_EXIT_ICACLS=5 run_row "$script" "$folder_win" prompt Console 0 0 "${args[@]}" || got=$?
    check "$name: exit code $rc (got $got)" test "$got" -eq "$rc"
    check "$name: says \"$text\"" grep -qF -- "$text" "$SANDBOX_RUN/row.out"
    check_fails "$name: no service is created" service_exists
    check_fails "$name: no InstallPath is written" key_exists "$KEY"
    check "$name: no marker is left in the Temp folder" \
      test -z "$(ls "$(unix_path_of "$temp_win")" | grep '^tockwise-install-.*\.mark$')"
    rm -rf "$folder"
  done
}

# A folder the service's LocalSystem account could not read is refused with
# exit code 3 before anything is registered; a failed cd too.
folder_rows() {
  # A drive made by Wine's dosdevices link is not among the mount manager's
  # local volumes, like a mapped network drive.
  local mapped=$SANDBOX_RUN/share
  mkdir -p "$mapped/Tockwise" && ln -sfn "$mapped" "$WINEPREFIX/dosdevices/n:" &&
    unzip -q "$(ls "$build"/Tockwise-*-win64.zip)" -d "$mapped/Tockwise" || {
    fail "a mapped drive N: with the zip unpacked"
    return 1
  }
  local got=0
  (cd "$mapped/Tockwise" && wine_run cmd /c install.cmd /quiet) >"$SANDBOX_RUN/row.raw" 2>&1 ||
    got=$?
  tr -d '\r' <"$SANDBOX_RUN/row.raw" >"$SANDBOX_RUN/row.out"
  check "install.cmd on a mapped drive: exit code 3 (got $got)" test "$got" -eq 3
  check "it says the drive is no local disk" \
    grep -qF 'is on drive N:, which is not a local disk of this PC' "$SANDBOX_RUN/row.out"
  check_fails "no service is created" service_exists
  check_fails "no InstallPath is written" key_exists "$KEY"
  check_fails "no event source is registered" key_exists "$EVENT_KEY"
  # Wine cannot start a script from \\server\share: a copy names such a folder.
  local row name folder text
  for row in 'a network path|\\server\share\Tockwise\|on a network path' \
    'a folder cd /d cannot enter|C:\No such folder\|Could not change to the install folder'; do
    IFS='|' read -r name folder text <<<"$row"
    FOLDER_LINE="set \"FOLDER=$folder\"" awk '{ sub(/\r$/, "") }
      $0 == "set \"FOLDER=%~dp0\"" { print ENVIRON["FOLDER_LINE"]; next } { print }' \
      "$build/packaging/install.cmd" >"$dir/folder-row.cmd"
    check "$name: the copy names the folder" grep -qF "set \"FOLDER=$folder\"" "$dir/folder-row.cmd"
    got=0
    run_script folder-row.cmd /quiet || got=$?
    check "$name: exit code 3 (got $got)" test "$got" -eq 3
    check "$name: says \"$text\"" said folder-row.cmd "$text"
    check_fails "$name: no service is created" service_exists
  done
  rm -f "$dir/folder-row.cmd" "$dir/install.log"
}

# --- install.cmd in the & folder ---------------------------------------------
# The folder's permissions as icacls is asked to set them (Wine's icacls
# changes nothing): a stand-in in the folder logs its calls.
readonly -a LOCK_CALLS=(
  '"FOLDER\." /reset /T /C /Q'
  '"FOLDER\." /inheritance:r /grant:r *S-1-5-18:(OI)(CI)F *S-1-5-32-544:(OI)(CI)F *S-1-5-32-545:(OI)(CI)RX *S-1-3-4:(OI)(CI)RX'
  '"FOLDER\." /setowner *S-1-5-32-544 /T /C /Q'
)
locked_as_program_files() {
  local expected call
  expected=$(for call in "${LOCK_CALLS[@]}"; do echo "${call/FOLDER/"$win_dir"}"; done)
  # cmd leaves the blanks before a redirection on the command line.
  [[ $(tr -d '\r' <"$SANDBOX_RUN/icacls.log" | sed 's/ *$//') == "$expected" ]] || {
    echo "  icacls was called with:"
    sed 's/^/    /' "$SANDBOX_RUN/icacls.log"
    return 1
  }
}

install() {
  local start_ms took rc=0
  cp "$build/tests/win_fake_tool.exe" "$dir/icacls.exe"
  start_ms=$(now_ms)
  FAKE_TOOL_LOG=$(wine winepath -w "$SANDBOX_RUN/icacls.log" </dev/null 2>/dev/null | tr -d '\r') run_script install.cmd /quiet || rc=$?
  took=$(($(now_ms) - start_ms))
  check "install.cmd in $win_dir: exit code 0 (got $rc)" test "$rc" -eq 0
  check_fails "it sets no restart policy itself (the service sets one where none is set)" \
    said install.cmd "sc failure"
  check "it says the folder, not in Program Files, now has Program Files' permissions" \
    said install.cmd 'This folder is not in "C:\Program Files": its permissions are now those of Program Files'
  check "its entries replace all others, Administrators own all of it, an owner has no more rights" \
    locked_as_program_files
  check "Version names the installed version, for detection rules" \
    test "$(reg_value "$KEY" Version)" = "$(version_of_build)"
  check "the /quiet run is added to install.log in the folder" \
    grep -qF "is running (sc query: RUNNING)" "$dir/install.log"
  check "the event source's message file is the folder's SvcTockwise.exe" \
    test "$(reg_value "$EVENT_KEY" EventMessageFile)" = "$service_exe"
  check "  ... as REG_EXPAND_SZ" test "$(reg_type "$EVENT_KEY" EventMessageFile)" = REG_EXPAND_SZ
  check "the event source supports error, warning and information (TypesSupported 7)" \
    test "$(reg_value "$EVENT_KEY" TypesSupported)" = 0x7
  check "  ... as REG_DWORD" test "$(reg_type "$EVENT_KEY" TypesSupported)" = REG_DWORD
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
    said install.cmd "not running now (sc query: STATE 1, exit code 1067)"
  check "the service is STOPPED with 1067 (the process terminated unexpectedly)" \
    service_is "$STOPPED_CHILD_ENDED"
  cp "$SANDBOX_RUN/Tockwise.ini.good" "$dir/Tockwise.ini"
}

# --- install.cmd again keeps an edited Tockwise.ini ---------------------------
reinstall_keeps_settings() {
  # The service is stopped, a Tockwise runs all the same (started by hand in
  # service mode): install.cmd ends it before it starts the service.
  (cd "$dir" && wine_run "$child_exe" @ >/dev/null 2>&1 &)
  check "a Tockwise runs while the service is stopped" \
    wait_for '[[ $(child_count) -eq 1 ]] && ! service_is "$RUNNING"' 20
  local stray
  stray=$(children | head -n 1)
  sed -i 's/^GPSTSyncInterval=60/GPSTSyncInterval=0/' "$dir/Tockwise.ini"
  cp "$dir/Tockwise.ini" "$SANDBOX_RUN/Tockwise.ini.edited"
  local rc=0
  run_script install.cmd /quiet || rc=$?
  check "install.cmd again: exit code 0 (got $rc)" test "$rc" -eq 0
  check "it says Tockwise.ini is kept" said install.cmd "Tockwise.ini kept as it is."
  check "the edited Tockwise.ini is unchanged" cmp -s "$dir/Tockwise.ini" "$SANDBOX_RUN/Tockwise.ini.edited"
  check "sc query shows RUNNING" service_is "$RUNNING"
  check "exactly one child runs" test "$(child_count)" -eq 1
  check "the Tockwise that ran while the service was stopped has ended" test ! -e "/proc/$stray"
  # Two settings tell interval 0 from the file's old 60 minutes; a loaded
  # machine may take a while to start the service and its child.
  check "the child uses the edited settings (a setting every second)" \
    wait_for "[ \"\$(syncs_in '$log')\" -ge 2 ]" 45
}

# --- what the scripts leave alone ---------------------------------------------
# uninstall.cmd of another folder, and both scripts while the package is
# installed (its UpgradeCode key as Windows Installer files it, planted here:
# msi_test.sh installs the real package).
leaves_others_alone() {
  local other_win='C:\Other\Tockwise' other rc=0
  other=$(unix_path_of "$other_win")
  mkdir -p "$other" && cp "$dir/uninstall.cmd" "$other/"
  (cd "$other" && wine_run cmd /c uninstall.cmd /quiet) >"$SANDBOX_RUN/other.raw" 2>&1 || rc=$?
  tr -d '\r' <"$SANDBOX_RUN/other.raw" >"$SANDBOX_RUN/other.out"
  check "uninstall.cmd of another folder: exit code 9 (got $rc)" test "$rc" -eq 9
  check "it names the service's program and removes nothing" \
    grep -qF "runs \"$service_exe\"," "$SANDBOX_RUN/other.out"
  check "the service still runs" service_is "$RUNNING"
  check "InstallPath still names the install folder" \
    test "$(reg_value "$KEY" InstallPath)" = "$win_dir\\"
  check "the event source stays" key_exists "$EVENT_KEY"
  check "one child still runs" test "$(child_count)" -eq 1

  wine reg add "$PACKAGE_KEY" /v 3900ED379DFAC0D53BF9F5F2869F54C4 /t REG_SZ /d '' /f /reg:64 \
    </dev/null >/dev/null 2>&1
  local script
  for script in install.cmd uninstall.cmd; do
    rc=0
    run_script "$script" /quiet || rc=$?
    check "$script with the package installed: exit code 7 (got $rc)" test "$rc" -eq 7
    check "$script says the package is installed" said "$script" "by its Windows Installer package"
    check "the service still runs" service_is "$RUNNING"
  done
  check "the service's program is still this folder's" \
    test "$(reg_value "$SERVICE_KEY" ImagePath)" = "\"$service_exe\""
  wine reg delete "$PACKAGE_KEY" /f /reg:64 </dev/null >/dev/null 2>&1
}

# --- sc with German labels ----------------------------------------------------
# German Windows prints "STATUS" for "STATE" and ends a query of a missing
# service with 1060. A stand-in sc.exe in the folder (cmd looks there first)
# prints the system sc's output so, for install.cmd here and for uninstall.cmd
# in the steps after.
german_labels() {
  cp "$build/tests/win_german_sc.exe" "$dir/sc.exe"
  local rc=0
  run_script install.cmd /quiet || rc=$?
  check "install.cmd under a German sc: exit code 0 (got $rc)" test "$rc" -eq 0
  check "it says the service is running" said install.cmd "is running (sc query: RUNNING)"
  check "the German sc answered its queries" grep -q '^query SvcTockwise' "$dir/german-sc.log"
  wine "$dir/sc.exe" query SvcTockwise </dev/null >"$SANDBOX_RUN/german-sc.out" 2>&1
  check "  ... with German labels" grep -q '^ *STATUS *: 4  RUNNING' <(tr -d '\r' <"$SANDBOX_RUN/german-sc.out")
  check "sc query shows RUNNING, one child" running_with_one_child
}
running_with_one_child() { service_is "$RUNNING" && [[ $(child_count) -eq 1 ]]; }

# --- the service process crashes: its child ends with it; uninstall.cmd -----
# The service holds Tockwise in a kill-on-close job, so a crashed service
# leaves no Tockwise behind (a Tockwise left by an older service version is
# still ended by uninstall.cmd through Shutdown.flg).
uninstall_orphan() {
  local child
  child=$(children | head -n 1)
  kill -KILL $(pids_of "$service_exe") 2>/dev/null
  check "the service process is gone" wait_for '[ -z "$(pids_of "$service_exe")" ]' 5
  check "its child ended with it" wait_for "[ ! -e /proc/$child ]" 5
  # README's step 5 disabled Windows Time: uninstall.cmd says to turn it on again.
  wine reg add 'HKLM\SYSTEM\CurrentControlSet\Services\W32Time' /v Start /t REG_DWORD /d 4 /f \
    /reg:64 </dev/null >/dev/null 2>&1
  check "uninstall.cmd succeeds (German sc)" run_script uninstall.cmd /quiet
  check "it says that Windows Time is disabled, to be turned on again" \
    said uninstall.cmd "Windows Time is disabled on this PC: if that was done for Tockwise, turn it back on"
  wine reg delete 'HKLM\SYSTEM\CurrentControlSet\Services\W32Time' /f /reg:64 </dev/null >/dev/null 2>&1
  check "no Tockwise.exe of the folder runs" test "$(child_count)" -eq 0
  check_fails "the service is gone" service_exists
  check_fails "the Tockwise key is gone" key_exists "$KEY"
  check_fails "the empty Marlwick key is gone" key_exists "$VENDOR_KEY"
  check_fails "the event source is gone" key_exists "$EVENT_KEY"
  check "uninstall.log in the folder holds the /quiet run" \
    grep -qF "Service SvcTockwise removed." "$dir/uninstall.log"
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
  check "it says the service is not installed (German sc: 1060)" said uninstall.cmd "is not installed"
  check_fails "Windows Time on: nothing said about it" said uninstall.cmd "Windows Time"
  check "  ... as the German sc ended its query with 1060" \
    grep -q '^query SvcTockwise *=> 1060$' <(tr -d '\r' <"$dir/german-sc.log")
  check_fails "the Tockwise key is gone" key_exists "$KEY"
  check "the Marlwick key stays while another product's key is in it" key_exists "$VENDOR_KEY\\Other"
}

# Two halves, each a test of its own so that they run side by side:
# "guards" (the scripts' text, the sample, the refused folders and guards) and,
# by default, the service's life from install to uninstall.
unpack || {
  summary
  exit
}
if [[ ${2:-} == guards ]]; then
  texts
  sample_is_defaults
  guard_rows
  folder_rows
  passing_folder_rows
else
  install
  ends_at_once
  reinstall_keeps_settings
  leaves_others_alone
  german_labels
  uninstall_orphan
  uninstall_keeps_other_products
fi
kill "$sim_pid" 2>/dev/null
summary

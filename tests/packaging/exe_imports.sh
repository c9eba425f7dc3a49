#!/usr/bin/env bash
# Each program links only the platform areas it uses: its import table (objdump -p)
# shows none of the functions of the others' areas.
#   tests/packaging/exe_imports.sh BUILD_DIR
set -uo pipefail
build=$1
failed=0

imports() {  # EXE: one imported function per line
  x86_64-w64-mingw32-objdump -p "$1" |
    awk '/^\tDLL Name:/ { in_dll = 1; next } in_dll && NF >= 3 && $1 ~ /^[0-9a-f]+$/ { print $NF }'
}

# absent EXE FUNCTION...: none of the functions is imported.
absent() {
  local exe=$1 name found
  shift
  local list
  list=$(imports "$build/$exe")
  if [[ -z $list ]]; then
    echo "FAIL: $exe: no imports read"
    failed=1
    return
  fi
  for name in "$@"; do
    found=$(grep -cx "$name" <<<"$list")
    if ((found > 0)); then
      echo "FAIL: $exe imports $name"
      failed=1
    else
      echo "PASS: $exe does not import $name"
    fi
  done
}

# present EXE FUNCTION...: each is imported (the check above reads the table right).
present() {
  local exe=$1 name list
  shift
  list=$(imports "$build/$exe")
  for name in "$@"; do
    if grep -qx "$name" <<<"$list"; then
      echo "PASS: $exe imports $name"
    else
      echo "FAIL: $exe does not import $name"
      failed=1
    fi
  done
}

service_manager=(StartServiceCtrlDispatcherA RegisterServiceCtrlHandlerA SetServiceStatus)
service_queries=(OpenSCManagerA OpenServiceA QueryServiceStatus)
# SvcTockwise sets its own restart policy at its start where the service has
# none: it reads the failure actions first.
service_config=(OpenSCManagerA OpenServiceA QueryServiceConfig2A ChangeServiceConfig2A)
window=(FindWindowA)
process=(CreateProcessA CreateJobObjectA AssignProcessToJobObject ResumeThread)
serial=(GetCommState SetCommState SetCommTimeouts ClearCommError)
console_input=(ReadConsoleInputA GetNumberOfConsoleInputEvents SetConsoleMode SetConsoleTitleA)
port_list=(RegEnumValueA)
token=(OpenProcessToken GetTokenInformation LookupPrivilegeValueA)
file_upkeep=(MoveFileExA SetEndOfFile)
settings_writing=(WritePrivateProfileStringA CopyFileA)
event_log=(RegisterEventSourceA ReportEventA DeregisterEventSource)
clock_rate=(SetSystemTimeAdjustment GetSystemTimeAdjustment AdjustTokenPrivileges)
# The record of a steered rate, and the mark of the process that steers.
rate_record=(RegCreateKeyExA RegSetValueExA RegDeleteKeyA CreateMutexA OpenMutexA)
# Only TockwiseCheck asks over the network (--ntp).
sockets=(WSAStartup getaddrinfo socket connect send recv select closesocket)

# Tockwise asks whether the Windows Time service runs and enables its set-time
# privilege before it steers the clock's rate; it hands the rate back at the
# console's control events.
present Tockwise.exe "${serial[@]}" ReadConsoleInputA SetSystemTime GetPrivateProfileSectionA \
  "${file_upkeep[@]}" "${event_log[@]}" "${service_queries[@]}" "${clock_rate[@]}" \
  "${rate_record[@]}" SetConsoleCtrlHandler
absent Tockwise.exe "${service_manager[@]}" ChangeServiceConfig2A "${window[@]}" "${process[@]}" \
  "${port_list[@]}" "${settings_writing[@]}" "${sockets[@]}"

# The service hands back the clock's rate a Tockwise that died steering left,
# by the record of it; the Windows Time service is nothing to it.
present SvcTockwise.exe "${service_manager[@]}" "${service_config[@]}" "${window[@]}" "${process[@]}" \
  "${event_log[@]}" "${clock_rate[@]}" "${rate_record[@]}"
absent SvcTockwise.exe "${serial[@]}" "${console_input[@]}" QueryServiceStatus \
  "${port_list[@]}" "${settings_writing[@]}" SetSystemTime "${file_upkeep[@]}" "${sockets[@]}"

# TockwiseCheck reads the Windows Time service's configuration as Tockwise
# does, and asks an NTP server (--ntp); --status looks for Tockwise's console
# window, as the service does, and asks for the log's write time.
present TockwiseCheck.exe "${serial[@]}" "${service_queries[@]}" "${port_list[@]}" "${token[@]}" \
  "${settings_writing[@]}" GetModuleFileNameA RegGetValueA RegEnumKeyExA "${sockets[@]}" \
  "${window[@]}" GetFileAttributesExA
absent TockwiseCheck.exe "${service_manager[@]}" ChangeServiceConfig2A "${process[@]}" \
  SetSystemTime "${file_upkeep[@]}" "${event_log[@]}" "${clock_rate[@]}" "${rate_record[@]}"

# Windows 7 has no GetSystemTimePreciseAsFileTime: it is looked up, never imported.
for exe in Tockwise.exe SvcTockwise.exe TockwiseCheck.exe; do
  absent "$exe" GetSystemTimePreciseAsFileTime
done

exit $failed

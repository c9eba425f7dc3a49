#!/usr/bin/env bash
# Proves the Wine sandbox: no serial hardware in reach, COM1 fed through a pty,
# console keys through tmux. Run: tests/wine/sandbox tests/wine/selftest.sh
set -uo pipefail
# shellcheck source=tests/wine/lib.sh
source "$(dirname "$0")/lib.sh"

readonly WORK=$SANDBOX_RUN/selftest
mkdir -p "$WORK"

# Reads from a COM port with 50 ms timeouts until the expected number of bytes
# arrived (or the time limit passed) and prints them in hex.
# Usage: comread.exe PORT BYTES [LIMIT_MS]
write_comread_c() {
  cat >"$WORK/comread.c" <<'EOF'
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  const char* port = argc > 1 ? argv[1] : "COM1";
  DWORD want = argc > 2 ? (DWORD)atoi(argv[2]) : 1;
  DWORD limit_ms = argc > 3 ? (DWORD)atoi(argv[3]) : 5000;
  HANDLE h = CreateFileA(port, GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
  if (h == INVALID_HANDLE_VALUE) {
    printf("open %s failed: %lu\n", port, GetLastError());
    return 2;
  }
  COMMTIMEOUTS t = {0};
  t.ReadIntervalTimeout = 50;
  t.ReadTotalTimeoutConstant = 50;
  if (!SetCommTimeouts(h, &t)) {
    printf("SetCommTimeouts failed: %lu\n", GetLastError());
    return 3;
  }
  printf("open\n");
  fflush(stdout);
  unsigned char buf[256];
  DWORD got = 0;
  DWORD start = GetTickCount();
  while (got < want && got < sizeof buf && GetTickCount() - start < limit_ms) {
    DWORD n = 0;
    if (!ReadFile(h, buf + got, (DWORD)sizeof buf - got, &n, NULL)) {
      printf("ReadFile failed: %lu\n", GetLastError());
      return 4;
    }
    got += n;
  }
  printf("got");
  for (DWORD i = 0; i < got; i++) printf(" %02x", buf[i]);
  printf("\n");
  CloseHandle(h);
  return got == want ? 0 : 1;
}
EOF
}

# Waits (PeekConsoleInput, then ReadConsoleInput) for one key press and prints it.
write_conkey_c() {
  cat >"$WORK/conkey.c" <<'EOF'
#include <windows.h>
#include <stdio.h>

int main(void) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  printf("ready\n");
  fflush(stdout);
  DWORD start = GetTickCount();
  while (GetTickCount() - start < 10000) {
    INPUT_RECORD r;
    DWORD n = 0;
    if (!PeekConsoleInputA(in, &r, 1, &n)) {
      printf("PeekConsoleInput failed: %lu\n", GetLastError());
      return 2;
    }
    if (n == 0) {
      Sleep(20);
      continue;
    }
    if (!ReadConsoleInputA(in, &r, 1, &n)) {
      printf("ReadConsoleInput failed: %lu\n", GetLastError());
      return 3;
    }
    if (r.EventType == KEY_EVENT && r.Event.KeyEvent.bKeyDown &&
        r.Event.KeyEvent.uChar.AsciiChar != 0) {
      printf("key=%c\n", r.Event.KeyEvent.uChar.AsciiChar);
      return 0;
    }
  }
  printf("no key\n");
  return 1;
}
EOF
}

build_exe() {
  x86_64-w64-mingw32-gcc -static -O2 -Wall -Wextra -Werror -o "$WORK/$1.exe" "$WORK/$1.c"
}

# Character devices allowed in the sandbox's /dev, as major:minor.
dev_is_allowed() {
  case $1 in
    1:3 | 1:5 | 1:7 | 1:8 | 1:9 | 5:0 | 5:2 | 136:*) return 0 ;;
  esac
  return 1
}

test_dev_has_no_serial_ports() {
  local found
  found=$(find /dev \( -name 'ttyS*' -o -name 'ttyUSB*' -o -name 'ttyACM*' \) -print)
  check "/dev has no ttyS*, ttyUSB*, ttyACM* ${found:+(found: $found)}" test -z "$found"
  local node major minor stray=""
  while read -r node; do
    read -r major minor <<<"$(stat -c '%t %T' "$node")"
    dev_is_allowed "$((16#$major)):$((16#$minor))" || stray+=" $node"
  done < <(find /dev -type c)
  check "/dev holds only null, zero, full, random, urandom, tty, ptys${stray:+ (stray:$stray)}" \
    test -z "$stray"
}

test_namespace_is_private() {
  check "PID 1 is the sandbox" grep -q 'tests/wine/sandbox' /proc/1/cmdline
  check "wineserver socket dir is a private tmpfs" \
    test "$(findmnt -n -o FSTYPE "/tmp/.wine-$EUID")" = tmpfs
  check "/dev/pts is a new devpts instance with its own ptmx" \
    test "$(readlink /dev/ptmx)" = pts/ptmx
}

# has_line LINE FILE: FILE (Windows text output, CRLF) holds exactly LINE.
has_line() {
  tr -d '\r' <"$2" | grep -qxF -- "$1"
}

# Every COM link must end in the private devpts or in the run directory.
com_links_are_safe() {
  local link target ok=0
  for link in "$WINEPREFIX"/dosdevices/com*; do
    [[ -L $link ]] || continue
    target=$(readlink -m "$link")
    case $target in
      /dev/pts/[0-9]* | "$SANDBOX_RUN"/*) ;;
      *)
        echo "  unsafe: $link -> $target"
        ok=1
        ;;
    esac
  done
  return "$ok"
}

test_com1_reads_feeder_bytes() {
  local feed
  feed=$(com_pty 1) || {
    fail "com_pty 1"
    return
  }
  check "com1 link goes to the pty" test "$(readlink -f "$WINEPREFIX/dosdevices/com1")" = \
    "$(readlink -f "$SANDBOX_RUN/com1/port")"
  check "no COM link leads to a real device" com_links_are_safe

  local out=$WORK/comread.out
  wine_run "$WORK/comread.exe" COM1 11 >"$out" 2>&1 &
  local reader=$!
  if ! wait_for "grep -q '^open' '$out'" 10; then
    fail "comread opened COM1: $(cat "$out")"
    kill "$reader" 2>/dev/null
    return
  fi
  # Two bursts with a pause longer than the 50 ms read timeouts in between.
  # shellcheck disable=SC2016 # a literal $ starts every NMEA sentence
  printf '$GP,1\r\n' >"$feed"
  sleep 0.3
  printf 'XYZ\n' >"$feed"
  local rc=0
  wait "$reader" || rc=$?
  check "ReadFile on COM1 gets the fed bytes (rc=$rc): $(tail -n1 "$out" | tr -d '\r')" \
    has_line 'got 24 47 50 2c 31 0d 0a 58 59 5a 0a' "$out"
  # Nothing more is fed: the reader must come back empty-handed.
  wine_run "$WORK/comread.exe" COM1 1 500 >"$out" 2>&1 &
  reader=$!
  wait_for "grep -q '^open' '$out'" 10
  rc=0
  wait "$reader" || rc=$?
  check "an idle COM1 times out with nothing read (rc=$rc)" has_line got "$out"
}

test_console_key_via_tmux() {
  tmux_start keys wine "$WORK/conkey.exe" || {
    fail "tmux_start"
    return
  }
  if ! wait_for "tmux_screen keys | grep -q '^ready'" 15; then
    fail "conkey did not start: $(tmux_screen keys)"
    return
  fi
  tmux_keys keys q
  check "PeekConsoleInput/ReadConsoleInput get the key sent by tmux" \
    wait_for "tmux_screen keys | grep -q '^key=q'" 10
  local code=""
  # shellcheck disable=SC2016 # evaluated by wait_for, on each try
  wait_for 'code=$(tmux_exit_code keys)' 10
  check "tmux_exit_code reports the program's exit code ($code)" test "$code" = 0
}

test_wine_run_and_paths() {
  local rc=0
  wine_run cmd /c exit 7 || rc=$?
  check "wine_run returns the program's exit code ($rc)" test "$rc" = 7
  check "unix_path_of C:\\windows is inside the prefix" \
    test "$(unix_path_of 'C:\windows')" = "$(readlink -m "$WINEPREFIX/drive_c/windows")"
}

main() {
  write_comread_c
  write_conkey_c
  build_exe comread || fail "build comread.exe"
  build_exe conkey || fail "build conkey.exe"
  test_dev_has_no_serial_ports
  test_namespace_is_private
  test_com1_reads_feeder_bytes
  test_console_key_via_tmux
  test_wine_run_and_paths
  summary
}

main "$@"

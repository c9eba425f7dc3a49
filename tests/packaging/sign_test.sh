#!/usr/bin/env bash
# A signed release: a fresh build tree built with a throw-away code-signing
# certificate (made here with openssl) in TOCKWISE_SIGN_PFX and
# TOCKWISE_SIGN_PASSWORD. Every program in the zip, every program in the
# package, the package's custom action DLL and the package itself must carry
# a SHA-256 Authenticode signature that osslsigncode verifies against that
# certificate. Also: the build tree
# given (built without a certificate) holds an unsigned package, and a wrong
# password fails the signing instead of leaving a file unsigned.
#   tests/packaging/sign_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1
build=$2
passed=0
failed=0
check() {
  local msg=$1
  shift
  if "$@" >/dev/null 2>&1; then
    passed=$((passed + 1))
    echo "PASS: $msg"
  else
    failed=$((failed + 1))
    echo "FAIL: $msg"
  fi
}
check_fails() {
  local msg=$1
  shift
  if "$@" >/dev/null 2>&1; then
    failed=$((failed + 1))
    echo "FAIL: $msg"
  else
    passed=$((passed + 1))
    echo "PASS: $msg"
  fi
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
password=throw-away-$RANDOM
openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -subj "/CN=Tockwise sign test" \
  -addext extendedKeyUsage=codeSigning -keyout key.pem -out cert.pem 2>/dev/null &&
  openssl pkcs12 -export -inkey key.pem -in cert.pem -out cert.pfx -passout "pass:$password" ||
  {
    echo "FAIL: openssl makes a throw-away certificate"
    exit 1
  }

# verified FILE: a SHA-256 signature by the throw-away certificate.
verified() {
  osslsigncode verify -in "$1" -CAfile cert.pem >"$tmp/verify.log" 2>&1 &&
    grep -q 'Message digest algorithm *: SHA256' "$tmp/verify.log" &&
    grep -q 'CN=Tockwise sign test' "$tmp/verify.log"
}

# The release: configure, build the package and the zip with the certificate.
export TOCKWISE_SIGN_PFX=$tmp/cert.pfx TOCKWISE_SIGN_PASSWORD=$password
unset TOCKWISE_SIGN_TIMESTAMP_URL
if ! { cmake -S "$src" -B release -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64.cmake" &&
  cmake --build release --target msi -j2 && (cd release && cpack); } >build.log 2>&1; then
  tail -n 30 build.log
  echo "FAIL: the release builds with a certificate"
  exit 1
fi

mkdir zip msi
unzip -q release/Tockwise-*-win64.zip -d zip
msiextract -C msi release/Tockwise-*-win64.msi >/dev/null
mapfile -t zip_programs < <(find zip -name '*.exe' | sort)
mapfile -t msi_programs < <(find msi -name '*.exe' | sort)
check "the zip holds the three programs" test "${#zip_programs[@]}" -eq 3
check "the package holds the three programs" test "${#msi_programs[@]}" -eq 3
# The custom action's DLL, a stream of the Binary table.
msiinfo extract release/Tockwise-*-win64.msi Binary.TockwiseChecks >TockwiseChecks.dll
check "the package's TockwiseChecks.dll is a program" test "$(head -c 2 TockwiseChecks.dll)" = MZ
for program in "${zip_programs[@]}" "${msi_programs[@]}" TockwiseChecks.dll release/Tockwise-*-win64.msi; do
  check "${program#"$tmp"/} is signed (SHA-256) and verifies" verified "$program"
done

# Without a certificate nothing is signed: the build tree of the other tests.
check_fails "the package built without a certificate is unsigned" \
  osslsigncode verify -in "$(ls "$build"/Tockwise-*-win64.msi)" -CAfile cert.pem
check_fails "its programs are unsigned" \
  osslsigncode verify -in "$build/msi-files/SvcTockwise.exe" -CAfile cert.pem

# Without a certificate the signing says so.
check "without a certificate packaging/sign says the file is left unsigned" \
  bash -c 'env -u TOCKWISE_SIGN_PFX "$1" "$2" 2>&1 >/dev/null | grep -qF "TOCKWISE_SIGN_PFX is not set: Tockwise.exe left unsigned"' \
  - "$src/packaging/sign" "$build/msi-files/Tockwise.exe"

# A package left over from a build without the certificate (a build that
# has nothing to remake signs nothing) fails the signed release.
cp release/Tockwise-*-win64.msi signed.msi
cp "$(ls "$build"/Tockwise-*-win64.msi)" "$(ls release/Tockwise-*-win64.msi)"
stale_rc=0
(cd release && cpack) >stale.log 2>&1 || stale_rc=$?
check "a signed release with an unsigned package beside the zip fails (cpack: $stale_rc)" \
  test "$stale_rc" -ne 0
check "  ... naming the unsigned custom action DLL" grep -q 'TockwiseChecks.dll.* unsigned' stale.log
cp signed.msi "$(ls release/Tockwise-*-win64.msi)"
check "with the signed package it passes" bash -c 'cd release && cpack'

# A wrong password stops the build; the file stays as it was.
cp "$build/msi-files/Tockwise.exe" wrong.exe
check_fails "a wrong password fails the signing" \
  env TOCKWISE_SIGN_PASSWORD=wrong "$src/packaging/sign" wrong.exe
check "  ... and leaves the file untouched" cmp -s wrong.exe "$build/msi-files/Tockwise.exe"

echo "$passed passed, $failed failed"
((failed == 0 && passed > 0))

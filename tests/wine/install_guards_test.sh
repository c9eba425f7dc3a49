#!/usr/bin/env bash
# The first half of install_test.sh: the scripts' text, the sample's defaults,
# and the folders and guards install.cmd refuses (see install_test.sh).
exec "$(dirname "$0")/install_test.sh" "$1" guards

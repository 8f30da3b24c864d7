#!/usr/bin/env bash
# test_end_check.sh SOURCE_DIR: the test command's end says where a run that failed or was
# interrupted stopped, and claims no clean list of second runs then; the exit status stays the
# failure's, or the interrupt's. The command runs in a stand-in tree: install-deps and the
# programs' build settings are stand-ins, and cmake a stand-in that does what the case asks.
set -euo pipefail
source_dir=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

. "$(dirname "$0")/stand_in_tree.sh"
stand_in_tree "$source_dir" "$tmp"

failures=0
# expect WHAT DEPS CMAKE STATUS LINE: the command run with the stand-ins doing DEPS and CMAKE
# ends with STATUS, its last line LINE, and no "No case needed a second run.".
expect() {
    local what=$1 status=0 output
    # In a session of its own, so that a stand-in's interrupt (as Ctrl-C's, to the whole
    # foreground group) reaches only the command.
    output=$(KDOR_STUB_DEPS=$2 KDOR_STUB_CMAKE=$3 PATH="$tmp/stubs:$PATH" \
        setsid "$tmp/tree/scripts/test" 2>&1) || status=$?
    local last
    last=$(printf '%s\n' "$output" | tail -n 1)
    if [ "$status" != "$4" ] || [ "$last" != "$5" ] ||
        printf '%s\n' "$output" | grep -q "No case needed a second run"; then
        echo "$what: exit status $status (expected $4), output:"
        printf '%s\n' "$output" | sed 's/^/    /'
        echo "    expected last line: $5"
        failures=$((failures + 1))
    fi
}

expect "install-deps fails" "exit 1" "exit 0" 1 \
    "The run FAILED during install-deps (exit status 1); later stages did not run."
expect "the full build's configuration fails" "exit 0" "exit 2" 1 \
    "The run FAILED during the build in build-full (exit status 1); later stages did not run."
expect "interrupted during install-deps" "kill -INT 0; sleep 5" "exit 0" 130 \
    "The run was INTERRUPTED during install-deps; later stages did not run."
expect "stopped during the full build's configuration" "exit 0" 'kill -TERM $PPID; sleep 1' 143 \
    "The run was INTERRUPTED during the build in build-full; later stages did not run."
[ "$failures" -eq 0 ]

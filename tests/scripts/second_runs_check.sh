#!/bin/sh
# second_runs_check.sh PARSER LOG EXPECTED: the parser's list for the saved log is the expected one.
set -eu
actual=$("$1" "$2")
expected=$(cat "$3")
if [ "$actual" != "$expected" ]; then
    echo "The cases listed:"
    printf '%s\n' "$actual"
    echo "The cases expected:"
    printf '%s\n' "$expected"
    exit 1
fi

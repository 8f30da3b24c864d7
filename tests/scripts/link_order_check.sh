#!/usr/bin/env bash
# link_order_check.sh SOURCE_DIR: the test command's full stage links so that a link which
# depends on the order of static libraries fails, naming the program: a library that takes a
# symbol from one before it on the link line (GNU ld would not find it there). The stage's cmake
# arguments are taken from the command, run in a stand-in tree, and a small project is built
# with them: a program whose library does not name the library it uses, and one whose does.
set -euo pipefail
source_dir=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake=$(command -v cmake)

. "$(dirname "$0")/stand_in_tree.sh"
stand_in_tree "$source_dir" "$tmp"
KDOR_STUB_DEPS="exit 0" KDOR_STUB_CMAKE='printf "%s\n" "$@" >"$KDOR_ARGS"; exit 3' \
    KDOR_ARGS="$tmp/full-stage-args" PATH="$tmp/stubs:$PATH" \
    "$tmp/tree/scripts/test" >/dev/null 2>&1 || true
if ! grep -qx -- "-B" "$tmp/full-stage-args" || ! grep -qx -- "build-full" "$tmp/full-stage-args"; then
    echo "the test command's first configuration is not the full stage's:"
    sed 's/^/    /' "$tmp/full-stage-args"
    exit 1
fi
mapfile -t definitions < <(grep '^-D' "$tmp/full-stage-args")

mkdir -p "$tmp/project"
cd "$tmp/project"
echo 'int used() { return 1; }' >used.cpp
echo 'int used(); int uses() { return used(); }' >uses.cpp
echo 'int uses(); int main() { return uses() - 1; }' >main.cpp
cat >CMakeLists.txt <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(link_order LANGUAGES CXX)
add_library(used STATIC used.cpp)
# Uses `used` without naming it: the program's order puts `used` first.
add_library(uses_unnamed STATIC uses.cpp)
add_executable(out_of_order main.cpp)
target_link_libraries(out_of_order PRIVATE used uses_unnamed)
add_library(uses_named STATIC uses.cpp)
target_link_libraries(uses_named PUBLIC used)
add_executable(in_order main.cpp)
target_link_libraries(in_order PRIVATE used uses_named)
CMAKE
"$cmake" -S . -B build -G Ninja "${definitions[@]}" >configure.log 2>&1 || {
    cat configure.log
    exit 1
}

failures=0
if ! "$cmake" --build build --target in_order >in_order.log 2>&1; then
    echo "a program whose libraries name what they use failed to link:"
    sed 's/^/    /' in_order.log
    failures=$((failures + 1))
fi
if "$cmake" --build build --target out_of_order >out_of_order.log 2>&1; then
    echo "a program whose link depends on the order of its libraries linked"
    failures=$((failures + 1))
elif ! grep -q "FAILED: out_of_order" out_of_order.log ||
    ! grep -q "backward reference detected: .*uses" out_of_order.log; then
    echo "the failed link does not name the program and the library:"
    sed 's/^/    /' out_of_order.log
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]

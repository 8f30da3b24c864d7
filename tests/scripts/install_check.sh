#!/usr/bin/env bash
# install_check.sh BUILD_DIR: installs the build into a fresh folder and checks that it holds the
# programs with their data files in bin/ and the libraries and configuration host in shared/,
# each library found where it is loaded from.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null

expected="bin/pumpcodes.txt
bin/qwl3
bin/rmon2.dat
bin/tvx3
shared/dalcore.so
shared/fdict32.so
shared/kelvor-config
shared/kelvorconfigmanager.so
shared/kelvorutilities.so"
actual=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
if [ "$actual" != "$expected" ]; then
    echo "installed files differ from the expected layout:"
    diff <(echo "$expected") <(echo "$actual") || true
    exit 1
fi
for f in bin/qwl3 bin/tvx3 shared/kelvor-config; do
    [ -x "$prefix/$f" ] || { echo "$f is not executable"; exit 1; }
done
for f in bin/qwl3 bin/tvx3 shared/kelvor-config shared/*.so; do
    if (cd "$prefix" && ldd $f) | grep -q "not found"; then
        echo "$f: a library is not found:"
        (cd "$prefix" && ldd $f) | grep "not found"
        exit 1
    fi
done
echo "installed layout as expected"

#!/usr/bin/env bash
# install_check.sh BUILD_DIR: installs the build into a fresh folder and checks that it holds the
# programs with their data files in bin/ and the libraries and configuration host in shared/,
# each library found where it is loaded from; and that the installation of a build that lacks a
# program (the run script of the other one only was run) copies nothing and says what to build.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

# The build's own installation script, with TVX3 not built: nothing may be copied.
mkdir "$prefix/half" "$prefix/half-dir"
sed -E "s|\"/[^\"$]*/bin/tvx3\"|\"$prefix/unbuilt/tvx3\"|g" "$build/cmake_install.cmake" \
    > "$prefix/half/install.cmake"
grep -qF "$prefix/unbuilt/tvx3" "$prefix/half/install.cmake" ||
    { echo "the installation script does not name bin/tvx3"; exit 1; }
if out=$(cmake -DCMAKE_INSTALL_PREFIX="$prefix/half-dir" -DCMAKE_INSTALL_LOCAL_ONLY=ON \
    -P "$prefix/half/install.cmake" 2>&1); then
    echo "an installation without TVX3 built did not stop"
    exit 1
fi
if [ -n "$(ls -A "$prefix/half-dir")" ]; then
    echo "an installation without TVX3 built left files:"
    (cd "$prefix/half-dir" && find . -type f)
    exit 1
fi
for said in "$prefix/unbuilt/tvx3" "--target qwl3 tvx3"; do
    if ! grep -qF -- "$said" <<<"$out"; then
        echo "an installation without TVX3 built does not say \"$said\":"
        echo "$out"
        exit 1
    fi
done
rm -rf "$prefix/half" "$prefix/half-dir"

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

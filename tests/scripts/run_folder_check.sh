#!/usr/bin/env bash
# run_folder_check.sh SOURCE_DIR: the run scripts start each program in its profile's working
# folder (PROFILE/work), with the profile's settings store and state folder and the arguments
# given, whatever folder they are started from and with a build folder given relative to it.
# The build is a stand-in: its programs note where and how they were started, and cmake is a
# stand-in that builds nothing; the build folder's marks say its packages and configuration are
# up to date.
set -euo pipefail
source_dir=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
tmp=$(cd "$tmp" && pwd -P)

mkdir -p "$tmp/stubs" "$tmp/caller/build/bin" "$tmp/caller/build/sim/rp1210"
build=$tmp/caller/build
printf '#!/bin/sh\nexit 0\n' >"$tmp/stubs/cmake"
chmod +x "$tmp/stubs/cmake"
touch "$build/build.ninja" "$build/.run-deps-checked" "$build/sim/simrp1210.so" \
    "$build/sim/rp1210/RP121032.INI" "$build/sim/rp1210/SIMRP.INI"
(
    . "$source_dir/scripts/programs-build"
    printf '%s\n' "${program_cmake_args[*]}" >"$build/.run-cmake-args"
)

status=0
for program in qwl3 tvx3; do
    noted=$tmp/$program.noted
    cat >"$build/bin/$program" <<STUB
#!/bin/sh
{ pwd -P; echo "\$XDG_CONFIG_HOME"; echo "\$XDG_STATE_HOME"; echo "\$*"; } >"$noted"
echo written >KDSN4242.PRM
STUB
    chmod +x "$build/bin/$program"
    (cd "$tmp/caller" && PATH="$tmp/stubs:$PATH" BUILD_DIR=build TRUCK= \
        "$source_dir/scripts/run-$program" one "two words" >/dev/null)
    profile=$build/$program-profile
    expected="$profile/work
$profile/config
$profile/state
one two words"
    if [ "$(cat "$noted")" != "$expected" ]; then
        echo "run-$program started $program otherwise than in its profile's working folder:"
        diff <(echo "$expected") "$noted" || true
        status=1
    fi
    if [ -e "$tmp/caller/KDSN4242.PRM" ] || [ ! -e "$profile/work/KDSN4242.PRM" ]; then
        echo "run-$program: a file written to the working folder did not land in $profile/work"
        status=1
    fi
    rm -f "$tmp/caller/KDSN4242.PRM"
    link=$(readlink "$profile/config/rp1210/SIMRP.so")
    if [ "$link" != "$build/sim/simrp1210.so" ]; then
        echo "run-$program: the profile's adapter library links to $link, not the build's"
        status=1
    fi
done
exit $status

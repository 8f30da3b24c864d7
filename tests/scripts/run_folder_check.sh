#!/usr/bin/env bash
# run_folder_check.sh SOURCE_DIR: the run scripts start each program in its profile's working
# folder (PROFILE/work), with the profile's settings store and state folder, the truck TRUCK
# names and the arguments given, whatever folder they are started from and with a build folder
# given relative to it; an unknown truck starts nothing and lists the profiles. A build folder
# configured otherwise since (another compiler, the programs' options gone) is configured
# afresh, once.
# The build is a stand-in: its programs note where and how they were started, and cmake is a
# stand-in that builds nothing and notes each configuration, leaving a cache of the default
# compiler and the options given; the build folder's marks say its packages and configuration
# are up to date.
set -euo pipefail
source_dir=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
tmp=$(cd "$tmp" && pwd -P)

mkdir -p "$tmp/stubs" "$tmp/caller/build/bin" "$tmp/caller/build/sim/rp1210"
build=$tmp/caller/build
cat >"$tmp/stubs/cmake" <<STUB
#!/bin/bash
case " \$* " in
*" -B "*)
    echo "\$*" >>"$tmp/configured"
    previous=
    for word in "\$@"; do
        [ "\$previous" = -B ] && dir=\$word
        previous=\$word
    done
    echo "CMAKE_CXX_COMPILER:FILEPATH=/usr/bin/c++" >"\$dir/CMakeCache.txt"
    for word in "\$@"; do
        case \$word in
        -D*=*) name=\${word#-D} && echo "\${name%%=*}:BOOL=\${word#*=}" >>"\$dir/CMakeCache.txt" ;;
        esac
    done
    ;;
esac
STUB
chmod +x "$tmp/stubs/cmake"
touch "$build/build.ninja" "$build/.run-deps-checked" "$build/sim/simrp1210.so" \
    "$build/sim/rp1210/RP121032.INI" "$build/sim/rp1210/SIMRP.INI"
. "$source_dir/scripts/programs-build"
printf '%s\n' "${program_cmake_args[*]}" >"$build/.run-cmake-args"

# The truck each program is started on: a profile's name, and none (a KDOR_SIM_PROFILE of the
# caller's is not passed on).
declare -A truck=([qwl3]=report_step41 [tvx3]="")
declare -A sim_profile=([qwl3]=$source_dir/simtruck/profiles/report_step41.json [tvx3]=unset)

status=0
for program in qwl3 tvx3; do
    noted=$tmp/$program.noted
    cat >"$build/bin/$program" <<STUB
#!/bin/sh
{ pwd -P; echo "\$XDG_CONFIG_HOME"; echo "\$XDG_STATE_HOME"; echo "\${KDOR_SIM_PROFILE-unset}"; echo "\$*"; } >"$noted"
echo written >KDSN4242.PRM
STUB
    chmod +x "$build/bin/$program"
    (cd "$tmp/caller" && PATH="$tmp/stubs:$PATH" BUILD_DIR=build TRUCK=${truck[$program]} \
        KDOR_SIM_PROFILE=/elsewhere.json "$source_dir/scripts/run-$program" one "two words" \
        >/dev/null)
    profile=$build/$program-profile
    expected="$profile/work
$profile/config
$profile/state
${sim_profile[$program]}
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

    rm -f "$noted"
    if out=$(cd "$tmp/caller" && PATH="$tmp/stubs:$PATH" BUILD_DIR=build TRUCK=no_such_truck \
        "$source_dir/scripts/run-$program" 2>&1); then
        echo "run-$program with an unknown truck did not fail"
        status=1
    fi
    if [ -e "$noted" ] || ! grep -qx "report_step41" <<<"$out"; then
        echo "run-$program with an unknown truck started the program or listed no profiles:"
        echo "$out"
        status=1
    fi
done
if [ -e "$tmp/configured" ]; then
    echo "a run script configured a build folder whose configuration was up to date:"
    cat "$tmp/configured"
    status=1
fi

# The folder as a command with another compiler leaves it: configured afresh with the programs'
# options, then left alone.
printf '%s\n' CMAKE_CXX_COMPILER:FILEPATH=/usr/bin/clang++ KDOR_UNITY:BOOL=OFF KDOR_PCH:BOOL=OFF \
    >"$build/CMakeCache.txt"
for _ in first second; do
    (cd "$tmp/caller" && PATH="$tmp/stubs:$PATH" BUILD_DIR=build TRUCK="" \
        "$source_dir/scripts/run-qwl3" >/dev/null)
done
expected="--fresh -S $source_dir -B build -G Ninja ${program_cmake_args[*]}"
if [ "$(cat "$tmp/configured" 2>/dev/null)" != "$expected" ]; then
    echo "a folder configured with another compiler was not configured afresh once, as:"
    echo "$expected"
    echo "but:"
    cat "$tmp/configured" 2>/dev/null || true
    status=1
fi
exit $status

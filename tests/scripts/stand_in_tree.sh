# Sourced by the checks that run the test command in a stand-in tree.
# stand_in_tree SOURCE_DIR DIR: DIR/tree/scripts/test is the test command, whose install-deps and
# programs' build settings are stand-ins; DIR/stubs/cmake, first on PATH for the command, runs
# what $KDOR_STUB_CMAKE says, and the stand-in install-deps what $KDOR_STUB_DEPS says.
stand_in_tree() {
    local source_dir=$1 dir=$2
    mkdir -p "$dir/tree/scripts" "$dir/stubs"
    cp "$source_dir/scripts/test" "$dir/tree/scripts/test"
    printf '#!/bin/sh\n%s\n' 'eval "$KDOR_STUB_DEPS"' >"$dir/tree/scripts/install-deps"
    printf 'program_targets=(qwl3)\nprogram_cmake_args=()\n' >"$dir/tree/scripts/programs-build"
    printf '#!/bin/sh\n%s\n' 'eval "$KDOR_STUB_CMAKE"' >"$dir/stubs/cmake"
    chmod +x "$dir/tree/scripts/install-deps" "$dir/stubs/cmake"
}

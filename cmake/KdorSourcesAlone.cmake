# cmake -DBUILD_DIR=DIR -P KdorSourcesAlone.cmake writes DIR/sources-alone/build.ninja, which
# compiles every source that the build in DIR compiled on its own, for its syntax only: each
# with its target's command from DIR/compile_commands.json, without the precompiled header and
# outside any batch (a batch's file, Unity/unity_N_cxx.cxx, is read for the sources it
# includes). So a source that leans on a header included by the precompiled one or by an
# earlier source of its batch fails here. The sources are those of the commands whose object
# file is there (every one after a build of everything, a target's own after a build of it),
# but for the ones the build compiled on its own already: without a precompiled header, the
# first of a batch or one outside any. Each check leaves a mark and the headers it read (the
# compiler's dependency file), so a later run checks again only what changed.
# scripts/sources-alone runs it.
cmake_minimum_required(VERSION 3.25)

if(NOT BUILD_DIR OR NOT EXISTS ${BUILD_DIR}/compile_commands.json)
    message(FATAL_ERROR "BUILD_DIR must name a build folder with a compile_commands.json")
endif()
cmake_path(ABSOLUTE_PATH BUILD_DIR NORMALIZE)
set(out_dir ${BUILD_DIR}/sources-alone)

# Text for a ninja file: its own escapes for $, and for blanks and colons in paths.
function(kdor_alone_ninja_text text out)
    string(REPLACE "$" "$$" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()
function(kdor_alone_ninja_path path out)
    kdor_alone_ninja_text("${path}" path)
    string(REPLACE " " "$ " path "${path}")
    string(REPLACE ":" "$:" path "${path}")
    set(${out} "${path}" PARENT_SCOPE)
endfunction()

# A path as the shell reads it.
function(kdor_alone_shell_word text out)
    string(REPLACE "'" "'\\''" text "${text}")
    set(${out} "'${text}'" PARENT_SCOPE)
endfunction()

file(READ ${BUILD_DIR}/compile_commands.json commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(edges "")
set(checked 0)
set(built 0)
foreach(i RANGE ${last})
    string(JSON entry GET "${commands}" ${i})
    string(JSON directory GET "${entry}" directory)
    string(JSON command GET "${entry}" command)
    string(JSON file GET "${entry}" file)
    # The object file, as -o names it.
    if(NOT command MATCHES " -o (\"[^\"]*\"|[^ ]+)")
        message(FATAL_ERROR "No object file in the command for ${file}: ${command}")
    endif()
    string(REPLACE "\"" "" output "${CMAKE_MATCH_1}")
    # What the build did not compile, and the precompiled headers themselves.
    cmake_path(ABSOLUTE_PATH output BASE_DIRECTORY "${directory}" OUTPUT_VARIABLE object)
    if(NOT EXISTS "${object}")
        continue()
    endif()
    math(EXPR built "${built} + 1")
    if(command MATCHES "(^| )-Xclang -emit-pch( |$)| -x c\\+\\+-header " OR
       file MATCHES "/cmake_pch\\.hxx\\.cxx$")
        continue()
    endif()
    # Without the precompiled header (clang: -include-pch, both: an -include of cmake_pch.hxx)
    # and without an object file; the file to compile is the last word.
    set(with_pch "${command}")
    string(REGEX REPLACE " -Xclang -include-pch -Xclang (\"[^\"]*\"|[^ ]+)" "" command "${command}")
    string(REGEX REPLACE " (-Xclang )?-include (-Xclang )?(\"[^\"]*cmake_pch\\.hxx\"|[^ ]*cmake_pch\\.hxx)"
           "" command "${command}")
    string(REGEX REPLACE " -Winvalid-pch" "" command "${command}")
    set(pch ON)
    if(with_pch STREQUAL command)
        set(pch OFF)
    endif()
    string(REGEX REPLACE " -o (\"[^\"]*\"|[^ ]+)" "" command "${command}")
    string(REGEX REPLACE " -c (\"[^\"]*\"|[^ ]+)$" "" command "${command}")
    if(command MATCHES "cmake_pch|-include-pch|\\.(pch|gch)( |$)")
        message(FATAL_ERROR "A precompiled header is left in the command for ${file}: ${command}")
    endif()

    set(sources "")
    if(file MATCHES "/Unity/unity_[0-9]+_(c|cxx)\\.(c|cxx)$")
        file(STRINGS "${file}" includes REGEX "^#include \"")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^#include \"(.*)\"$" "\\1" source "${line}")
            list(APPEND sources "${source}")
        endforeach()
    else()
        set(sources "${file}")
    endif()
    # Without a precompiled header, the build compiled the first source of a batch, or one
    # outside any, on its own already.
    if(NOT pch)
        list(POP_FRONT sources)
    endif()

    # The marks of one entry lie in sources-alone where its object file lies in the build.
    cmake_path(GET output PARENT_PATH mark_dir)
    cmake_path(ABSOLUTE_PATH mark_dir BASE_DIRECTORY ${out_dir} NORMALIZE)
    kdor_alone_shell_word("${directory}" directory_word)
    foreach(source IN LISTS sources)
        if(NOT EXISTS "${source}")
            message(FATAL_ERROR "${source} is not there: build ${BUILD_DIR} first")
        endif()
        cmake_path(GET source FILENAME mark_name)
        string(MD5 source_hash "${source}")
        string(SUBSTRING "${source_hash}" 0 8 source_hash)
        string(REGEX REPLACE "[^A-Za-z0-9._-]" "_" mark_name "${mark_name}.${source_hash}")
        kdor_alone_ninja_path("${mark_dir}/${mark_name}.alone" mark)
        kdor_alone_ninja_path("${source}" input)
        kdor_alone_shell_word("${source}" source_word)
        kdor_alone_ninja_text("cd ${directory_word} && ${command} -c ${source_word}" cmd)
        string(APPEND edges "build ${mark}: alone ${input}\n  cmd = ${cmd}\n")
        math(EXPR checked "${checked} + 1")
    endforeach()
endforeach()

if(built EQUAL 0)
    message(FATAL_ERROR "${BUILD_DIR} has compiled nothing yet: build it first")
endif()
file(MAKE_DIRECTORY ${out_dir})
file(CONFIGURE OUTPUT ${out_dir}/build.ninja CONTENT [=[
# Written by cmake/KdorSourcesAlone.cmake: @checked@ sources of @BUILD_DIR@, each on its own.
ninja_required_version = 1.10
rule alone
  command = $cmd -fsyntax-only -MD -MT $out -MF $out.d && touch $out
  depfile = $out.d
  deps = gcc
  description = $in on its own
@edges@]=] @ONLY)
message(STATUS "${checked} sources of ${BUILD_DIR}, each on its own")

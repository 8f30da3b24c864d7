# Precompiled headers shared between targets, and automatic moc only where Qt is linked.
#
# kdor_precompile_headers(), called once after every target is defined, sorts the targets that
# see Qt Widgets by the other heavy header they see (GoogleTest) and by the flags that a precompiled header
# must share with its users (position independent code for a library or a program, symbol
# visibility), and lets every target of a kind reuse one precompiled header built by a small
# object library of its own. Targets that set precompiled headers themselves, or a visibility
# preset, keep to their own headers, and so does a target whose property KDOR_PCH is OFF.
# -DKDOR_PCH=OFF builds without any. Targets without Qt Widgets get none: with GCC, loading a
# header of the standard library or GoogleTest precompiled costs about what it saves.

option(KDOR_PCH "Compile the common headers once and share them between targets" OFF)

# The headers each kind precompiles: the ones most sources of that kind include.
set(kdor_pch_std_headers
    <algorithm> <array> <chrono> <cstdint> <cstring> <filesystem> <fstream> <functional> <map>
    <memory> <optional> <span> <string> <string_view> <thread> <vector>)
set(kdor_pch_gtest_headers <gtest/gtest.h>)
set(kdor_pch_qt_headers
    <QApplication> <QCheckBox> <QComboBox> <QDialog> <QEvent> <QFont> <QFrame> <QGroupBox>
    <QHBoxLayout> <QKeyEvent> <QLabel> <QLineEdit> <QPlainTextEdit> <QPointer> <QPushButton>
    <QRadioButton> <QString> <QTimer> <QVBoxLayout> <QWidget>)

# Every target defined in DIR and below, in definition order.
function(kdor_pch_collect_targets dir out)
    get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(child IN LISTS children)
        kdor_pch_collect_targets(${child} below)
        list(APPEND found ${below})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# The names of everything TARGET links, directly or through the targets it links.
function(kdor_pch_link_closure target out)
    set(closure)
    set(pending ${target})
    while(NOT pending STREQUAL "")
        list(POP_FRONT pending item)
        if(NOT TARGET ${item} OR item IN_LIST closure)
            continue()
        endif()
        list(APPEND closure ${item})
        get_target_property(aliased ${item} ALIASED_TARGET)
        if(aliased)
            list(APPEND pending ${aliased})
        endif()
        get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
        if(item STREQUAL target)
            get_target_property(links ${item} LINK_LIBRARIES)
        endif()
        if(NOT links)
            continue()
        endif()
        foreach(link IN LISTS links)
            # $<LINK_ONLY:x> as static libraries record their private links.
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
            if(NOT link MATCHES "^\\$<")
                list(APPEND pending ${link})
            endif()
        endforeach()
    endwhile()
    set(${out} ${closure} PARENT_SCOPE)
endfunction()

# The object library that builds the precompiled header of one kind, made on first use.
# PIE marks the kind used by programs that are not position independent.
function(kdor_pch_owner name pie headers links)
    if(TARGET ${name})
        return()
    endif()
    set(stub ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
    file(CONFIGURE OUTPUT ${stub} CONTENT "// The translation unit that builds ${name}'s header.\n")
    add_library(${name} OBJECT ${stub})
    target_link_libraries(${name} PRIVATE ${links})
    target_precompile_headers(${name} PRIVATE ${headers})
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    if(pie)
        set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
        target_compile_options(${name} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
    endif()
endfunction()

function(kdor_precompile_headers)
    if(NOT KDOR_PCH)
        return()
    endif()
    kdor_pch_collect_targets(${CMAKE_SOURCE_DIR} targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        get_target_property(own ${target} PRECOMPILE_HEADERS)
        get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
        get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
        get_property(opted TARGET ${target} PROPERTY KDOR_PCH SET)
        get_property(wanted TARGET ${target} PROPERTY KDOR_PCH)
        if(own OR reused OR visibility OR (opted AND NOT wanted))
            continue()
        endif()
        kdor_pch_link_closure(${target} closure)
        set(qt OFF)
        set(gtest OFF)
        if("Qt6::Widgets" IN_LIST closure)
            set(qt ON)
        endif()
        if("GTest::gtest" IN_LIST closure)
            set(gtest ON)
        endif()
        # Qt asks for position independent code everywhere; other programs are built as PIE.
        set(pie OFF)
        if(type STREQUAL "EXECUTABLE" AND NOT qt)
            set(pie ON)
        endif()

        get_target_property(test_program ${target} KDOR_TEST_PROGRAM)
        if(qt AND gtest AND test_program)
            set(owner kdor_pch_qt_test)
            set(headers ${kdor_pch_std_headers} ${kdor_pch_gtest_headers} ${kdor_pch_qt_headers})
            set(links Qt6::Widgets GTest::gtest)
        elseif(qt)
            set(owner kdor_pch_qt)
            set(headers ${kdor_pch_std_headers} ${kdor_pch_qt_headers})
            set(links Qt6::Widgets)
        else()
            continue()
        endif()
        kdor_pch_owner(${owner} ${pie} "${headers}" "${links}")
        if(owner STREQUAL "kdor_pch_qt_test")
            # Built with the test programs' own options, or GCC would not use it for them.
            target_compile_options(${owner} PRIVATE ${KDOR_TEST_PROGRAM_OPTIONS})
        endif()
        target_precompile_headers(${target} REUSE_FROM ${owner})
    endforeach()
endfunction()

# Turns automatic moc off for the targets that link no Qt: it would scan their sources and run
# the compiler for its predefined macros for nothing.
function(kdor_automoc_where_needed)
    if(NOT CMAKE_AUTOMOC)
        return()
    endif()
    kdor_pch_collect_targets(${CMAKE_SOURCE_DIR} targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        kdor_pch_link_closure(${target} closure)
        if(NOT "Qt6::Core" IN_LIST closure)
            set_target_properties(${target} PROPERTIES AUTOMOC OFF)
        endif()
    endforeach()
endfunction()

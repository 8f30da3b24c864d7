# An installation: the programs and QWL3's data files in bin/, the libraries they load and the
# configuration host in shared/ beside it (`cmake --install build --prefix DIR`).
if(NOT KDOR_GUI)
    return()
endif()

# Nothing is copied unless every file of the installation is built, so that a half
# installation is never left: the first rule checks them all. The build command stands indented on
# a line of its own, which CMake's message never wraps.
set(kdor_installed_files)
foreach(target qwl3 tvx3 dalcore fdict32 kelvorconfigmanager kelvorutilities kelvor-config)
    string(APPEND kdor_installed_files " \"$<TARGET_FILE:${target}>\"")
endforeach()
install(CODE "
    set(missing)
    foreach(file IN ITEMS${kdor_installed_files})
        if(NOT EXISTS \"\${file}\")
            list(APPEND missing \"\${file}\")
        endif()
    endforeach()
    if(missing)
        list(JOIN missing \"\n  \" listed)
        message(FATAL_ERROR \"Nothing installed: the installation needs both programs and \"
            \"their libraries built, and these are not:\n  \${listed}\n\"
            \"Build them first:\n\"
            \"  cmake --build ${CMAKE_BINARY_DIR} --target qwl3 tvx3 dalcore fdict32 kelvor-config\")
    endif()
")
install(TARGETS qwl3 tvx3 RUNTIME DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/programmer/fleetid/rmon2.dat
              ${PROJECT_SOURCE_DIR}/programmer/engine/pumpcodes.txt
        DESTINATION bin)
# The configuration manager and its host find the utilities library beside them.
set_target_properties(kelvorconfigmanager PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS dalcore fdict32 kelvorconfigmanager kelvorutilities LIBRARY DESTINATION shared)
install(TARGETS kelvor-config RUNTIME DESTINATION shared)

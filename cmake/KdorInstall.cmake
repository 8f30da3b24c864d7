# An installation: the programs and QWL3's data files in bin/, the libraries they load and the
# configuration host in shared/ beside it (`cmake --install build --prefix DIR`).
if(NOT KDOR_GUI)
    return()
endif()

install(TARGETS qwl3 tvx3 RUNTIME DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/programmer/fleetid/rmon2.dat
              ${PROJECT_SOURCE_DIR}/programmer/engine/pumpcodes.txt
        DESTINATION bin)
# The configuration manager and its host find the utilities library beside them.
set_target_properties(kelvorconfigmanager PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS dalcore fdict32 kelvorconfigmanager kelvorutilities LIBRARY DESTINATION shared)
install(TARGETS kelvor-config RUNTIME DESTINATION shared)

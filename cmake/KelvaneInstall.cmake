# `cmake --install <build> --prefix <door directory>` lays out a complete
# door directory: the three programs, the archiver wrappers in archivers/,
# the language file KELVANE.TXT, the callers' help screen KELVANE.NFO and
# kelvcfg's help file KELVCFG.HLP, and nothing else. KELVANE.CFG is the
# sysop's, written by kelvcfg, and never touched.
#
# KELVANE.TXT and KELVANE.NFO are the sysop's to edit: an install over a
# directory that holds other ones keeps them and puts the new defaults
# beside them as KELVANE.TXT.dist and KELVANE.NFO.dist.
install(TARGETS kelvane kelvcfg wideview RUNTIME DESTINATION .)
install(TARGETS ${KELVANE_ARCHIVER_TARGETS} RUNTIME DESTINATION archivers)
install(FILES ${PROJECT_SOURCE_DIR}/setup/KELVCFG.HLP DESTINATION .)
foreach(sysop_file IN ITEMS KELVANE.TXT KELVANE.NFO)
  install(CODE "
    set(kelvane_default \"${PROJECT_SOURCE_DIR}/demo/${sysop_file}\")
    set(kelvane_name \"${sysop_file}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/InstallKeepingEdits.cmake\")")
endforeach()

# The install test installs this build with this cmake.
if(TARGET kelvane_session_door_install_test)
  target_compile_definitions(kelvane_session_door_install_test PRIVATE KELVANE_CMAKE_COMMAND="${CMAKE_COMMAND}")
endif()

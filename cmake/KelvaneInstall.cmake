# `cmake --install <build> --prefix <door directory>` lays out a complete
# door directory: the three programs, the archiver wrappers in archivers/,
# the language file KELVANE.TXT, the callers' help screen KELVANE.NFO and
# kelvcfg's help file KELVCFG.HLP, the configuration KELVANE.CFG a new
# board starts from, and nothing else. That configuration is the one kelvcfg
# begins with, its file base directory built from RA in the installing
# environment; kelvane_default_cfg of this build writes it.
#
# KELVANE.CFG, KELVANE.TXT and KELVANE.NFO are the sysop's to edit: an
# install over a directory that holds other ones keeps them and puts the
# new defaults beside them as KELVANE.CFG.dist, KELVANE.TXT.dist and
# KELVANE.NFO.dist.
install(TARGETS kelvane kelvcfg wideview RUNTIME DESTINATION .)
install(TARGETS ${KELVANE_ARCHIVER_TARGETS} RUNTIME DESTINATION archivers)
install(FILES ${PROJECT_SOURCE_DIR}/shipped/KELVCFG.HLP DESTINATION .)
foreach(sysop_file IN ITEMS KELVANE.TXT KELVANE.NFO)
  install(CODE "
    set(kelvane_writer \"\")
    set(kelvane_default \"${PROJECT_SOURCE_DIR}/shipped/${sysop_file}\")
    set(kelvane_name \"${sysop_file}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/InstallKeepingEdits.cmake\")")
endforeach()
install(CODE "
  set(kelvane_writer \"$<TARGET_FILE:kelvane_default_cfg>\")
  set(kelvane_name KELVANE.CFG)
  include(\"${PROJECT_SOURCE_DIR}/cmake/InstallKeepingEdits.cmake\")")

# The install test installs this build with this cmake.
if(TARGET kelvane_session_door_install_test)
  add_dependencies(kelvane_session_door_install_test kelvane kelvcfg wideview kelvane_default_cfg
                   ${KELVANE_ARCHIVER_TARGETS})
  target_compile_definitions(kelvane_session_door_install_test PRIVATE KELVANE_CMAKE_COMMAND="${CMAKE_COMMAND}")
endif()

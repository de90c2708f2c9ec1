# Run at install time for one file the sysop may edit: `kelvane_default` is
# the default's path, `kelvane_name` its name in the door directory. A file
# of that name that differs from the default is kept, and the default goes
# beside it as <name>.dist.
set(kelvane_directory "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(kelvane_target "${kelvane_directory}/${kelvane_name}")
if(EXISTS "${kelvane_target}")
  file(SHA256 "${kelvane_target}" kelvane_installed_hash)
  file(SHA256 "${kelvane_default}" kelvane_default_hash)
  if(kelvane_installed_hash STREQUAL kelvane_default_hash)
    message(STATUS "Up-to-date: ${kelvane_target}")
  else()
    message(STATUS "Kept: ${kelvane_target} (edited; the new default is ${kelvane_name}.dist)")
    file(INSTALL "${kelvane_default}" DESTINATION "${kelvane_directory}" RENAME "${kelvane_name}.dist")
  endif()
else()
  file(INSTALL "${kelvane_default}" DESTINATION "${kelvane_directory}")
endif()

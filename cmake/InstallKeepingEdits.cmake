# Run at install time for one file the sysop may edit, `kelvane_name` in the
# door directory. Its default is either the file `kelvane_default`, copied,
# or, when `kelvane_writer` is set, what that program writes to the path it
# is given (the whole file, in one step): it writes the default beside the
# file under a hidden name, which is then renamed into place. A file of that
# name that differs from the default is kept, and the default goes beside it
# as <name>.dist.
#
# file(INSTALL) puts DESTDIR before its destination itself; the paths this
# script looks at and hands to the writer get it here.
set(kelvane_directory "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(kelvane_target "${kelvane_directory}/${kelvane_name}")

if(kelvane_writer)
  set(kelvane_default "${kelvane_directory}/.${kelvane_name}.new")
  file(MAKE_DIRECTORY "${kelvane_directory}")
  execute_process(COMMAND "${kelvane_writer}" "${kelvane_default}" RESULT_VARIABLE kelvane_result)
  if(NOT kelvane_result EQUAL 0)
    message(FATAL_ERROR "${kelvane_writer} could not write ${kelvane_default}")
  endif()
endif()

# Puts the default in the door directory as `name` (a macro, so that the
# install manifest it adds to is the caller's).
macro(kelvane_place_default name)
  if(kelvane_writer)
    message(STATUS "Installing: ${kelvane_directory}/${name}")
    file(RENAME "${kelvane_default}" "${kelvane_directory}/${name}")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${kelvane_directory}/${name}")
  else()
    file(INSTALL "${kelvane_default}" DESTINATION "${CMAKE_INSTALL_PREFIX}" RENAME "${name}")
  endif()
endmacro()

if(EXISTS "${kelvane_target}")
  file(SHA256 "${kelvane_target}" kelvane_installed_hash)
  file(SHA256 "${kelvane_default}" kelvane_default_hash)
  if(kelvane_installed_hash STREQUAL kelvane_default_hash)
    message(STATUS "Up-to-date: ${kelvane_target}")
    if(kelvane_writer)
      file(REMOVE "${kelvane_default}")
    endif()
  else()
    message(STATUS "Kept: ${kelvane_target} (edited; the new default is ${kelvane_name}.dist)")
    kelvane_place_default("${kelvane_name}.dist")
  endif()
else()
  kelvane_place_default("${kelvane_name}")
endif()

# Fails when an archiver wrapper loads a library of the sysop's console
# (ncurses and its terminfo library) or of WIDEVIEW's window (SDL): the
# wrappers draw nothing, and link only the platform's base.
#   cmake "-DPROGRAMS=<program>|<program>..." -P CheckArchiverLinks.cmake
string(REPLACE "|" ";" programs "${PROGRAMS}")
if(NOT programs)
  message(FATAL_ERROR "No archiver wrapper was named")
endif()
foreach(program IN LISTS programs)
  execute_process(COMMAND ldd ${program} OUTPUT_VARIABLE libraries ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "ldd ${program} failed (${result}): ${errors}")
  endif()
  string(REPLACE "\n" ";" lines "${libraries}")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line MATCHES "^lib(ncurses|tinfo|SDL)")
      message(FATAL_ERROR "${program} loads ${line}")
    endif()
  endforeach()
endforeach()

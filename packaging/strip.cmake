# SPDX-License-Identifier: MIT
# CPack runs this on the staged tree before it packs it: the programs lose
# their symbols and debug data (the modules all but the ones they are opened by), and the compiler's notes that Debian's own
# packages drop too (.comment and .note, as dh_strip does).
if(NOT CPACK_ONDREL_STRIP)
  message(FATAL_ERROR "strip.cmake: no strip tool was found at configure time")
endif()
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
if(NOT programs)
  message(FATAL_ERROR "strip.cmake: no program under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
# The program's modules keep only the symbols they are linked by, as dh_strip leaves a shared object.
file(GLOB_RECURSE modules LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/lib/*/modules/*.so")
foreach(program IN LISTS programs modules)
  set(how)
  list(FIND modules "${program}" at)
  if(at GREATER -1)
    set(how --strip-unneeded)
  endif()
  execute_process(COMMAND ${CPACK_ONDREL_STRIP} ${how} --remove-section=.comment --remove-section=.note ${program}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "strip.cmake: ${CPACK_ONDREL_STRIP} failed on ${program}")
  endif()
endforeach()

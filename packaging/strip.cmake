# SPDX-License-Identifier: MIT
# CPack runs this on the staged tree before it packs it: the programs lose
# their symbols and debug data, and the compiler's notes that Debian's own
# packages drop too (.comment and .note, as dh_strip does).
if(NOT CPACK_ONDREL_STRIP)
  message(FATAL_ERROR "strip.cmake: no strip tool was found at configure time")
endif()
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
if(NOT programs)
  message(FATAL_ERROR "strip.cmake: no program under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(program IN LISTS programs)
  execute_process(COMMAND ${CPACK_ONDREL_STRIP} --remove-section=.comment --remove-section=.note ${program}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "strip.cmake: ${CPACK_ONDREL_STRIP} failed on ${program}")
  endif()
endforeach()

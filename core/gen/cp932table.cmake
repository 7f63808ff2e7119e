# SPDX-License-Identifier: MIT
# ondrel_cp932_table(TARGET): builds the table generator, runs it into the
# binary folder and lets TARGET's sources include "cp932_table.inc". Shared
# by the project's build and the fuzzers' own.
function(ondrel_cp932_table target)
  set(gen ${target}_cp932gen)
  add_executable(${gen} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/cp932gen.cpp)
  set_target_properties(${gen} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_gen/cp932_table.inc)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/${target}_gen
    COMMAND ${gen} ${out}
    DEPENDS ${gen}
    COMMENT "Code page 932 table from the system's converter"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_gen)
endfunction()

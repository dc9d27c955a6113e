# Fails the build unless OBJ is a little-endian MIPS ELF32 relocatable object
# that defines pll_init and sdram_init, needs no symbol from elsewhere and
# keeps no writable data (the routines run before SDRAM exists).
# Inputs: OBJ, READELF, NM.

function(run_tool out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "boardinit check: '${ARGN}' failed: ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(expect text regex what)
  if(NOT text MATCHES "${regex}")
    message(FATAL_ERROR "boardinit check: ${OBJ} is not ${what}")
  endif()
endfunction()

run_tool(header ${READELF} -h ${OBJ})
expect("${header}" "Class: +ELF32" "ELF32")
expect("${header}" "Data: +2's complement, little endian" "little-endian")
expect("${header}" "Type: +REL " "a relocatable object")
expect("${header}" "Machine: +MIPS" "a MIPS object")

run_tool(defined ${NM} --defined-only ${OBJ})
foreach(sym pll_init sdram_init)
  expect("${defined}" "[0-9a-f]+ T ${sym}\n" "defining ${sym} in .text")
endforeach()

run_tool(undefined ${NM} --undefined-only ${OBJ})
if(NOT undefined STREQUAL "")
  message(FATAL_ERROR "boardinit check: ${OBJ} needs undefined symbols:\n${undefined}")
endif()

# Sections .data, .bss, .sdata, .sbss must be absent or empty.
run_tool(sections ${READELF} -S -W ${OBJ})
string(REGEX MATCHALL "\\.s?(data|bss) +[A-Z]+ +[0-9a-f]+ [0-9a-f]+ [0-9a-f]+" writable "${sections}")
foreach(row ${writable})
  if(NOT row MATCHES " 0+$")
    message(FATAL_ERROR "boardinit check: ${OBJ} has writable data: ${row}")
  endif()
endforeach()

# What each fuzz harness links; shared by the libFuzzer build (fuzz/) and
# the tests that replay saved inputs with a plain main (tests/fuzzregress/).
set(ZEB_FUZZ_HARNESSES cartridge cpu image text link state battery config)
set(ZEB_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})

function(zeb_fuzz_harness target name)
  target_sources(${target} PRIVATE ${ZEB_FUZZ_DIR}/fuzz_${name}.cpp)
  target_include_directories(${target} PRIVATE ${ZEB_FUZZ_DIR})
  target_link_libraries(${target} PRIVATE zeb_warnings)
  if(name STREQUAL cartridge)
    target_link_libraries(${target} PRIVATE ws_machine)
  elseif(name STREQUAL cpu)
    # The bare core on the harness's own flat bus.
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:ws_cpu_obj>)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:ws_cpu_obj,INTERFACE_INCLUDE_DIRECTORIES>)
  elseif(name STREQUAL image)
    target_link_libraries(${target} PRIVATE zeb_draw2d zeb_os)
  elseif(name STREQUAL text OR name STREQUAL config)
    target_link_libraries(${target} PRIVATE zeb_os zeb_app)
  elseif(name STREQUAL link)
    target_link_libraries(${target} PRIVATE zeb_app)
  elseif(name STREQUAL state OR name STREQUAL battery)
    # A fixed set of our own cartridges, read from the build.
    target_link_libraries(${target} PRIVATE zeb_app zeb_frontend ws_machine)
    target_compile_definitions(${target} PRIVATE ZEB_CARTRIDGE_DIR="${ZEB_CARTRIDGE_DIR}")
    add_dependencies(${target} cartridges)
  endif()
endfunction()

# Cartridges are our own NASM sources; each cartridges/NAME.EXT.asm becomes
# ${ZEB_CARTRIDGE_DIR}/NAME.EXT (EXT is ws or wsc), a flat binary image.
find_program(NASM_EXECUTABLE nasm REQUIRED)

function(zeb_add_cartridge target source output)
  get_filename_component(src_abs ${source} ABSOLUTE)
  get_filename_component(src_dir ${src_abs} DIRECTORY)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZEB_CARTRIDGE_DIR}
    COMMAND ${NASM_EXECUTABLE} -f bin -w+all -I${src_dir}/ -I${CMAKE_SOURCE_DIR}/cartridges/include/
            -o ${output} ${src_abs}
    DEPENDS ${src_abs} ${ZEB_CARTRIDGE_INCLUDES}
    COMMENT "Assembling cartridge ${output}"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${output})
endfunction()

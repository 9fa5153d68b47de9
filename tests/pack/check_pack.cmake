# Draws the pack's art into a scratch folder and compares every file with the one in pack/.
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${PACKART} ${SCRATCH} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "packart failed")
endif()
file(GLOB drawn RELATIVE ${SCRATCH} ${SCRATCH}/*)
foreach(name ${drawn})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SCRATCH}/${name} ${PACK_DIR}/${name}
                    RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
        message(FATAL_ERROR "pack/${name} is not what tools/packart draws: run `make pack`")
    endif()
endforeach()

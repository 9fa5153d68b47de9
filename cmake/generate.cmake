# ombrel_generate(<name> TOOL <target> [ARGS ...] OUTPUTS ... [DEPENDS ...] [COMMENT text])
#
# Runs a build-time generator from tools/ and makes a target <name> that stands for its
# outputs. Call it in the folder that uses the outputs, so the rule and its consumer see each
# other; the folders of the outputs are made first.
function(ombrel_generate name)
    cmake_parse_arguments(PARSE_ARGV 1 gen "" "TOOL;COMMENT" "ARGS;OUTPUTS;DEPENDS")
    if(NOT gen_TOOL OR NOT gen_OUTPUTS)
        message(FATAL_ERROR "ombrel_generate(${name}) needs TOOL and OUTPUTS")
    endif()
    if(NOT gen_COMMENT)
        set(gen_COMMENT "Generating ${name}")
    endif()
    set(folders)
    foreach(output ${gen_OUTPUTS})
        get_filename_component(folder ${output} DIRECTORY)
        list(APPEND folders ${folder})
    endforeach()
    list(REMOVE_DUPLICATES folders)
    add_custom_command(
        OUTPUT ${gen_OUTPUTS}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folders}
        COMMAND ${gen_TOOL} ${gen_ARGS}
        DEPENDS ${gen_TOOL} ${gen_DEPENDS}
        COMMENT ${gen_COMMENT}
        VERBATIM)
    add_custom_target(${name} DEPENDS ${gen_OUTPUTS})
endfunction()

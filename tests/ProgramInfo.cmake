# cmake -DPROGRAM=... -DVERSION=... -P ProgramInfo.cmake: the program answers --version with its name
# and the version, and --help with its usage, both on standard output with status 0 and nothing on
# standard error.
get_filename_component(name ${PROGRAM} NAME)
foreach(option --version --help)
    execute_process(COMMAND ${PROGRAM} ${option} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
        message(FATAL_ERROR "${name} ${option}: status ${rc}, standard error: ${err}")
    endif()
    if(option STREQUAL "--version" AND NOT out STREQUAL "${name} ${VERSION}\n")
        message(FATAL_ERROR "${name} --version printed: ${out}")
    endif()
    if(option STREQUAL "--help" AND NOT out MATCHES "Usage: ${name} ")
        message(FATAL_ERROR "${name} --help printed: ${out}")
    endif()
endforeach()

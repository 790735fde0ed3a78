# Warnings for every target of the project; call folidex_warnings(target). CI builds with
# FOLIDEX_WERROR on, so a warning of either compiler fails it.
option(FOLIDEX_WERROR "Treat compiler warnings as errors" OFF)
function(folidex_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wno-unused-parameter)
    if(FOLIDEX_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

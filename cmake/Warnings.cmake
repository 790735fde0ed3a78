# Warnings for every target of the project; call folidex_warnings(target). CI builds with
# FOLIDEX_WERROR on, so a warning of either compiler fails it.
option(FOLIDEX_WERROR "Treat compiler warnings as errors" OFF)
function(folidex_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wno-unused-parameter)
    # GCC 12 reports false -Wrestrict overlaps inside libstdc++'s own string concatenation
    # ("text" + std::string(...)) at -O2 and above (GCC bug 105651); no call of ours can cause them.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
    if(FOLIDEX_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

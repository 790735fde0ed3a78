# Warnings for every target of the project; call folidex_warnings(target).
function(folidex_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wno-unused-parameter)
endfunction()

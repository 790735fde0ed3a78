# FOLIDEX_SANITIZE: AddressSanitizer and UndefinedBehaviorSanitizer on every target.
# FOLIDEX_BUILD_FUZZ (clang): libFuzzer's coverage hooks on every target as well, so the engine code
# under a fuzz target is both guided and checked; the fuzz programs add -fsanitize=fuzzer. A fuzz build
# is a sanitizer build, so one clang build serves the tests under the sanitizers and the fuzz targets
# (the tests link no libFuzzer: the sanitizer runtime answers the coverage hooks).
if(FOLIDEX_BUILD_FUZZ)
    set(FOLIDEX_SANITIZE ON)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(FOLIDEX_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

if(FOLIDEX_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
if(FOLIDEX_BUILD_FUZZ)
    # Every target of a fuzz build gets libFuzzer's coverage hooks and the sanitizers, so the engine
    # code under a fuzz target is both guided and checked; fuzz programs add -fsanitize=fuzzer.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

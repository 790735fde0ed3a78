# The hardening Debian builds its packages with (dpkg-buildflags): fortified library calls, stack
# protection, read-only relocations bound at start. Optimised builds only; the sanitizer and fuzz
# builds check memory their own way.
if(NOT FOLIDEX_SANITIZE AND NOT FOLIDEX_BUILD_FUZZ AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    add_compile_options(-D_FORTIFY_SOURCE=2 -fstack-protector-strong)
    add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()

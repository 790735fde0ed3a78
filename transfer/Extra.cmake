# The storage task's archive mode writes ZIP archives through libzip; retrieval converts Chinese
# text with the e-book engine's tables.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
target_link_libraries(folidex_transfer PUBLIC PkgConfig::LIBZIP folidex_ebook)

# The BIG5 <-> GB2312 conversion tables are committed in resources/chinese/ as binary files (made by
# tools/chinese-tables, which the normal build never runs). Here they only become initializer lists
# that ChineseConvert.cpp compiles in, so the program carries them without any file next to it.
set(chinese_generated_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${chinese_generated_dir}/chinese)
set(chinese_table_lists)
foreach(table BIG2GB GB2BIG)
    set(table_input ${PROJECT_SOURCE_DIR}/resources/chinese/${table}.bin)
    set(table_output ${chinese_generated_dir}/chinese/${table}.inc)
    add_custom_command(OUTPUT ${table_output}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${table_input} -DOUTPUT=${table_output}
                -P ${PROJECT_SOURCE_DIR}/tools/chinese-tables/EmbedBinary.cmake
        DEPENDS ${table_input} ${PROJECT_SOURCE_DIR}/tools/chinese-tables/EmbedBinary.cmake
        COMMENT "Embedding the Chinese conversion table ${table}"
        VERBATIM)
    list(APPEND chinese_table_lists ${table_output})
endforeach()
target_sources(folidex_ebook PRIVATE ${chinese_table_lists})
target_include_directories(folidex_ebook PRIVATE ${chinese_generated_dir})
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/ChineseConvert.cpp PROPERTIES OBJECT_DEPENDS "${chinese_table_lists}")

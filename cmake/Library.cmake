# folidex_library(FOLDER [SOURCES file...] [LINK target...]): the static library folidex_<FOLDER> from
# every .cpp of the calling folder (main.cpp aside) plus SOURCES, linked to the layers below it.
function(folidex_library folder)
    cmake_parse_arguments(L "" "" "SOURCES;LINK" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
    add_library(folidex_${folder} STATIC ${sources} ${L_SOURCES})
    target_include_directories(folidex_${folder} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(folidex_${folder} PUBLIC ${L_LINK})
    folidex_warnings(folidex_${folder})
endfunction()

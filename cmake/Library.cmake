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

# folidex_soname(OUT FILE DEFAULT): the name the dynamic loader knows the shared library FILE by (its
# SONAME), for a library loaded on first use; DEFAULT where it cannot be read.
function(folidex_soname out file default)
    set(name ${default})
    if(file AND CMAKE_OBJDUMP)
        execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${file} OUTPUT_VARIABLE dump ERROR_QUIET)
        if(dump MATCHES "SONAME +([^ \n]+)")
            set(name ${CMAKE_MATCH_1})
        endif()
    endif()
    set(${out} ${name} PARENT_SCOPE)
endfunction()

# folidex_package_of(OUT FILE DEFAULT): the Debian package that holds FILE, for the dependencies of a
# package whose programs load it on first use (no link shows it); DEFAULT where dpkg does not say.
function(folidex_package_of out file default)
    set(package ${default})
    if(file)
        get_filename_component(real ${file} REALPATH)
        execute_process(COMMAND dpkg-query -S ${real} OUTPUT_VARIABLE owner ERROR_QUIET)
        if(owner MATCHES "^([^:, ]+)")
            set(package ${CMAKE_MATCH_1})
        endif()
    endif()
    set(${out} ${package} PARENT_SCOPE)
endfunction()

# folidex_test(NAME SOURCES src... LIBS lib... [PREFIX p]): a GoogleTest program registered with CTest,
# its tests named p<Suite>.<Test> (a prefix tells apart two programs built from the same tests).
# Every test runs with its own registry file and temporary folder, and with no Wine prefix, so none
# touches the user's.
include(GoogleTest)
find_package(GTest REQUIRED)
function(folidex_test name)
    cmake_parse_arguments(T "" "PREFIX" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} folidex_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
    folidex_warnings(${name})
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        TEST_PREFIX "${T_PREFIX}"
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        TEST_LIST ${name}_TESTS)
    # The environment is set on the discovered tests by a file CTest reads after them: passed through
    # gtest_discover_tests' PROPERTIES, a list of several variables loses all but the first.
    set(env "FOLIDEX_SOURCE_DIR=${PROJECT_SOURCE_DIR};FOLIDEX_BIN_DIR=${CMAKE_BINARY_DIR}/bin;FOLIDEX_REGISTRY=${CMAKE_BINARY_DIR}/test-registry-${name}.reg;WINEPREFIX=${CMAKE_BINARY_DIR}/no-wine-prefix")
    set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
    file(WRITE ${env_file} "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${env}]==])\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()

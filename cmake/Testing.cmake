# folidex_test(NAME SOURCES src... LIBS lib...): a GoogleTest program registered with CTest.
# Every test runs with its own registry file and temporary folder, so none touches the user's.
include(GoogleTest)
find_package(GTest REQUIRED)
function(folidex_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} folidex_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
    folidex_warnings(${name})
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        PROPERTIES ENVIRONMENT "FOLIDEX_SOURCE_DIR=${PROJECT_SOURCE_DIR};FOLIDEX_BIN_DIR=${CMAKE_BINARY_DIR}/bin;FOLIDEX_REGISTRY=${CMAKE_BINARY_DIR}/test-registry-${name}.reg")
endfunction()

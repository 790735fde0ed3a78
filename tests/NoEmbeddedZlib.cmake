# cmake -DPROGRAM=... -P NoEmbeddedZlib.cmake: the program carries no copy of zlib of its own (Debian
# forbids one; lintian's embedded-library) and names the system's shared one instead.
get_filename_component(name ${PROGRAM} NAME)
file(STRINGS ${PROGRAM} copies REGEX "(de|in)flate [0-9.]+ Copyright")
if(copies)
    message(FATAL_ERROR "${name} holds a copy of zlib: ${copies}")
endif()
execute_process(COMMAND ${READELF} -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT dynamic MATCHES "NEEDED[^\n]*libz\\.so")
    message(FATAL_ERROR "${name} does not link the shared zlib")
endif()

# cmake -DINPUT=file.bin -DOUTPUT=file.inc -P EmbedBinary.cmake
# Writes the bytes of INPUT as a comma-separated list of integer literals, for inclusion inside the
# braces of an array initializer. Needs nothing but CMake, so the normal build can run it.
if(NOT INPUT OR NOT OUTPUT)
    message(FATAL_ERROR "EmbedBinary.cmake needs -DINPUT=... and -DOUTPUT=...")
endif()
file(READ "${INPUT}" hex HEX)
# 16 bytes per line, each as 0xNN followed by a comma.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," literals "${hex}")
# (CMake's regular expressions have no counted repetition, hence the spelled-out group.)
string(REPEAT "0x..," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n" literals "${literals}")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT}; do not edit.\n${literals}\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")

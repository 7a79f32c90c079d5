# Turns a binary file into a C++ source that defines a byte array:
#   cmake -DINPUT=file -DOUTPUT=file.cpp -DSYMBOL=name -DNAMESPACE=ns -P embed.cmake
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n  " bytes "${bytes}")
file(WRITE ${OUTPUT} "// Made from ${INPUT} at build time.\n#include <array>\n#include <cstdint>\nnamespace ${NAMESPACE} {\nextern const std::array<uint8_t, ${size}> ${SYMBOL};\nconst std::array<uint8_t, ${size}> ${SYMBOL} = {\n  ${bytes}\n};\n}\n")

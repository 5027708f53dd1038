# cmake -DIN=file.js -DOUT=file.cpp -DSYMBOL=name [-DMAKER_DOMAIN= -DPAGE_API= -DBRIDGE=] -P embed_file.cmake
# Writes `extern "C" const char SYMBOL[]` (NUL-terminated) and `SYMBOL_size` (without the NUL).
file(READ ${IN} text)
foreach(pair "@TAVRO_MAKER_DOMAIN@|MAKER_DOMAIN" "@WEFT_PAGE_API@|PAGE_API" "@WEFT_BRIDGE@|BRIDGE")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 placeholder)
  list(GET pair 1 var)
  if(DEFINED ${var})
    string(REPLACE "${placeholder}" "${${var}}" text "${text}")
  endif()
endforeach()
if(text MATCHES "@[A-Z_]+@")
  message(FATAL_ERROR "${IN}: unfilled placeholder ${CMAKE_MATCH_0}")
endif()
get_filename_component(dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
file(WRITE ${OUT}.tmp.js "${text}")
file(READ ${OUT}.tmp.js hex HEX)
file(REMOVE ${OUT}.tmp.js)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT}.tmp
  "// Generated from ${IN}; do not edit.\n#include <cstddef>\n"
  "extern \"C\" const char ${SYMBOL}[] = {\n${bytes}0x00};\n"
  "extern \"C\" const std::size_t ${SYMBOL}_size = ${size};\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)

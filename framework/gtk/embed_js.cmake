# cmake -DOUT=<file.cpp> -DNS=<namespace> -DSCRIPTS="name=path;..." -DPAGE_API=<global> -DBRIDGE=<global>
#   -P embed_js.cmake
# Writes each script as a raw string constant `std::string_view <name>()` in namespace NS, with
# "@WEFT_PAGE_API@" and "@WEFT_BRIDGE@" replaced by the page globals' names.
set(body "// Generated from framework/js; do not edit.\n#include <string_view>\n\nnamespace ${NS} {\n")
foreach(entry ${SCRIPTS})
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 path)
  file(READ "${path}" text)
  string(REPLACE "@WEFT_PAGE_API@" "${PAGE_API}" text "${text}")
  string(REPLACE "@WEFT_BRIDGE@" "${BRIDGE}" text "${text}")
  string(APPEND body "std::string_view ${name}() {\n    static constexpr char text[] = R\"weftjs(${text})weftjs\";\n    return {text, sizeof(text) - 1};\n}\n")
endforeach()
string(APPEND body "}  // namespace ${NS}\n")
file(WRITE "${OUT}.tmp" "${body}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)

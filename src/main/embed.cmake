# Embeds init_script.js into tavro_core as a byte array, with the build's constants filled in.
# Included from src/main/CMakeLists.txt after tavro_core is defined.
set(TAVRO_INIT_SCRIPT_JS ${CMAKE_CURRENT_LIST_DIR}/init_script.js)
set(TAVRO_INIT_SCRIPT_CPP ${CMAKE_CURRENT_BINARY_DIR}/init_script_js.cpp)
add_custom_command(
  OUTPUT ${TAVRO_INIT_SCRIPT_CPP}
  COMMAND ${CMAKE_COMMAND}
    -DIN=${TAVRO_INIT_SCRIPT_JS} -DOUT=${TAVRO_INIT_SCRIPT_CPP} -DSYMBOL=tavro_init_script_js
    -DMAKER_DOMAIN=${TAVRO_MAKER_DOMAIN} -DPAGE_API=${WEFT_PAGE_API_GLOBAL} -DBRIDGE=${WEFT_BRIDGE_GLOBAL}
    -P ${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake
  DEPENDS ${TAVRO_INIT_SCRIPT_JS} ${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake
  COMMENT "Embedding the shared init script"
  VERBATIM)
target_sources(tavro_core PRIVATE ${TAVRO_INIT_SCRIPT_CPP})

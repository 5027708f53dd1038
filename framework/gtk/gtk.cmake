# Embeds the page scripts of framework/js. The page API script goes into the core library (the
# context names it without needing GTK); the bridge's two halves into the GTK backend.
set(WEFT_JS ${CMAKE_CURRENT_SOURCE_DIR}/js)
set(WEFT_EMBED ${CMAKE_CURRENT_SOURCE_DIR}/gtk/embed_js.cmake)

add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/weft_page_api.cpp
  COMMAND ${CMAKE_COMMAND} -DOUT=${CMAKE_CURRENT_BINARY_DIR}/weft_page_api.cpp -DNS=weft
    -DPAGE_API=${WEFT_PAGE_API_GLOBAL} -DBRIDGE=${WEFT_BRIDGE_GLOBAL} "-DSCRIPTS=page_api_script=${WEFT_JS}/page_api.js" -P ${WEFT_EMBED}
  DEPENDS ${WEFT_JS}/page_api.js ${WEFT_EMBED} VERBATIM)
target_sources(weft PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/weft_page_api.cpp)

add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/weft_bridge_scripts.cpp
  COMMAND ${CMAKE_COMMAND} -DOUT=${CMAKE_CURRENT_BINARY_DIR}/weft_bridge_scripts.cpp -DNS=weft::gtk
    -DPAGE_API=${WEFT_PAGE_API_GLOBAL} -DBRIDGE=${WEFT_BRIDGE_GLOBAL} "-DSCRIPTS=bridge_world_script=${WEFT_JS}/bridge_world.js$<SEMICOLON>bridge_main_script=${WEFT_JS}/bridge_main.js"
    -P ${WEFT_EMBED}
  DEPENDS ${WEFT_JS}/bridge_world.js ${WEFT_JS}/bridge_main.js ${WEFT_EMBED} VERBATIM)
set(WEFT_GTK_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/weft_bridge_scripts.cpp)

# simdjson (Debian libsimdjson-dev) reads long arguments quickly; without it nlohmann reads them.
find_package(simdjson QUIET)
if(simdjson_FOUND)
  cmake_language(DEFER CALL target_link_libraries weft_gtk PRIVATE simdjson::simdjson)
  cmake_language(DEFER CALL target_compile_definitions weft_gtk PRIVATE WEFT_HAVE_SIMDJSON)
endif()

# The two wasm programs: `timberhold` runs under node with the host's file system (the same command
# line as the desktop, for state streams and the tests), `timberhold_web` is the page.
set(_web_js "${CMAKE_SOURCE_DIR}/src/app/web")
target_link_options(timberhold PRIVATE ${TIMBERHOLD_NODE_LINK})
set_target_properties(timberhold PROPERTIES SUFFIX ".js")

add_executable(timberhold_web web_main.cpp)
timberhold_link(timberhold_web timberhold_app)
target_link_libraries(timberhold_web PRIVATE timberhold_options)
set(_page "${CMAKE_BINARY_DIR}/web")
set_target_properties(timberhold_web PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${_page}" OUTPUT_NAME timberhold SUFFIX ".js")

# Only what the game loads goes into the page's files: the scene made for render tests stays out,
# and the font is cut down to the glyphs the game's texts use.
set(_font "${CMAKE_BINARY_DIR}/web-font/DejaVuSans-Bold.ttf")
file(GLOB_RECURSE _text_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*.json ${CMAKE_SOURCE_DIR}/src/game/*.cpp
  ${CMAKE_SOURCE_DIR}/src/game/*.h)
add_custom_command(OUTPUT "${_font}"
  COMMAND /usr/bin/python3 "${CMAKE_SOURCE_DIR}/tools/web_font_subset" --font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
          --out "${_font}" --fallback ${CMAKE_SOURCE_DIR}/assets/resources/Fonts/GlyphFallback.ttf ${CMAKE_SOURCE_DIR}/assets ${CMAKE_SOURCE_DIR}/src/game
  DEPENDS ${_text_sources} "${CMAKE_SOURCE_DIR}/tools/web_font_subset"
  COMMENT "Font subset for the page")
add_custom_target(timberhold_web_font DEPENDS "${_font}")
add_dependencies(timberhold_web timberhold_web_font)
file(GLOB_RECURSE _assets CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
set_property(TARGET timberhold_web APPEND PROPERTY LINK_DEPENDS ${_assets} "${_font}")
target_link_options(timberhold_web PRIVATE -sENVIRONMENT=web -lopenal -sEXIT_RUNTIME=0
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--exclude-file ${CMAKE_SOURCE_DIR}/assets/scenes/Demo.json"
  "SHELL:--exclude-file *.md"
  "SHELL:--preload-file ${_font}@/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
  "SHELL:--pre-js ${_web_js}/page_pre.js"
  -sEXPORTED_RUNTIME_METHODS=ccall,FS)
add_custom_command(TARGET timberhold_web POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different "${_web_js}/index.html" "${_page}/index.html")

# The web UI, built and embedded into the program.
#
# ui/ is built with npm (node_modules installed with `npm ci` when missing), every file of ui/dist is
# Brotli-compressed and turned into a byte table (GenerateUiAssets.cmake), and the table becomes the
# library korvane_ui_assets, which answers embedded_ui_assets() (src/lib/assets.hpp).
# Without ui/package.json a one-page placeholder (cmake/ui-placeholder) is embedded instead.

find_program(KORVANE_BROTLI brotli REQUIRED)

set(KORVANE_UI_SOURCE_DIR ${CMAKE_SOURCE_DIR}/ui)
set(KORVANE_UI_ASSETS_CPP ${CMAKE_BINARY_DIR}/generated/ui_assets.cpp)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)

# KORVANE_UI_PLACEHOLDER_ONLY embeds the placeholder even when ui/ exists (builds that never show the
# page, such as the fuzzing build, need neither npm nor the UI build).
option(KORVANE_UI_PLACEHOLDER_ONLY "Embed the placeholder page instead of building ui/" OFF)
if(EXISTS ${KORVANE_UI_SOURCE_DIR}/package.json AND NOT KORVANE_UI_PLACEHOLDER_ONLY)
  find_program(KORVANE_NPM npm REQUIRED)
  set(KORVANE_UI_DIST_DIR ${KORVANE_UI_SOURCE_DIR}/dist)
  set(KORVANE_UI_PLACEHOLDER OFF)
  file(GLOB_RECURSE korvane_ui_inputs CONFIGURE_DEPENDS
    ${KORVANE_UI_SOURCE_DIR}/src/* ${KORVANE_UI_SOURCE_DIR}/public/*)
  file(GLOB korvane_ui_top_files CONFIGURE_DEPENDS LIST_DIRECTORIES false ${KORVANE_UI_SOURCE_DIR}/*)
  set(korvane_ui_stamp ${CMAKE_BINARY_DIR}/generated/ui-build.stamp)
  add_custom_command(
    OUTPUT ${korvane_ui_stamp}
    COMMAND ${CMAKE_COMMAND} -DUI_DIR=${KORVANE_UI_SOURCE_DIR} -DNPM=${KORVANE_NPM}
            -P ${CMAKE_SOURCE_DIR}/cmake/BuildUi.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${korvane_ui_stamp}
    DEPENDS ${korvane_ui_inputs} ${korvane_ui_top_files} ${CMAKE_SOURCE_DIR}/cmake/BuildUi.cmake
    COMMENT "Building the web UI (npm run build)"
    USES_TERMINAL
    VERBATIM)
  set(korvane_ui_embed_depends ${korvane_ui_stamp})
else()
  set(KORVANE_UI_DIST_DIR ${CMAKE_SOURCE_DIR}/cmake/ui-placeholder)
  set(KORVANE_UI_PLACEHOLDER ON)
  file(GLOB_RECURSE korvane_ui_embed_depends CONFIGURE_DEPENDS ${KORVANE_UI_DIST_DIR}/*)
endif()

add_custom_command(
  OUTPUT ${KORVANE_UI_ASSETS_CPP}
  COMMAND ${CMAKE_COMMAND} -DDIST_DIR=${KORVANE_UI_DIST_DIR} -DOUTPUT=${KORVANE_UI_ASSETS_CPP}
          -DWORK_DIR=${CMAKE_BINARY_DIR}/generated/ui-brotli -DBROTLI=${KORVANE_BROTLI}
          -P ${CMAKE_SOURCE_DIR}/cmake/GenerateUiAssets.cmake
  DEPENDS ${korvane_ui_embed_depends} ${CMAKE_SOURCE_DIR}/cmake/GenerateUiAssets.cmake
  COMMENT "Compressing and embedding the web UI"
  VERBATIM)

add_library(korvane_ui_assets STATIC ${KORVANE_UI_ASSETS_CPP})
target_include_directories(korvane_ui_assets PRIVATE ${CMAKE_SOURCE_DIR}/src)
# The back end serves the embedded UI (asset lookup in src/lib/assets.cpp, the kiosk page server).
target_link_libraries(korvane_backend PUBLIC korvane_ui_assets)

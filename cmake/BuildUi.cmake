# cmake -DUI_DIR=<ui folder> -DNPM=<npm> -P BuildUi.cmake
# Installs the UI's node modules when they are missing, then builds ui/dist.
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS ${UI_DIR}/node_modules)
  execute_process(COMMAND ${NPM} ci --no-audit --no-fund --loglevel=error
                  WORKING_DIRECTORY ${UI_DIR} COMMAND_ERROR_IS_FATAL ANY)
endif()
execute_process(COMMAND ${NPM} run build WORKING_DIRECTORY ${UI_DIR} COMMAND_ERROR_IS_FATAL ANY)
if(NOT EXISTS ${UI_DIR}/dist/index.html)
  message(FATAL_ERROR "npm run build left no ${UI_DIR}/dist/index.html")
endif()

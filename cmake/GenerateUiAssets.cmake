# cmake -DDIST_DIR=<folder> -DOUTPUT=<file.cpp> -DWORK_DIR=<scratch folder> -DBROTLI=<brotli> -P GenerateUiAssets.cmake
# Compresses every file under DIST_DIR with Brotli and writes a C++ table of them (path, compressed
# bytes, size before compression) that defines korvane::embedded_ui_assets().
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${DIST_DIR} ${DIST_DIR}/*)
list(SORT files)
if(NOT "index.html" IN_LIST files)
  message(FATAL_ERROR "${DIST_DIR} has no index.html")
endif()
string(REPEAT "." 192 line)  # 48 escaped bytes
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

set(arrays "")
set(entries "")
set(i 0)
foreach(rel IN LISTS files)
  set(src ${DIST_DIR}/${rel})
  set(br ${WORK_DIR}/${i}.br)
  execute_process(COMMAND ${BROTLI} --quality=11 --force --output=${br} ${src} COMMAND_ERROR_IS_FATAL ANY)
  file(SIZE ${src} size)
  file(SIZE ${br} compressed_size)
  file(READ ${br} hex HEX)
  # \xNN escapes, 48 bytes per line of string literal.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  string(REGEX REPLACE "(${line})"
         "\\1\"\n    \"" escaped "${escaped}")
  string(APPEND arrays "// /${rel}: ${size} bytes, ${compressed_size} compressed\n")
  string(APPEND arrays "const unsigned char kAsset${i}[] =\n    \"${escaped}\";\n\n")
  string(REPLACE "\\" "\\\\" path "/${rel}")
  string(REPLACE "\"" "\\\"" path "${path}")
  string(APPEND entries "    {\"${path}\", kAsset${i}, ${compressed_size}, ${size}},\n")
  math(EXPR i "${i} + 1")
endforeach()

set(text "// Generated from ${DIST_DIR} by cmake/GenerateUiAssets.cmake. Do not edit.\n")
string(APPEND text "#include \"lib/assets.hpp\"\n\nnamespace korvane {\nnamespace {\n\n${arrays}")
string(APPEND text "const EmbeddedAsset kAssets[] = {\n${entries}};\n\n}  // namespace\n\n")
string(APPEND text "std::span<const EmbeddedAsset> embedded_ui_assets() { return kAssets; }\n\n}  // namespace korvane\n")
file(WRITE ${OUTPUT} "${text}")

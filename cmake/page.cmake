# The page: builds the single self-contained app.html from the readable modules under
# src/assets/page (style sheets and ES modules, in the order of page.manifest).
#
# Included from the top-level CMakeLists: defines the build rule and sets RGW_PAGE_HTML to the
# generated file. Run as a script (cmake -DRGW_PAGE_DIR=... -DRGW_PAGE_OUT=... -P page.cmake): writes it.
#
# Inlining rules for the scripts, which all share one scope in the output:
#   - import lines are dropped (one import per line; no renaming with "as");
#   - "export" in front of a declaration is dropped; no other form of export is allowed;
#   - whole-line // comments and leading indentation are dropped to keep the page small.

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT RGW_PAGE_DIR OR NOT RGW_PAGE_OUT)
    message(FATAL_ERROR "page.cmake: set RGW_PAGE_DIR and RGW_PAGE_OUT")
  endif()

  file(STRINGS "${RGW_PAGE_DIR}/page.manifest" manifest_lines)
  set(modules "")
  foreach(line IN LISTS manifest_lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    list(APPEND modules "${line}")
  endforeach()

  # Every module on disk must be listed, so nothing is silently left out of the page.
  file(GLOB_RECURSE on_disk RELATIVE "${RGW_PAGE_DIR}" "${RGW_PAGE_DIR}/*.mjs" "${RGW_PAGE_DIR}/*.css")
  foreach(f IN LISTS on_disk)
    list(FIND modules "${f}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "page.cmake: ${f} is not listed in page.manifest")
    endif()
  endforeach()

  set(css "")
  set(js "")
  foreach(rel IN LISTS modules)
    if(NOT EXISTS "${RGW_PAGE_DIR}/${rel}")
      message(FATAL_ERROR "page.cmake: page.manifest lists ${rel}, which does not exist")
    endif()
    file(READ "${RGW_PAGE_DIR}/${rel}" text)
    string(FIND "${text}" "</script" closing)
    if(NOT closing EQUAL -1)
      message(FATAL_ERROR "page.cmake: ${rel} contains </script, which would end the inline script")
    endif()
    set(text "\n${text}")
    string(REGEX REPLACE "\n[ \t]+" "\n" text "${text}")
    if(rel MATCHES "\\.css$")
      string(APPEND css "/* ${rel} */${text}\n")
      continue()
    endif()
    string(REGEX REPLACE "\nimport [^\n]*" "" text "${text}")
    string(REGEX REPLACE "\n//[^\n]*" "" text "${text}")
    string(REGEX REPLACE "\nexport (async function|function|const|let|class) " "\n\\1 " text "${text}")
    string(REGEX MATCH "\nexport[ {][^\n]*" stray "${text}")
    if(stray)
      string(STRIP "${stray}" stray)
      message(FATAL_ERROR "page.cmake: ${rel}: unsupported export form: ${stray}")
    endif()
    string(APPEND js "// ${rel}${text}\n")
  endforeach()

  file(READ "${RGW_PAGE_DIR}/app.html" html)
  string(REPLACE "/*@styles@*/" "${css}" html "${html}")
  string(REPLACE "/*@script@*/" "(() => {\n\"use strict\";\n${js}})();" html "${html}")
  get_filename_component(out_dir "${RGW_PAGE_OUT}" DIRECTORY)
  file(MAKE_DIRECTORY "${out_dir}")
  file(WRITE "${RGW_PAGE_OUT}.tmp" "${html}")
  file(COPY_FILE "${RGW_PAGE_OUT}.tmp" "${RGW_PAGE_OUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${RGW_PAGE_OUT}.tmp")
  return()
endif()

set(RGW_PAGE_DIR ${CMAKE_SOURCE_DIR}/src/assets/page)
file(GLOB_RECURSE RGW_PAGE_SOURCES CONFIGURE_DEPENDS
  ${RGW_PAGE_DIR}/*.mjs ${RGW_PAGE_DIR}/*.css ${RGW_PAGE_DIR}/*.html ${RGW_PAGE_DIR}/page.manifest)
set(RGW_PAGE_HTML ${CMAKE_BINARY_DIR}/generated/assets/app.html)
add_custom_command(
  OUTPUT ${RGW_PAGE_HTML}
  COMMAND ${CMAKE_COMMAND} -DRGW_PAGE_DIR=${RGW_PAGE_DIR} -DRGW_PAGE_OUT=${RGW_PAGE_HTML}
          -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${RGW_PAGE_SOURCES} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Building the page (app.html)"
  VERBATIM)
add_custom_target(rgw_page DEPENDS ${RGW_PAGE_HTML})

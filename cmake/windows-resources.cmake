# rigwarden.exe's resources: the icon (drawn as SVG, turned into a multi-size
# .ico here with Debian's rsvg-convert and icotool), the version resource and
# the application manifest.

enable_language(RC)
find_program(RGW_RSVG_CONVERT rsvg-convert)
find_program(RGW_ICOTOOL icotool)
if(NOT RGW_RSVG_CONVERT OR NOT RGW_ICOTOOL)
  message(FATAL_ERROR "The exe's icon needs rsvg-convert (librsvg2-bin) and icotool (icoutils): run .ci/install-deps")
endif()

set(RGW_PRODUCT_NAME "Rigwarden" CACHE STRING "ProductName of the exe's version resource")
set(RGW_FILE_DESCRIPTION "Rigwarden" CACHE STRING
  "FileDescription of the exe's version resource (Task Manager names the process by it)")
set(RGW_COMPANY_NAME "Rigwarden" CACHE STRING "CompanyName of the exe's version resource")
set(RGW_COPYRIGHT "Copyright © 2026 the Rigwarden developers" CACHE STRING
  "LegalCopyright of the exe's version resource")

set(RGW_RESOURCES_DIR ${CMAKE_SOURCE_DIR}/src/platform/win32/resources)
set(RGW_ICON_SVG ${CMAKE_SOURCE_DIR}/src/assets/icon/rigwarden.svg)
set(RGW_ICON_SVG_16 ${RGW_RESOURCES_DIR}/rigwarden-16.svg)
set(RGW_ICON_SVG_20 ${RGW_RESOURCES_DIR}/rigwarden-20.svg)
set(RGW_ICON_DIR ${CMAKE_BINARY_DIR}/generated/icon)
set(RGW_ICON_FILE ${RGW_ICON_DIR}/rigwarden.ico)
set(RGW_MANIFEST_FILE ${RGW_RESOURCES_DIR}/rigwarden.manifest)

# The sizes Windows asks for at 100 % to 250 % scaling; 16 and 20 px have
# their own drawings on the pixel grid (the smooth one blurs there), 256 px is
# stored as PNG as Windows expects.
set(rgw_icon_commands)
set(rgw_icon_pngs)
foreach(size 16 20 24 32 40 48 64 256)
  set(svg ${RGW_ICON_SVG})
  if(size EQUAL 16 OR size EQUAL 20)
    set(svg ${RGW_ICON_SVG_${size}})
  endif()
  set(png ${RGW_ICON_DIR}/rigwarden-${size}.png)
  list(APPEND rgw_icon_commands COMMAND ${RGW_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg})
  if(size EQUAL 256)
    list(APPEND rgw_icon_pngs --raw=${png})
  else()
    list(APPEND rgw_icon_pngs ${png})
  endif()
endforeach()
add_custom_command(
  OUTPUT ${RGW_ICON_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${RGW_ICON_DIR}
  ${rgw_icon_commands}
  COMMAND ${RGW_ICOTOOL} -c -b 32 -o ${RGW_ICON_FILE} ${rgw_icon_pngs}
  DEPENDS ${RGW_ICON_SVG} ${RGW_ICON_SVG_16} ${RGW_ICON_SVG_20}
  COMMENT "Drawing the exe's icon"
  VERBATIM)

# A double quote is written twice inside a resource string.
foreach(name PRODUCT_NAME FILE_DESCRIPTION COMPANY_NAME COPYRIGHT)
  string(REPLACE "\"" "\"\"" RGW_RC_${name} "${RGW_${name}}")
endforeach()
set(RGW_RC_FILE ${CMAKE_BINARY_DIR}/generated/rigwarden.rc)
configure_file(${RGW_RESOURCES_DIR}/rigwarden.rc.in ${RGW_RC_FILE} @ONLY)
set_source_files_properties(${RGW_RC_FILE} PROPERTIES OBJECT_DEPENDS "${RGW_ICON_FILE};${RGW_MANIFEST_FILE}")

function(rgw_windows_resources target)
  target_sources(${target} PRIVATE ${RGW_RC_FILE})
endfunction()

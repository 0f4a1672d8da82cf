# Windows DLLs the program uses that are not KnownDLLs. Windows finds a
# statically imported DLL that is no KnownDLL in the exe's own folder first, so
# a version.dll dropped beside rigwarden.exe in Downloads would run inside it
# (elevated, under "Run as administrator"). These are therefore delay-loaded:
# nothing is loaded before the program's first call into them, which comes
# after its start has limited the DLL search to System32
# (platform::hardenProcessStart). tests/win32/imports.sh fails the build's test
# run on any other import that is no KnownDLL.
set(RGW_DELAY_LOADED_DLLS version winmm winhttp iphlpapi bcrypt crypt32 wintrust opengl32 wtsapi32)

# A delay-import library for each, made at configure time from MinGW-w64's own
# import library: its function names give a .def file, dlltool --output-delaylib
# the library. A data export cannot be delay-loaded and is left out, so using
# one fails the link instead of loading the DLL early. The helper the thunks
# call, __delayLoadHelper2, is MinGW-w64's (libmingwex); it loads the DLL by
# name, which the restricted search resolves in System32.
set(RGW_DELAY_LIB_DIR ${CMAKE_BINARY_DIR}/delay-load)
set(RGW_DELAY_LOAD_SCRIPT ${CMAKE_CURRENT_LIST_FILE})
file(MAKE_DIRECTORY ${RGW_DELAY_LIB_DIR})

function(rgw_make_delay_lib name)
  find_library(RGW_IMPORT_LIB_${name} NAMES ${name} NO_CACHE REQUIRED)
  set(import_lib ${RGW_IMPORT_LIB_${name}})
  set(def ${RGW_DELAY_LIB_DIR}/${name}.def)
  set(lib ${RGW_DELAY_LIB_DIR}/lib${name}-delay.a)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${import_lib})
  if(EXISTS ${lib} AND ${lib} IS_NEWER_THAN ${import_lib} AND ${lib} IS_NEWER_THAN ${RGW_DELAY_LOAD_SCRIPT})
    return()
  endif()
  execute_process(COMMAND ${CMAKE_DLLTOOL} --identify ${import_lib}
    OUTPUT_VARIABLE dll OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT dll MATCHES "^[A-Za-z0-9_]+\\.(dll|DLL)$")
    message(FATAL_ERROR "dlltool --identify ${import_lib} gave '${dll}'")
  endif()
  execute_process(COMMAND ${CMAKE_NM} ${import_lib} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm ${import_lib} failed")
  endif()
  # A function has a thunk (T name) beside its import slot (I __imp_name).
  string(REGEX MATCHALL "[\n ]T [A-Za-z0-9_]+" thunks "${symbols}")
  set(exports "")
  foreach(t ${thunks})
    string(REGEX REPLACE "^[\n ]T " "" f "${t}")
    if(symbols MATCHES "I __imp_${f}\n")
      string(APPEND exports "  ${f}\n")
    endif()
  endforeach()
  if(exports STREQUAL "")
    message(FATAL_ERROR "no functions found in ${import_lib}")
  endif()
  file(WRITE ${def} "LIBRARY ${dll}\nEXPORTS\n${exports}")
  execute_process(COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --dllname ${dll} --output-delaylib ${lib}
    RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0 OR NOT EXISTS ${lib})
    message(FATAL_ERROR "dlltool could not make ${lib}: ${errors}")
  endif()
endfunction()

foreach(name ${RGW_DELAY_LOADED_DLLS})
  rgw_make_delay_lib(${name})
endforeach()

# The libraries to link for these system DLL names: the delay-import library
# for a delay-loaded one, the name itself for any other.
function(rgw_system_libs out)
  set(libs "")
  foreach(name ${ARGN})
    if(name IN_LIST RGW_DELAY_LOADED_DLLS)
      list(APPEND libs ${RGW_DELAY_LIB_DIR}/lib${name}-delay.a)
    else()
      list(APPEND libs ${name})
    endif()
  endforeach()
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

# Third-party code for the Windows cross build. GLFW and Dear ImGui are built
# with the cross compiler from Debian's source packages, fetched at configure
# time into the build folder (never into the source tree), and so is the
# header-only cpp-httplib. nlohmann json comes from the installed package
# through an include folder of the build's own, so the host's /usr/include
# never enters the cross build.

set(RGW_DEPS_DIR ${CMAKE_BINARY_DIR}/deps)
set(RGW_DEPS_DOWNLOADS ${RGW_DEPS_DIR}/downloads)
set(RGW_DEPS_INCLUDE ${RGW_DEPS_DIR}/include)
file(MAKE_DIRECTORY ${RGW_DEPS_DOWNLOADS} ${RGW_DEPS_INCLUDE})

# ---- source packages ----------------------------------------------------------
# Runs "apt-get source ARGS" in DIR unless every file of NEEDS is already there.
function(rgw_apt_source dir)
  cmake_parse_arguments(ARG "" "" "ARGS;NEEDS" ${ARGN})
  set(missing FALSE)
  foreach(pattern ${ARG_NEEDS})
    file(GLOB found ${dir}/${pattern})
    if(NOT found)
      set(missing TRUE)
    endif()
  endforeach()
  if(NOT missing)
    return()
  endif()
  message(STATUS "Fetching source packages: apt-get source ${ARG_ARGS}")
  file(MAKE_DIRECTORY ${dir})
  execute_process(
    COMMAND apt-get source ${ARG_ARGS}
    WORKING_DIRECTORY ${dir}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  foreach(pattern ${ARG_NEEDS})
    file(GLOB found ${dir}/${pattern})
    if(NOT result EQUAL 0 OR NOT found)
      message(FATAL_ERROR "apt-get source ${ARG_ARGS} did not give ${pattern} (it needs a deb-src entry and "
                          "dpkg-dev: run .ci/install-deps):\n${output}")
    endif()
  endforeach()
endfunction()

set(RGW_GLFW_TARBALL ${RGW_DEPS_DOWNLOADS}/glfw3_3.3.8.orig.tar.gz)
set(RGW_IMGUI_TARBALL ${RGW_DEPS_DOWNLOADS}/imgui_1.86+ds.orig.tar.xz)
rgw_apt_source(${RGW_DEPS_DOWNLOADS}
  ARGS --download-only glfw3 imgui
  NEEDS glfw3_3.3.8.orig.tar.gz imgui_1.86+ds.orig.tar.xz)

function(rgw_unpack tarball dir)
  if(NOT EXISTS ${RGW_DEPS_DIR}/${dir})
    file(ARCHIVE_EXTRACT INPUT ${tarball} DESTINATION ${RGW_DEPS_DIR})
  endif()
  if(NOT EXISTS ${RGW_DEPS_DIR}/${dir})
    message(FATAL_ERROR "${tarball} did not unpack into ${dir}")
  endif()
endfunction()
rgw_unpack(${RGW_GLFW_TARBALL} glfw-3.3.8)
rgw_unpack(${RGW_IMGUI_TARBALL} imgui-1.86)

# ---- GLFW 3.3.8, static -------------------------------------------------------
set(GLFW_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
set(GLFW_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(GLFW_BUILD_DOCS OFF CACHE BOOL "" FORCE)
set(GLFW_INSTALL OFF CACHE BOOL "" FORCE)
set(BUILD_SHARED_LIBS OFF CACHE BOOL "" FORCE)
add_subdirectory(${RGW_DEPS_DIR}/glfw-3.3.8 ${RGW_DEPS_DIR}/glfw-build EXCLUDE_FROM_ALL SYSTEM)

# ---- Dear ImGui 1.86 with the GLFW and OpenGL 3 back ends ----------------------
set(RGW_IMGUI_DIR ${RGW_DEPS_DIR}/imgui-1.86)
add_library(rgw_imgui STATIC
  ${RGW_IMGUI_DIR}/imgui.cpp
  ${RGW_IMGUI_DIR}/imgui_demo.cpp
  ${RGW_IMGUI_DIR}/imgui_draw.cpp
  ${RGW_IMGUI_DIR}/imgui_tables.cpp
  ${RGW_IMGUI_DIR}/imgui_widgets.cpp
  ${RGW_IMGUI_DIR}/backends/imgui_impl_glfw.cpp
  ${RGW_IMGUI_DIR}/backends/imgui_impl_opengl3.cpp)
target_include_directories(rgw_imgui SYSTEM PUBLIC ${RGW_IMGUI_DIR} ${RGW_IMGUI_DIR}/backends)
rgw_system_libs(RGW_IMGUI_SYSTEM_LIBS opengl32)
target_link_libraries(rgw_imgui PUBLIC glfw ${RGW_IMGUI_SYSTEM_LIBS})

# ---- header-only libraries from the Debian packages ---------------------------
function(rgw_link_header source name)
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "${source} is missing (install the Debian package that provides it)")
  endif()
  file(CREATE_LINK ${source} ${RGW_DEPS_INCLUDE}/${name} SYMBOLIC)
endfunction()

rgw_link_header(/usr/include/nlohmann nlohmann)
add_library(rgw_json INTERFACE)
target_include_directories(rgw_json SYSTEM INTERFACE ${RGW_DEPS_INCLUDE})

# Debian's /usr/include/httplib.h is the declaration half of a compiled
# library (libcpp-httplib.so); the cross build takes the whole header-only
# httplib.h from the source package, with Debian's patches applied.
set(RGW_HTTPLIB_SRC ${RGW_DEPS_DIR}/httplib-src)
rgw_apt_source(${RGW_HTTPLIB_SRC} ARGS cpp-httplib NEEDS cpp-httplib-0.11.4*/httplib.h)
file(GLOB RGW_HTTPLIB_HEADER ${RGW_HTTPLIB_SRC}/cpp-httplib-0.11.4*/httplib.h)
rgw_link_header(${RGW_HTTPLIB_HEADER} httplib.h)
add_library(rgw_httplib INTERFACE)
target_include_directories(rgw_httplib SYSTEM INTERFACE ${RGW_DEPS_INCLUDE})
target_compile_definitions(rgw_httplib INTERFACE _WIN32_WINNT=0x0A00)
target_link_libraries(rgw_httplib INTERFACE ws2_32)

# ---- threads: MinGW's posix thread model (winpthreads) -------------------------
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

# ---- libsodium 1.0.18 (Ed25519 and BLAKE2b for the update signature check) ----
# Debian's source package with its patches applied, compiled whole with the
# cross compiler; only the portable C code (no assembly, no CPU-specific files
# switched on), so it needs no configure run.
set(RGW_SODIUM_SRC ${RGW_DEPS_DIR}/sodium-src)
rgw_apt_source(${RGW_SODIUM_SRC} ARGS libsodium NEEDS libsodium-1.0.18/src/libsodium/include/sodium.h)
set(RGW_SODIUM_DIR ${RGW_SODIUM_SRC}/libsodium-1.0.18/src/libsodium)
file(GLOB_RECURSE RGW_SODIUM_SOURCES ${RGW_SODIUM_DIR}/*.c)
# The version header configure would write: the MSVC build's ready-made one,
# placed beside the other headers of the unpacked source (in the build folder).
file(COPY_FILE ${RGW_SODIUM_SRC}/libsodium-1.0.18/builds/msvc/version.h ${RGW_SODIUM_DIR}/include/sodium/version.h
     ONLY_IF_DIFFERENT)
add_library(rgw_sodium STATIC ${RGW_SODIUM_SOURCES})
target_include_directories(rgw_sodium SYSTEM PUBLIC ${RGW_SODIUM_DIR}/include)
target_include_directories(rgw_sodium PRIVATE ${RGW_SODIUM_DIR}/include/sodium)
target_compile_definitions(rgw_sodium PUBLIC SODIUM_STATIC)
target_compile_definitions(rgw_sodium PRIVATE CONFIGURED=1 NATIVE_LITTLE_ENDIAN=1 _WIN32_WINNT=0x0A00)
target_compile_options(rgw_sodium PRIVATE -w)
target_link_libraries(rgw_sodium PUBLIC advapi32)

# Windows system libraries of the win32 adapters, and the settings every
# Windows executable of the project shares. Only Windows' own DLLs are imported,
# those that are no KnownDLLs delay-loaded (windows-delay-load.cmake).

rgw_system_libs(RGW_PLATFORM_SYSTEM_LIBS
  kernel32 user32 gdi32 shell32 ole32 advapi32 psapi uuid version iphlpapi ws2_32 winhttp bcrypt winmm wintrust crypt32
  oleaut32 taskschd windowscodecs wtsapi32)
target_link_libraries(rgw_platform PUBLIC ${RGW_PLATFORM_SYSTEM_LIBS})
target_compile_definitions(rgw_platform PRIVATE
  UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
target_link_libraries(rgw_core PUBLIC ws2_32)

# Statically linked (no MinGW runtime DLLs to ship beside the exe). gui selects
# the GUI subsystem (no console window); test executables stay console programs.
function(rgw_windows_executable target)
  cmake_parse_arguments(ARG "CONSOLE" "" "" ${ARGN})
  target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
  if(NOT ARG_CONSOLE)
    target_link_options(${target} PRIVATE -mwindows)
  endif()
endfunction()

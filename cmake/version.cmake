# The program's version: "1.15." and the build's date and time, YYMMDD.HHMM,
# taken once when the build is configured. versionText() formats the same
# stamp (handed to version.cpp in the compiler's __DATE__/__TIME__ form), and
# the Windows version resource uses RGW_VERSION_TEXT and RGW_VERSION_NUMBERS,
# so the exe's properties and the program say the same.
set(RGW_VERSION_MAJOR 1)
set(RGW_VERSION_MINOR 15)

string(TIMESTAMP rgw_stamp "%y %m %d %H %M %S %b %Y")
string(REPLACE " " ";" rgw_stamp "${rgw_stamp}")
list(GET rgw_stamp 0 rgw_yy)
list(GET rgw_stamp 1 rgw_mm)
list(GET rgw_stamp 2 rgw_dd)
list(GET rgw_stamp 3 rgw_hh)
list(GET rgw_stamp 4 rgw_min)
list(GET rgw_stamp 5 rgw_ss)
list(GET rgw_stamp 6 rgw_mon)
list(GET rgw_stamp 7 rgw_year)

set(RGW_VERSION_TEXT "${RGW_VERSION_MAJOR}.${RGW_VERSION_MINOR}.${rgw_yy}${rgw_mm}${rgw_dd}.${rgw_hh}${rgw_min}")
# A version resource holds four 16-bit numbers, too small for YYMMDD: the
# third is YYMM and the fourth DDHH (leading zeros dropped).
math(EXPR rgw_build "${rgw_yy}${rgw_mm}" OUTPUT_FORMAT DECIMAL)
math(EXPR rgw_revision "${rgw_dd}${rgw_hh}" OUTPUT_FORMAT DECIMAL)
set(RGW_VERSION_NUMBERS "${RGW_VERSION_MAJOR},${RGW_VERSION_MINOR},${rgw_build},${rgw_revision}")

set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/common/version.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "RGW_BUILD_DATE=\"${rgw_mon} ${rgw_dd} ${rgw_year}\"" "RGW_BUILD_TIME=\"${rgw_hh}:${rgw_min}:${rgw_ss}\"")
message(STATUS "Rigwarden version: ${RGW_VERSION_TEXT}")

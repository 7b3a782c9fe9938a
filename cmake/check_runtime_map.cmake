# Fails the build when the program's link map shows a library default that app/runtime_overrides.cpp
# or rtl/format.cpp replaces: the demangler, the verbose terminate handler, libstdc++'s throw
# helpers, or MinGW's printf engine. Usage: cmake -DMAP=engine_setup.map -P check_runtime_map.cmake
file(READ "${MAP}" map)
string(FIND "${map}" "Discarded input sections" end)
string(SUBSTRING "${map}" 0 ${end} included)
foreach(member cp-demangle.o vterminate.o functexcept.o mingw_pformat.o)
  string(FIND "${included}" "${member})" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${member} is linked into the program again: a replaced library default no longer takes effect")
  endif()
endforeach()

# Fails the build when the program's link map shows a library default that app/runtime_overrides.cpp
# or rtl/format.cpp replaces: the demangler, the verbose terminate handler, libstdc++'s throw
# helpers, libgcc's index of call-frame records, the per-thread exception state and the emulated
# thread storage it needs, MinGW's fixer of undeclared data imports and its math-error report, or
# MinGW's printf engine; or when the program has data imports to fix after all.
# Usage: cmake -DMAP=engine_setup.map -P check_runtime_map.cmake
file(READ "${MAP}" map)
string(FIND "${map}" "Discarded input sections" end)
string(SUBSTRING "${map}" 0 ${end} included)
foreach(member cp-demangle.o vterminate.o functexcept.o unwind-dw2-fde.o eh_globals.o emutls.o pseudo-reloc.o
        merr.o mingw_pformat.o)
  string(FIND "${included}" "${member})" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${member} is linked into the program again: a replaced library default no longer takes effect")
  endif()
endforeach()
# The linker puts the places to fix between these two symbols; the replaced fixer does nothing.
string(REGEX MATCH "(0x[0-9a-f]+) +__RUNTIME_PSEUDO_RELOC_LIST__ = " list_start "${map}")
set(list_start "${CMAKE_MATCH_1}")
string(REGEX MATCH "(0x[0-9a-f]+) +__RUNTIME_PSEUDO_RELOC_LIST_END__ = " list_end "${map}")
set(list_end "${CMAKE_MATCH_1}")
if(list_start STREQUAL "" OR NOT list_start STREQUAL list_end)
  message(FATAL_ERROR "The program imports data without declaring it so (places to fix from ${list_start} to ${list_end}); declare it dllimport")
endif()

# Cross-compiles for 32-bit Windows with Debian's mingw-w64 and runs the results under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TRIPLE i686-w64-mingw32)
# The thread model of the compiler and its run-time: posix for the tests, whose GoogleTest needs
# std::mutex; win32 for the shipped program (see the top CMakeLists.txt).
if(NOT ENGINE_THREAD_MODEL)
  set(ENGINE_THREAD_MODEL posix)
endif()
set(CMAKE_C_COMPILER ${TRIPLE}-gcc-${ENGINE_THREAD_MODEL})
set(CMAKE_CXX_COMPILER ${TRIPLE}-g++-${ENGINE_THREAD_MODEL})
set(CMAKE_RC_COMPILER ${TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Every target-side executable (tests included) runs through Wine in the build's own prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)

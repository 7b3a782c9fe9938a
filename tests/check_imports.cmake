# Fails unless the executable imports from system DLLs alone (the compiler's run-times are linked
# in), and only functions that the oldest Windows it is for already has. Every import is listed
# below with the first Windows that has it, so that a new one fails here until someone has looked
# it up and added it.
cmake_policy(SET CMP0057 NEW)
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${EXE}")
endif()

# The oldest Windows the program is for: Vista (6.0), set by the newest import below.
set(floor 6.0)
# Windows 2000 or older (5.0), XP (5.1), XP SP1 (5.1.1), Vista (6.0).
set(since_6.0 CompareStringOrdinal GetFileInformationByHandleEx GetFinalPathNameByHandleW GetTickCount64 OpenFileById
  SetFileInformationByHandle)
set(since_5.1.1 SetDllDirectoryA)
set(since_5.1 AddVectoredExceptionHandler GetModuleHandleExA RemoveVectoredExceptionHandler)
set(since_5.0
  # ntdll
  NtQueryInformationFile
  # shell32
  CommandLineToArgvW
  # advapi32
  ConvertSidToStringSidW ConvertStringSecurityDescriptorToSecurityDescriptorW GetAce GetSecurityInfo
  GetTokenInformation LookupAccountSidW OpenProcessToken RegOpenKeyExW RegQueryValueExW
  DeregisterEventSource RegCloseKey RegCreateKeyExA RegOpenKeyExA RegSetValueExA RegisterEventSourceW ReportEventW
  # user32
  wsprintfW CloseDesktop GetProcessWindowStation GetThreadDesktop GetUserObjectInformationW MessageBoxW OpenInputDesktop
  # kernel32
  CreateDirectoryW CreateProcessW FormatMessageW GetCommandLineW GetConsoleMode GetExitCodeProcess GetFileAttributesW
  GetFullPathNameW GetModuleHandleW GetStdHandle IsDBCSLeadByteEx LoadLibraryW LocalFree WriteConsoleW
  CloseHandle CreateEventA CreateFileA CreateFileW CreateSemaphoreA CreateSemaphoreW DeleteCriticalSection DuplicateHandle
  EnterCriticalSection ExitProcess FileTimeToDosDateTime FileTimeToLocalFileTime FileTimeToSystemTime
  FindClose FindFirstFileA FlushFileBuffers FreeLibrary GetACP GetCurrentProcess GetCurrentProcessId
  GetCurrentThread GetCurrentThreadId GetFileAttributesA GetFileInformationByHandle ProcessIdToSessionId GetFileSizeEx GetFileType
  GetHandleInformation GetLastError GetModuleFileNameW GetModuleHandleA GetProcAddress
  GetProcessAffinityMask GetStartupInfoA GetSystemDirectoryW GetSystemTimeAsFileTime GetThreadContext
  GetThreadPriority InitializeCriticalSection IsDebuggerPresent IsProcessorFeaturePresent
  LeaveCriticalSection LoadLibraryA LoadLibraryExW MultiByteToWideChar OpenProcess OutputDebugStringA
  RaiseException ReadFile ReleaseSemaphore ResetEvent ResumeThread SetEvent SetFilePointerEx
  SetLastError SetProcessAffinityMask SetThreadContext SetThreadPriority SetUnhandledExceptionFilter
  Sleep SuspendThread TlsAlloc TlsFree TlsGetValue TlsSetValue TryEnterCriticalSection VirtualProtect
  VirtualQuery WaitForMultipleObjects WaitForSingleObject WideCharToMultiByte WriteFile)
set(levels 5.0 5.1 5.1.1 6.0)

set(allowed kernel32.dll user32.dll advapi32.dll msvcrt.dll ntdll.dll)
# A program that needs one more of the system's own DLLs names it (the deployer: shell32.dll,
# for splitting its command line by Windows' rules).
if(EXTRA_DLLS)
  list(APPEND allowed ${EXTRA_DLLS})
endif()
# objdump prints each import table as "DLL Name: x.dll" and then one row per function.
string(REGEX MATCH "The Import Tables.*" tables "${dump}")
string(REGEX REPLACE "\n[^\n]*(Delay Import|The Export|PE File Base)[^\n]*.*" "" tables "${tables}")
string(REPLACE "\n" ";" rows "${tables}")
set(dll "")
set(seen_dll FALSE)
foreach(row IN LISTS rows)
  if(row MATCHES "DLL Name: (.+)")
    string(TOLOWER "${CMAKE_MATCH_1}" dll)
    string(STRIP "${dll}" dll)
    set(seen_dll TRUE)
    message(STATUS "imports ${dll}")
    if(NOT dll IN_LIST allowed)
      message(FATAL_ERROR "${EXE} imports ${dll}, which a bare Windows does not have for certain")
    endif()
  elseif(dll AND NOT dll STREQUAL "msvcrt.dll" AND row MATCHES "^[ \t]+[0-9a-f]+[ \t]+[0-9]+[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
    # msvcrt.dll is the system's own C library, with the same old functions on every Windows.
    set(function ${CMAKE_MATCH_1})
    set(since "")
    foreach(level IN LISTS levels)
      if(function IN_LIST since_${level})
        set(since ${level})
      endif()
    endforeach()
    if(since STREQUAL "")
      list(APPEND unknown ${dll}!${function})
      continue()
    endif()
    if(since VERSION_GREATER floor)
      message(FATAL_ERROR "${EXE} imports ${dll}!${function}, which Windows ${floor} does not have")
    endif()
  endif()
endforeach()
if(unknown)
  list(JOIN unknown " " unknown)
  message(FATAL_ERROR "${EXE} imports ${unknown}, which are not in the list of imports of "
                      "tests/check_imports.cmake: add each with the first Windows that has it")
endif()
if(NOT seen_dll)
  message(FATAL_ERROR "no import table found in ${EXE}")
endif()

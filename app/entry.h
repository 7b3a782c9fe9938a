// The program's entry, wrapped so that tests can run it in-process.
#pragma once

namespace app {

// Keeps DLL loading to the system folder, loading there at once the DLLs that the message box
// would later load by name.
void RestrictDllLoading();

// Turns a failed allocation into EOutOfMemory, which the error report names.
void RaiseOutOfMemoryOnFailedAllocation();

// Restricts DLL loading, sets the allocation policy, runs the setup and reports an error that
// ends it; gives the exit status.
int RunProgram() noexcept;

}  // namespace app

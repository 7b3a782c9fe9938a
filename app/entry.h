// The program's entry, wrapped so that tests can run it in-process.
#pragma once

namespace app {

// Turns a failed allocation into EOutOfMemory, which the error report names.
void RaiseOutOfMemoryOnFailedAllocation();

// Restricts DLL loading, sets the allocation policy, runs the setup and reports an error that
// ends it; gives the exit status.
int RunProgram() noexcept;

}  // namespace app

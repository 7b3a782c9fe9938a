// The program's entry, wrapped so that tests can run it in-process.
#pragma once

// Hardens the process, runs the setup and reports an error that ends it; gives the exit status.
int RunProgram() noexcept;

// The run's state, one instance for the whole run: the program's folder, the configuration
// file's path, the notice being built and the failure flag.
#pragma once

#include <string>

// The program's folder, ending with its separator.
extern std::string AppDir;
// AppDir and the configuration file's name; set once the required files are known to be there.
extern std::string CfgFileName;
// The missing-files notice while it is built, already in the form the message box shows.
extern std::wstring MsgText;
// Set when a required file is missing; the registry step clears and reuses it.
extern bool SetupFailed;

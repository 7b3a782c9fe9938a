// Storage of the run state.
#include "app/run_state.h"

std::string AppDir;
std::string CfgFileName;
std::wstring MsgText;
bool SetupFailed = false;

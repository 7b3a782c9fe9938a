// The deployment: the engine's nine files and the setup program copied from the deployer's own
// folder into a target folder, the setup run there, and its registration checked.
#pragma once

#include <string>
#include <vector>

namespace deploy {

// Deploys to the one folder that arguments name (the command line without the program's own
// name), telling the outcome on the error output and in an event; gives the exit status.
int Deploy(const std::vector<std::wstring>& arguments) noexcept;

// The command line's arguments after the program's name, split by Windows' own rules.
std::vector<std::wstring> CommandLineArguments();

// The program: the DLL search kept to the system folder, then the deployment its command line
// asks for; gives the exit status.
int RunDeployer() noexcept;

}  // namespace deploy

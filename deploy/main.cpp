// Console entry point: engine_deploy.exe TARGET-FOLDER.
#include "deploy/deployer.h"

int main() {
  return deploy::RunDeployer();
}

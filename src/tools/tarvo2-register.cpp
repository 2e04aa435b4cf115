// Records the installation in the settings store; run by the installer.
#include "platform/Registration.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return platform::RunRegistrationTool(arguments, std::cout, std::cerr);
}

#pragma once
// The texts of --help (the program's and each command's) and --version.

#include <string>

#include "cli/invocation.h"

std::string program_help();
std::string command_help(Command command);
// "flowtool-cli 1.0.2"
std::string version_text();

// The program's arguments.
#pragma once

#include <string>
#include <vector>

// The arguments after the program name as the shell passed them, without
// empty ones (an empty pair of quotes separates, it is no argument).
std::vector<std::string> ArgumentsFromArgv(int Argc, const char* const* Argv);

// Splits a raw command line the way the program reads one where the system
// passes it whole: arguments are separated by runs of blanks, tabs and other
// control characters; double quotes may enclose any part of an argument,
// separators included, and are removed; an argument left empty (such as a
// lone pair of quotes) is no argument. The program name is the first element.
std::vector<std::string> SplitCommandLine(const std::string& CommandLine);

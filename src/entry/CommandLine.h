// SPDX-License-Identifier: GPL-2.0-or-later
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

// What the arguments ask for. Options come before the file, GNU style:
// --help and --version print their text on standard output and end at once
// (no window, no display needed); any other argument that begins with a dash
// before "--" is an option the program does not know. "--" ends the
// options, so that a file whose name begins with a dash can be named; a
// lone "-" is a file name.
struct TCommandLine {
  enum class TRequest { Play, Help, Version, UnknownOption };
  TRequest Request = TRequest::Play;
  // For Play: the arguments that name files, as the window reads its
  // command line (none, one, or more, which open nothing).
  std::vector<std::string> Files;
  // For UnknownOption: the option as given.
  std::string Option;
};
TCommandLine ParseCommandLine(const std::vector<std::string>& Arguments);

// The texts of --help and --version, and the line for an unknown option, for
// the program named ProgramName at Version.
std::string HelpText(const std::string& ProgramName);
std::string VersionText(const std::string& ProgramName, const std::string& Version);
std::string UnknownOptionText(const std::string& ProgramName, const std::string& Option);

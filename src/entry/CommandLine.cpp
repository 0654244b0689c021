// SPDX-License-Identifier: GPL-2.0-or-later
#include "entry/CommandLine.h"

// Argv[0] is skipped, and so is any null or empty argument, so a lone "" yields no file at all.
std::vector<std::string> ArgumentsFromArgv(int Argc, const char* const* Argv) {
  std::vector<std::string> Arguments;
  for (int I = 1; I < Argc; ++I)
    if (Argv[I] && *Argv[I]) Arguments.emplace_back(Argv[I]);
  return Arguments;
}

std::vector<std::string> SplitCommandLine(const std::string& CommandLine) {
  // Any byte up to space separates arguments, including control characters. The unsigned cast
  // keeps bytes above 127 as text.
  auto IsSeparator = [](char C) { return static_cast<unsigned char>(C) <= ' '; };
  std::vector<std::string> Arguments;
  std::size_t I = 0;
  const std::size_t N = CommandLine.size();
  while (I < N) {
    while (I < N && IsSeparator(CommandLine[I])) ++I;
    std::string Argument;
    while (I < N && !IsSeparator(CommandLine[I])) {
      // A quoted run keeps its spaces, and the quotes themselves are dropped. It joins the text
      // beside it, so a"b c"d gives "ab cd". An unclosed quote runs to the end.
      if (CommandLine[I] == '"') {
        ++I;
        while (I < N && CommandLine[I] != '"') Argument += CommandLine[I++];
        if (I < N) ++I;  // the closing quote
      } else {
        Argument += CommandLine[I++];
      }
    }
    // Empty results are dropped, so a bare "" or trailing separators add nothing.
    if (!Argument.empty()) Arguments.push_back(Argument);
  }
  return Arguments;
}

TCommandLine ParseCommandLine(const std::vector<std::string>& Arguments) {
  TCommandLine Result;
  // After the first "--", every argument is a file, including a later "--" or names starting with
  // a dash.
  bool Options = true;
  for (const std::string& Argument : Arguments) {
    if (Options && Argument == "--") {
      Options = false;
    } else if (Options && Argument.size() > 1 && Argument[0] == '-') {
      if (Argument == "--help")
        Result.Request = TCommandLine::TRequest::Help;
      else if (Argument == "--version")
        Result.Request = TCommandLine::TRequest::Version;
      else {
        // The option is kept exactly as given, for example "-x", so UnknownOptionText can quote
        // it.
        Result.Request = TCommandLine::TRequest::UnknownOption;
        Result.Option = Argument;
      }
      // The first option decides, as with GNU programs: what follows it is
      // not looked at.
      Result.Files.clear();
      return Result;
    } else {
      // Every file is collected here. With no arguments, Files stays empty and Request keeps its
      // default.
      Result.Files.push_back(Argument);
    }
  }
  return Result;
}

// ProgramName appears in both usage lines and in the man page reference.
std::string HelpText(const std::string& ProgramName) {
  return "Usage: " + ProgramName + " [FILE]\n" + "  or:  " + ProgramName + " -- FILE\n" +
         "Plays one presentation video full screen: a borderless, black window above\n"
         "the others, the video in a 1024 x 768 area in its middle, and a control bar\n"
         "along the bottom edge. Esc or the exit button ends it.\n"
         "\n"
         "With no FILE, plays video.wmv from the current directory. Two or more files\n"
         "open nothing. Put -- before a FILE whose name begins with a dash.\n"
         "\n"
         "      --help     display this help and exit\n"
         "      --version  output version information and exit\n"
         "\n"
         "Exit status:\n"
         "  0   the window was closed (Esc or the exit button)\n"
         "  1   playback never started: the file is missing or unplayable, the\n"
         "      screen is smaller than 1024 x 768, or the arguments are wrong\n"
         "  75  no display could be reached, or it went away: worth trying again\n"
         "\n"
         "Full documentation: man " +
         ProgramName + "\n";
}

std::string VersionText(const std::string& ProgramName, const std::string& Version) {
  return ProgramName + " (Corvelle Player) " + Version + "\n" +
         "Copyright (C) 2026 Corvelle Player maintainers\n"
         "License GPL-2.0-or-later: GNU GPL version 2 or later <https://gnu.org/licenses/gpl.html>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

// The message also tells a user whose file name starts with a dash to put -- before it.
std::string UnknownOptionText(const std::string& ProgramName, const std::string& Option) {
  return ProgramName + ": unrecognized option '" + Option + "'\n" + "Try '" + ProgramName +
         " --help' for more information; put -- before a file whose name begins with a dash.\n";
}

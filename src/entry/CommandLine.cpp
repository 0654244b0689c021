#include "entry/CommandLine.h"

std::vector<std::string> ArgumentsFromArgv(int Argc, const char* const* Argv) {
  std::vector<std::string> Arguments;
  for (int I = 1; I < Argc; ++I)
    if (Argv[I] && *Argv[I]) Arguments.emplace_back(Argv[I]);
  return Arguments;
}

std::vector<std::string> SplitCommandLine(const std::string& CommandLine) {
  auto IsSeparator = [](char C) { return static_cast<unsigned char>(C) <= ' '; };
  std::vector<std::string> Arguments;
  std::size_t I = 0;
  const std::size_t N = CommandLine.size();
  while (I < N) {
    while (I < N && IsSeparator(CommandLine[I])) ++I;
    std::string Argument;
    while (I < N && !IsSeparator(CommandLine[I])) {
      if (CommandLine[I] == '"') {
        ++I;
        while (I < N && CommandLine[I] != '"') Argument += CommandLine[I++];
        if (I < N) ++I;  // the closing quote
      } else {
        Argument += CommandLine[I++];
      }
    }
    if (!Argument.empty()) Arguments.push_back(Argument);
  }
  return Arguments;
}

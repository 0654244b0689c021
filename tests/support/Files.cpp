// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/Files.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test {

std::string ReadFile(const std::string& Path) {
  // The open is not checked: an unreadable path gives an empty result rather than an error.
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

void WriteFile(const std::string& Path, const std::string& Bytes) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out << Bytes;
  // The stream's failbit stays set after a failed open or write, so flush reports either.
  if (!Out.flush()) throw std::runtime_error("Cannot write " + Path);
}

std::map<std::string, std::string> FolderSnapshot(const std::string& Root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> Entries;
  auto Note = [&](const fs::path& Path) {
    struct stat Info {};
    // lstat describes symbolic links themselves, not their targets; an entry that vanishes
    // meanwhile is skipped.
    if (lstat(Path.c_str(), &Info) != 0) return;
    std::ostringstream Line;
    // Mode in octal (type and permission bits), size, then modification time as
    // seconds.nanoseconds; the root's own key is ".".
    Line << std::oct << Info.st_mode << std::dec << " " << Info.st_size << " " << Info.st_mtim.tv_sec << "."
         << Info.st_mtim.tv_nsec;
    Entries[fs::relative(Path, Root).string()] = Line.str();
  };
  Note(Root);
  for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Root)) Note(Entry.path());
  return Entries;
}

}  // namespace test

// SPDX-License-Identifier: GPL-2.0-or-later
// Writes the application icon as PNG files for installation, with the black
// beside the strip transparent:
//   MakeIcons OUTDIR SIZE...   ->   OUTDIR/SIZExSIZE/corvelle-player.png for each SIZE
// Each SIZE is a multiple of 16 (the icon is drawn on a 16 x 16 grid).
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "assets/BarImages.h"
#include "assets/Png.h"

namespace {

bool MakeDirectory(const std::string& Path) {
  return mkdir(Path.c_str(), 0755) == 0 || errno == EEXIST;
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc < 3) {
    std::fprintf(stderr, "usage: MakeIcons OUTDIR SIZE...\n");
    return 2;
  }
  const std::string Out = Argv[1];
  if (!MakeDirectory(Out)) {
    std::fprintf(stderr, "MakeIcons: cannot make %s\n", Out.c_str());
    return 1;
  }
  for (int I = 2; I < Argc; ++I) {
    char* End = nullptr;
    const long Size = std::strtol(Argv[I], &End, 10);
    if (*End != '\0' || Size < 16 || Size > 1024 || Size % 16 != 0) {
      std::fprintf(stderr, "MakeIcons: %s is not a multiple of 16 from 16 to 1024\n", Argv[I]);
      return 2;
    }
    const std::string Dir = Out + "/" + std::to_string(Size) + "x" + std::to_string(Size);
    const std::string File = Dir + "/corvelle-player.png";
    if (!MakeDirectory(Dir) || !assets::WritePng(File, *assets::Icon(int(Size)), assets::IconAlpha(int(Size)))) {
      std::fprintf(stderr, "MakeIcons: cannot write %s\n", File.c_str());
      return 1;
    }
  }
  return 0;
}

// Writes the application icon as PNG files for installation:
//   MakeIcons OUTDIR   ->   OUTDIR/16x16/corvelle-player.png, OUTDIR/32x32/corvelle-player.png
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "assets/BarImages.h"
#include "assets/Png.h"

int main(int Argc, char** Argv) {
  if (Argc != 2) {
    std::fprintf(stderr, "usage: MakeIcons OUTDIR\n");
    return 2;
  }
  const std::string Out = Argv[1];
  mkdir(Out.c_str(), 0755);
  for (int Size : {16, 32}) {
    const std::string Dir = Out + "/" + std::to_string(Size) + "x" + std::to_string(Size);
    mkdir(Dir.c_str(), 0755);
    if (!assets::WritePng(Dir + "/corvelle-player.png", *assets::Icon(Size))) {
      std::fprintf(stderr, "MakeIcons: cannot write %s\n", Dir.c_str());
      return 1;
    }
  }
  return 0;
}

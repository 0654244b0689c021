// The program entry: the real window system and media engine.
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "entry/CommandLine.h"
#include "entry/Program.h"
#include "media/MediaPlayer.h"
#include "media/mpv/MpvDevice.h"
#include "ui/sdl/SdlPlatform.h"

#ifdef _WIN32
#include <windows.h>
#else
// The version record, which the Windows build carries as its resource: here
// it is kept in the binary as text, so that `strings` finds it.
[[gnu::used]] static const char VersionRecord[] = "FileVersion=" CORVELLE_VERSION
                                                  "; FileDescription=Corvelle Player; InternalName=CorvellePlayer; "
                                                  "OriginalFilename=CorvellePlayer.exe";
#endif

int main(int Argc, char** Argv) {
#ifdef _WIN32
  std::vector<std::string> Arguments = SplitCommandLine(GetCommandLineA());
  if (!Arguments.empty()) Arguments.erase(Arguments.begin());
#else
  const std::vector<std::string> Arguments = ArgumentsFromArgv(Argc, Argv);
#endif
  std::unique_ptr<ui::TSdlPlatform> Platform;
  try {
    Platform = std::make_unique<ui::TSdlPlatform>();
  } catch (const std::exception& E) {
    // No window system to show a box on: standard error is all there is.
    std::fprintf(stderr, "CorvellePlayer: %s\n", E.what());
    return ExitNoDisplay;
  }
  ui::TSdlPlatform* Window = Platform.get();
  media::SetMediaDeviceFactory([Window]() -> std::unique_ptr<media::IMediaDevice> {
    return std::make_unique<media::TMpvDevice>([Window] { Window->Wake(); });
  });
  const int Status = RunProgram(*Platform, Arguments);
  media::SetMediaDeviceFactory(nullptr);
  return Status;
}

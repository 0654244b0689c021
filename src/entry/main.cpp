// SPDX-License-Identifier: GPL-2.0-or-later
// The program entry: the real window system and media engine.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "entry/CommandLine.h"
#include "entry/Program.h"
#include "entry/Session.h"
#include "media/MediaPlayer.h"
#include "media/mpv/MpvDevice.h"
#include "media/mpv/MpvGlTarget.h"
#include "ui/Forms.h"
#include "ui/sdl/SdlPlatform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

// The version record, which the Windows build carries as its resource: here
// it is kept in the binary as text, so that `strings` finds it.
[[gnu::used]] static const char VersionRecord[] = "FileVersion=" CORVELLE_VERSION
                                                  "; FileDescription=Corvelle Player; InternalName=CorvellePlayer; "
                                                  "OriginalFilename=CorvellePlayer.exe";
#endif

namespace {
// The name the program gives itself in its texts: the binary's.
const char* const ProgramName = "CorvellePlayer";
}  // namespace

int main(int Argc, char** Argv) {
#ifndef _WIN32
  // Before anything opens a file or starts a thread.
  PrepareProcess();
#endif
  // SIGTERM and SIGINT end the program as a close of its window does; the
  // platform is woken once it exists. Should the program not end in time,
  // the status is the one a close would have earned: 0 once playback has
  // started, 1 before.
  std::mutex PlatformLock;
  ui::IPlatform* Woken = nullptr;
  std::atomic<bool> Started{false};
  const TStopSignals Signals(
      [&] {
        std::lock_guard<std::mutex> Lock(PlatformLock);
        ui::RequestQuit(Woken);
      },
      [&] { return Started ? 0 : 1; });
#ifdef _WIN32
  std::vector<std::string> Arguments = SplitCommandLine(GetCommandLineA());
  if (!Arguments.empty()) Arguments.erase(Arguments.begin());
#else
  const std::vector<std::string> Arguments = ArgumentsFromArgv(Argc, Argv);
#endif
  // --help, --version and unknown options are answered on the standard
  // streams alone, before any window system is looked for.
  const TCommandLine Line = ParseCommandLine(Arguments);
  switch (Line.Request) {
    case TCommandLine::TRequest::Help:
    case TCommandLine::TRequest::Version: {
      const std::string Text = Line.Request == TCommandLine::TRequest::Help
                                   ? HelpText(ProgramName)
                                   : VersionText(ProgramName, CORVELLE_VERSION);
      if (std::fputs(Text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
      // A closed or full standard output: the text did not arrive.
      std::fprintf(stderr, "%s: write error\n", ProgramName);
      return 1;
    }
    case TCommandLine::TRequest::UnknownOption:
      std::fputs(UnknownOptionText(ProgramName, Line.Option).c_str(), stderr);
      return 1;
    case TCommandLine::TRequest::Play:
      break;
  }
  // The way pictures go to the screen: GL on the graphics card where the
  // driver is a hardware one (auto, the default), or either way forced.
  // Naming it, auto included, also reports the way taken.
  const char* Output = std::getenv("CORVELLE_VIDEO_OUTPUT");
  ui::TVideoOutputChoice Choice = ui::TVideoOutputChoice::Auto;
  if (Output && std::strcmp(Output, "gl") == 0)
    Choice = ui::TVideoOutputChoice::Gl;
  else if (Output && std::strcmp(Output, "software") == 0)
    Choice = ui::TVideoOutputChoice::Software;
  else if (Output && *Output && std::strcmp(Output, "auto") != 0)
    ui::LogMessage(std::string("CORVELLE_VIDEO_OUTPUT=") + Output + " is none of gl, software and auto: auto");
  std::unique_ptr<ui::TSdlPlatform> Platform;
  try {
    // The display lost later, in any state: nothing can be shown or closed
    // any more, so the program ends at once, with the status a supervisor
    // retries (the display server restarting).
    Platform = std::make_unique<ui::TSdlPlatform>(
        [] {
          static const char Text[] = "CorvellePlayer: The display has gone away\n";
          (void)!write(STDERR_FILENO, Text, sizeof Text - 1);
          _exit(ExitNoDisplay);
        },
        Choice, Output != nullptr && *Output != '\0');
  } catch (const std::exception& E) {
    // No window system to show a box on: standard error is all there is.
    std::fprintf(stderr, "CorvellePlayer: %s\n", E.what());
    return ExitNoDisplay;
  }
  ui::TSdlPlatform* Window = Platform.get();
  // Made when a file is opened, by then in the main window: a device renders
  // through the window's GL video output where the window took the GL path.
  media::SetMediaDeviceFactory([Window]() -> std::unique_ptr<media::IMediaDevice> {
    std::unique_ptr<media::IMpvTarget> Target;
    if (ui::IGlVideoOutput* Gl = Window->GlVideoOutput())
      Target = std::make_unique<media::TMpvGlTarget>(*Gl, [](const std::string& Line) { ui::LogMessage(Line); });
    return std::make_unique<media::TMpvDevice>([Window] { Window->Wake(); }, 15000, std::move(Target));
  });
  {
    std::lock_guard<std::mutex> Lock(PlatformLock);
    Woken = Window;
  }
  const int Status = RunProgram(*Platform, Line.Files, [&] { Started = true; });
  {
    std::lock_guard<std::mutex> Lock(PlatformLock);
    Woken = nullptr;
  }
  media::SetMediaDeviceFactory(nullptr);
  return Status;
}

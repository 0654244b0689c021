// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/ProgramChild.h"

#include <unistd.h>

#include <memory>
#include <sstream>
#include <thread>

#include "entry/Program.h"
#include "media/MediaPlayer.h"
#include "media/mpv/MpvDevice.h"
#include "support/Harness.h"

namespace test {

namespace {

using TClock = std::chrono::steady_clock;

// The program's engine, playing at a test's speed from the open on.
class TSpedUpDevice : public media::TMpvDevice {
 public:
  // Speed is stored here and applied after each Open, so every file the program opens plays at the
  // test's speed.
  TSpedUpDevice(std::function<void()> Wake, double Speed) : TMpvDevice(std::move(Wake)), FSpeed(Speed) {}
  // Calls the base Open first, then sets the speed on the now open engine; at 1.0 no extra call is
  // made.
  void Open(const std::string& Path) override {
    TMpvDevice::Open(Path);
    if (FSpeed != 1.0) SetPlaybackSpeed(FSpeed);
  }

 private:
  double FSpeed;
};

// Length-prefixed fields, so that any bytes survive.
void Put(std::string& Out, const std::string& Field) {
  // Each field is its decimal byte count, a colon, then the raw bytes, with no separator after:
  // "abc" becomes "3:abc" and an empty field becomes "0:".
  Out += std::to_string(Field.size()) + ":" + Field;
}

// Reads the field starting at At and moves At just past it; for "3:abc2:de" from 0 it finds the
// colon at 1, returns "abc" and sets At to 5. It throws when no colon remains or the count runs
// past the end.
std::string Take(const std::string& In, std::size_t& At) {
  const std::size_t Colon = In.find(':', At);
  if (Colon == std::string::npos) throw std::runtime_error("the child's report is cut short");
  const std::size_t Size = std::stoul(In.substr(At, Colon - At));
  if (Colon + 1 + Size > In.size()) throw std::runtime_error("the child's report is cut short");
  At = Colon + 1 + Size;
  return In.substr(Colon + 1, Size);
}

// Runs inside the isolated child. It changes directory and user first, then installs the engine
// factory and runs the program. It writes the run's numbers as one space-separated field, followed
// by three fields for each message box.
int RunInChild(const std::vector<std::string>& Arguments, const TProgramChildOptions& Options, std::string& Out) {
  if (!Options.WorkDir.empty() && chdir(Options.WorkDir.c_str()) != 0) throw std::runtime_error("chdir");
  if (Options.AsNobody && !BecomeNobody()) throw std::runtime_error("cannot become nobody");
  ui::THeadlessPlatform Platform;
  TProgramChildRun R;
  // The factory refers to Platform and Options on this stack, so it is cleared right after
  // RunProgram returns.
  media::SetMediaDeviceFactory([&Platform, &Options]() -> std::unique_ptr<media::IMediaDevice> {
    return std::make_unique<TSpedUpDevice>([&Platform] { Platform.Wake(); }, Options.Speed);
  });
  // The first idle call is the moment the program first waits for input; the snapshot and the end
  // deadline are taken only then.
  bool FirstIdle = true;
  TClock::time_point EndDeadline;
  // Leaves Position and Length as they were (-1 by default) when there is no main form or nothing
  // is open.
  auto Stand = [](std::int32_t& Position, std::int32_t& Length) {
    if (!frmMain || !frmMain->wmvPlayer->IsOpen()) return;
    Position = frmMain->wmvPlayer->Position();
    Length = frmMain->wmvPlayer->TrackLength(0);
  };
  Platform.OnIdle = [&](std::int64_t DeadlineMs) {
    if (FirstIdle) {
      FirstIdle = false;
      R.Shown = Platform.WindowShown();
      if (frmMain) R.Mode = frmMain->wmvPlayer->Mode();
      Stand(R.Position, R.Length);
      EndDeadline = TClock::now() + Options.EndTimeout;
    }
    // Returning false ends the waiting, so without PlayToEnd the window closes at the first idle.
    if (!Options.PlayToEnd || !frmMain) return false;
    R.Ended = TfrmMainTestAccess(*frmMain).PlayState() == psEnded;
    if (R.Ended || TClock::now() >= EndDeadline) {
      Stand(R.EndPosition, R.EndLength);
      return false;
    }
    // The engine plays in real time; the player's tick runs on the headless
    // clock, which follows along here.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Only a non-negative deadline moves the manual clock, so the player's timer comes due as real
    // playback goes on.
    if (DeadlineMs >= 0) Platform.ManualClock().AdvanceTo(DeadlineMs);
    return true;
  };
  const int Status = RunProgram(Platform, Arguments);
  media::SetMediaDeviceFactory(nullptr);
  std::ostringstream Fields;
  // The booleans stream as 0 and 1, which the parent reads back with >> in the same order.
  Fields << R.Shown << ' ' << R.Mode << ' ' << R.Position << ' ' << R.Length << ' ' << R.Ended << ' ' << R.EndPosition
         << ' ' << R.EndLength;
  Put(Out, Fields.str());
  for (const ui::TMessageRecord& M : Platform.Messages) {
    Put(Out, std::to_string(int(M.Kind)));
    Put(Out, M.Title);
    Put(Out, M.Text);
  }
  return Status;
}

}  // namespace

// When the child left no output, the numbers keep their defaults (-1 or false) and Messages stays
// empty.
TProgramChildRun RunProgramChild(const std::vector<std::string>& Arguments, const TProgramChildOptions& Options) {
  TProgramChildRun R;
  R.Child = RunIsolated([&](std::string& Out) { return RunInChild(Arguments, Options, Out); }, Options.Limit);
  if (R.Child.Output.empty()) return R;
  std::size_t At = 0;
  std::istringstream Fields(Take(R.Child.Output, At));
  Fields >> R.Shown >> R.Mode >> R.Position >> R.Length >> R.Ended >> R.EndPosition >> R.EndLength;
  // Messages come as triples of kind, title and text until the output ends; an incomplete triple
  // throws from Take.
  while (At < R.Child.Output.size()) {
    ui::TMessageRecord M;
    M.Kind = ui::TMessageKind(std::stoi(Take(R.Child.Output, At)));
    M.Title = Take(R.Child.Output, At);
    M.Text = Take(R.Child.Output, At);
    R.Messages.push_back(std::move(M));
  }
  return R;
}

}  // namespace test

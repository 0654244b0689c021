// SPDX-License-Identifier: GPL-2.0-or-later
// The real program when its surroundings fail: the media file taken away
// while it plays, no sound device, no display, a file name that is not
// UTF-8. Each ends as the program promises, without a crash or a hang.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "entry/Program.h"
#include "support/Clips.h"
#include "support/RealPlayer.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::TRealPlayer;
using test::VideoArea1024;

namespace {

// A copy of the sample in the clips' folder, for a test to take away.
std::string CopyOfSample(const std::string& Name) {
  const std::string Path = test::ClipDir() + "/" + Name;
  fs::copy_file(test::SamplePath(), Path, fs::copy_options::overwrite_existing);
  return Path;
}

// After the media file went away: the player runs on with the picture
// standing, the bar still works (a click on play plays again what the
// engine still has) and Esc ends the program with status 0, with nothing
// said.
void ExpectUsableAfterwards(TRealPlayer& P) {
  EXPECT_TRUE(P.Player->Running()) << P.Player->Stderr();
  P.ClickAt(14, 759);
  EXPECT_TRUE(P.PictureMoves(VideoArea1024)) << "play does not play any more";
  EXPECT_TRUE(P.Player->Running()) << P.Player->Stderr();
  P.Input.MouseMove(500, 300);
  P.Input.Key("Escape");
  EXPECT_EQ(P.Player->Wait(10s), 0) << P.Player->Stderr();
  EXPECT_EQ(P.Player->Stderr(), "");
}

}  // namespace

// The open file stays readable after its name is gone: playback goes on.
TEST(RealFaults, TheFileDeletedWhilePlayingPlaysOn) {
  const std::string Path = CopyOfSample("deleted.wmv");
  TRealPlayer P(1024, 768, {Path});
  ASSERT_TRUE(P.WaitForWindow()) << P.Player->Stderr();
  ASSERT_TRUE(P.PictureMoves(VideoArea1024));
  ASSERT_TRUE(fs::remove(Path));
  EXPECT_TRUE(P.PictureMoves(VideoArea1024)) << "playback stopped with the name";
  P.ClickAt(14, 759);
  EXPECT_TRUE(P.PictureStill(VideoArea1024)) << "pause does not work any more";
  ExpectUsableAfterwards(P);
}

// Cut to its first 2 s while the first second plays, the media ends there:
// the picture stands still, and the window stays.
TEST(RealFaults, TheFileTruncatedWhilePlayingStopsCleanly) {
  const std::string Path = CopyOfSample("truncated.wmv");
  TRealPlayer P(1024, 768, {Path});
  ASSERT_TRUE(P.WaitForWindow()) << P.Player->Stderr();
  ASSERT_TRUE(P.PictureMoves(VideoArea1024));
  ASSERT_EQ(truncate(Path.c_str(), off_t(fs::file_size(Path) / 10)), 0);
  EXPECT_TRUE(P.PictureStill(VideoArea1024, 15s)) << "the picture never stopped";
  ExpectUsableAfterwards(P);
}

// Every sound output fails: no sound server answers and ALSA's
// configuration names no card. The video plays silently, and the sound
// libraries' complaints do not reach standard error.
TEST(RealFaults, WithoutASoundDeviceTheVideoPlaysSilently) {
  const std::string Empty = test::ClipDir() + "/empty-runtime";
  fs::create_directories(Empty);
  const std::string AlsaConfig = test::ClipDir() + "/asound.conf";
  std::ofstream(AlsaConfig) << "# no cards, no devices\n";
  TRealPlayer P(1024, 768, {test::ClipPath(test::TClip::Wmv)}, "",
                {"PULSE_SERVER=unix:" + Empty + "/no-pulse", "PIPEWIRE_REMOTE=" + Empty + "/no-pipewire",
                 "ALSA_CONFIG_PATH=" + AlsaConfig, "XDG_RUNTIME_DIR=" + Empty});
  ASSERT_TRUE(P.WaitForWindow()) << P.Player->Stderr();
  EXPECT_TRUE(P.PictureMoves(VideoArea1024)) << "the video does not play";
  P.Input.MouseMove(500, 300);
  P.Input.Key("Escape");
  EXPECT_EQ(P.Player->Wait(10s), 0) << P.Player->Stderr();
  EXPECT_EQ(P.Player->Stderr(), "");
}

// A machine without any font: the player plays, its bar works without the
// readout's text, and one line on standard error says that the text cannot
// be drawn, although the readout changes every second.
TEST(RealFaults, WithoutFontsItPlaysAndSaysOnceThatItCannotDrawText) {
  const std::string NoFonts = test::ClipDir() + "/no-fonts.conf";
  std::ofstream(NoFonts) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig/>\n";
  TRealPlayer P(1024, 768, {test::SamplePath()}, "", {"FONTCONFIG_FILE=" + NoFonts});
  ASSERT_TRUE(P.WaitForWindow()) << P.Player->Stderr();
  ASSERT_TRUE(P.WaitBar(true, 10s));
  EXPECT_TRUE(P.PictureMoves(VideoArea1024)) << "the video does not play";
  std::this_thread::sleep_for(2500ms);  // the readout shows two more seconds
  P.ClickAt(14, 759);
  EXPECT_TRUE(P.PictureStill(VideoArea1024)) << "pause does not work";
  P.Input.Key("Escape");
  EXPECT_EQ(P.Player->Wait(10s), 0) << P.Player->Stderr();
  const std::string Said = P.Player->Stderr();
  EXPECT_EQ(Said.rfind("CorvellePlayer: Cannot draw the text \"", 0), 0u) << Said;
  EXPECT_NE(Said.find("in the font \"Arial\" (no usable font)"), std::string::npos) << Said;
  EXPECT_EQ(Said.find('\n'), Said.size() - 1) << Said;
}

// Without a display there is nothing to show a box on: one line on standard
// error says so, and the program ends by itself, not by a signal, with the
// status of its own that a supervisor retries (ExitNoDisplay, not 1), also
// when a file is given.
TEST(RealFaults, WithoutADisplayOneLineAndTheNoDisplayStatus) {
  for (const std::vector<std::string>& Arguments : {std::vector<std::string>{}, {test::SamplePath()}}) {
    SCOPED_TRACE(Arguments.size());
    test::TProcess Player(test::PlayerPath(), Arguments, "", test::ClipDir(), {"WAYLAND_DISPLAY"});
    EXPECT_EQ(Player.Wait(10s), ExitNoDisplay) << Player.Stderr();
    const std::string Said = Player.Stderr();
    EXPECT_EQ(Said.rfind("CorvellePlayer: Cannot open a display", 0), 0u) << Said;
    EXPECT_EQ(Said.find('\n'), Said.size() - 1) << Said;
  }
}

namespace {

// The screen once the box on it has been drawn and stays as it is.
test::TScreenImage SettledBox(TRealPlayer& P) {
  test::TScreenImage Last;
  return test::GrabScreenWhen(P.X.Display(), [&](const test::TScreenImage& I) {
    const bool Drawn = (I.Pixel(I.Width / 2, I.Height / 2) & 0xFFFFFF) != 0xFFFFFF;
    const bool Same = Drawn && I.Pixels == Last.Pixels;
    Last = I;
    return Same;
  });
}

}  // namespace

// A missing file whose name is not UTF-8: the box shows each byte that is
// no UTF-8 as U+FFFD, exactly as the same name spelled with U+FFFD shows,
// instead of leaving letters out; standard error keeps the bytes. Both
// boxes can be answered, and the program ends with status 1.
TEST(RealFaults, ANameThatIsNotUtf8ShowsReplacementCharactersInTheBox) {
  const std::string Raw = "caf\xe9 \xff\xfe.wmv";
  const std::string Spelled = "caf\uFFFD \uFFFD\uFFFD.wmv";
  test::TScreenImage Shown[2];
  for (int I = 0; I < 2; ++I) {
    const std::string& Name = I == 0 ? Raw : Spelled;
    SCOPED_TRACE(I == 0 ? "raw bytes" : "spelled");
    TRealPlayer P(1024, 768, {Name}, test::ClipDir());
    const std::string Box = P.Input.WaitForWindow("^Information$", 15s);
    ASSERT_FALSE(Box.empty()) << P.Player->Stderr();
    Shown[I] = SettledBox(P);
    P.Input.WindowFocus(Box);
    P.Input.Key("Return");
    const std::string Error = P.Input.WaitForWindow("^Corvelle Player$", 15s);
    ASSERT_FALSE(Error.empty()) << P.Player->Stderr();
    P.Input.WindowFocus(Error);
    P.Input.Key("Return");
    EXPECT_EQ(P.Player->Wait(10s), 1);
    EXPECT_EQ(P.Player->Stderr(),
              "CorvellePlayer: Unable to find \"" + Name + "\".\nCorvellePlayer: No MCI device open.\n");
  }
  EXPECT_TRUE(Shown[0].Pixels == Shown[1].Pixels) << "the boxes differ";
}

// The player's sound stream on a real PulseAudio server, as the desktop's
// volume mixer lists it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "support/Clips.h"
#include "support/Desktop.h"
#include "support/RealPlayer.h"

using namespace std::chrono_literals;

TEST(SoundServer, TheMixerNamesTheProgramAndTheFile) {
  if (test::FindProgram("pulseaudio").empty() || test::FindProgram("pactl").empty())
    GTEST_SKIP() << "pulseaudio and pactl (packages pulseaudio, pulseaudio-utils) are not installed";
  test::TSoundServer Sound;
  // A name with mpv's property syntax in it, which must stand as it is.
  const std::string Name = "Q3 review ${filename}.wmv";
  const std::string Path = test::ClipDir() + "/" + Name;
  std::filesystem::copy_file(test::SamplePath(), Path, std::filesystem::copy_options::overwrite_existing);
  test::TRealPlayer P(1024, 768, {Path}, "", {"PULSE_SERVER=" + Sound.Address()});
  ASSERT_TRUE(P.WaitForWindow()) << P.Player->Stderr();
  std::string Inputs;
  const bool Named = test::WaitUntil(
      [&] {
        Inputs = Sound.SinkInputs();
        return Inputs.find("application.name = \"Corvelle Player\"") != std::string::npos &&
               Inputs.find("media.name = \"" + Name + "\"") != std::string::npos;
      },
      10s);
  EXPECT_TRUE(Named) << Inputs << Sound.Log();
  EXPECT_EQ(Inputs.find("mpv"), std::string::npos) << Inputs;
  P.Input.Key("Escape");
  EXPECT_EQ(P.Player->Wait(10s), 0);
  std::filesystem::remove(Path);
}

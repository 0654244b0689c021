// SPDX-License-Identifier: GPL-2.0-or-later
// The player's sound stream on a real PulseAudio or PipeWire server, as the
// desktop's volume mixer lists it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "support/Clips.h"
#include "support/Desktop.h"
#include "support/RealPlayer.h"

using namespace std::chrono_literals;

using test::TSoundServerKind;

namespace {
class SoundServer : public testing::TestWithParam<TSoundServerKind> {};
}  // namespace

// The server's list of sink inputs must show the player's own application name and the file's name
// as the media name, and the word "mpv" must appear nowhere in that listing.
TEST_P(SoundServer, TheMixerNamesTheProgramAndTheFile) {
  if (!test::SoundServerInstalled(GetParam()))
    GTEST_SKIP() << test::SoundServerName(GetParam()) << " is not installed (scripts/deps)";
  test::TSoundServer Sound(GetParam());
  // A name with mpv's property syntax in it, which must stand as it is.
  const std::string Name = "Q3 review ${filename}.wmv";
  const std::string Path = test::ClipDir() + "/" + Name;
  // The sample is copied under the odd name so that this name, and not the sample's, is what
  // reaches the server; overwrite_existing replaces a copy left behind by a run that stopped
  // before removing it.
  std::filesystem::copy_file(test::SamplePath(), Path, std::filesystem::copy_options::overwrite_existing);
  // The player gets the environment from Sound.ClientEnvironment(), so its sound goes to the
  // server this test started.
  test::TRealPlayer P(1024, 768, {Path}, "", Sound.ClientEnvironment());
  ASSERT_TRUE(P.WaitForWindow()) << P.Player->Stderr();
  std::string Inputs;
  // The stream can appear after the window does, so the listing is polled for up to 10 seconds;
  // Inputs keeps the last listing so the failure messages can show it.
  const bool Named = test::WaitUntil(
      [&] {
        Inputs = Sound.SinkInputs();
        return Inputs.find("application.name = \"Corvelle Player\"") != std::string::npos &&
               Inputs.find("media.name = \"" + Name + "\"") != std::string::npos;
      },
      10s);
  EXPECT_TRUE(Named) << Inputs << Sound.Log();
  // This is checked on the last listing, whether or not the wait succeeded.
  EXPECT_EQ(Inputs.find("mpv"), std::string::npos) << Inputs;
  P.Input.Key("Escape");
  // Escape must end the player with status 0 within 10 seconds.
  EXPECT_EQ(P.Player->Wait(10s), 0);
  std::filesystem::remove(Path);
}

INSTANTIATE_TEST_SUITE_P(Desktop, SoundServer,
                         testing::Values(TSoundServerKind::PulseAudio, TSoundServerKind::PipeWire),
                         [](const testing::TestParamInfo<TSoundServerKind>& Info) {
                           // Each instance is named after its server kind.
                           return std::string(test::SoundServerName(Info.param));
                         });

// SPDX-License-Identifier: GPL-2.0-or-later
// The media player component over the fake engine.
#include <gtest/gtest.h>

#include <functional>

#include "media/MediaPlayer.h"
#include "support/Harness.h"

using namespace test;
using media::EMCIDeviceError;
using media::TMediaPlayer;

// The player is never opened. Play, pause, seek and length each throw EMCIDeviceError with the
// no-device text. Afterwards the mode is mpNotReady, the position is 0 and the engine was never
// called.
TEST(MediaPlayer, OperationsThatNeedAnOpenDeviceSayNoneIsOpen) {
  TPlayerHarness H;
  // An application is built on the harness platform before any player is made.
  ui::TApplication App(H.Platform, {});
  TMediaPlayer Player(nullptr);
  const std::pair<const char*, std::function<void()>> Operations[] = {
      {"play", [&] { Player.Play(); }},
      {"pause", [&] { Player.Pause(); }},
      {"seek", [&] { Player.SetPosition(0); }},
      {"length", [&] { Player.TrackLength(0); }},
  };
  for (const auto& Op : Operations) {
    SCOPED_TRACE(Op.first);
    try {
      Op.second();
      ADD_FAILURE() << "no failure";
    } catch (const EMCIDeviceError& E) {
      EXPECT_STREQ(E.what(), "No MCI device open");
    }
  }
  EXPECT_EQ(Player.Mode(), media::mpNotReady);
  EXPECT_EQ(Player.Position(), 0);
  EXPECT_TRUE(H.Media.Log.empty());
}

TEST(MediaPlayer, AnEngineFailureOnOpenCarriesItsTextAndLeavesNothingOpen) {
  TPlayerHarness H;
  ui::TApplication App(H.Platform, {});
  // The engine's open failure text becomes the exception's message unchanged.
  H.Media.OpenFailure = "demuxer gave up";
  TMediaPlayer Player(nullptr);
  Player.FileName = "clip.wmv";
  try {
    Player.Open();
    ADD_FAILURE() << "no failure";
  } catch (const EMCIDeviceError& E) {
    EXPECT_STREQ(E.what(), "demuxer gave up");
  }
  // After the failed open nothing is open, so Play throws just as it does on a player never
  // opened.
  EXPECT_FALSE(Player.IsOpen());
  EXPECT_THROW(Player.Play(), EMCIDeviceError);
}

TEST(MediaPlayer, AutoRewindDecidesWhetherPlayAtTheEndStartsAgain) {
  for (bool AutoRewind : {false, true}) {
    SCOPED_TRACE(AutoRewind);
    TPlayerHarness H;
    ui::TApplication App(H.Platform, {});
    H.Media.Length = 1000;
    TMediaPlayer Player(nullptr);
    Player.AutoRewind = AutoRewind;
    Player.FileName = "clip.wmv";
    Player.Open();
    // 1000 equals the length, so the player sits at the end when Play is called.
    Player.SetPosition(1000);
    // The log is cleared after open and seek, so only the calls made by Play are compared.
    H.Media.Log.clear();
    Player.Play();
    const std::vector<std::string> Expected =
        AutoRewind ? std::vector<std::string>{"Seek 0", "Play"} : std::vector<std::string>{"Play"};
    EXPECT_EQ(H.Media.Log, Expected);
  }
}

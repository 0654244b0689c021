// SPDX-License-Identifier: GPL-2.0-or-later
// Small real media files for tests, made with ffmpeg on first use into a
// temporary folder of the test process (removed when it exits), and reused
// for the rest of the run.
//
// ffmpeg is the one the build found (CORVELLE_FFMPEG), else "ffmpeg" on the
// PATH. A clip that cannot be made throws std::runtime_error with ffmpeg's
// own messages. Safe to call from several threads.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace test {

enum class TClip {
  Wmv,        // 3 s, 1024 x 768, 30 fps WMV2 moving test pattern, WMA2 440 Hz tone (ASF)
  OffsetMp4,  // 3 s, 320 x 240, 25 fps H.264 without audio whose first timestamp is 2 s
  Wav,        // 2.002 s, 48 kHz 440 Hz tone, audio only: 2002 ms is not exact in binary
  Corrupt,    // 200 kB of pseudo-random bytes, named .wmv
  Empty,      // an empty file named .wmv
  Text,       // a few lines of text named .wmv
  Playlist,   // an M3U playlist naming the Wmv clip, named .wmv
  Directory,  // a folder named .wmv holding a copy of the Wmv clip
  Fifo,       // a named pipe nobody writes to, named .wmv
  Ramp,       // 20 s, 64 x 48, 25 fps H.264 grey picture whose level is RampLevel(t)
  Long,       // 2 min, 320 x 240, 25 fps H.264 moving test pattern, AAC 440 Hz tone (MP4)
  LongGop,    // the Ramp with key frames only at 0 and 10 s, as in an encoder's default 250-frame GOP
  // A phone's portrait video: 2 s, 25 fps H.264 MP4 whose frames are stored
  // turned and whose track matrix turns them back by 90, 180 or 270 degrees
  // clockwise. Upright it is the Portrait picture. 640 x 360 as stored; the
  // Hd one 1920 x 1080.
  Rotated90,
  Rotated180,
  Rotated270,
  Rotated90Hd,
  // A WebM as a browser or screen recorder writes it while recording: 3 s,
  // 320 x 240, 25 fps VP8 and a 440 Hz Opus tone, with no length and no
  // index in its header.
  RecordedWebm,
  // Bare elementary streams without a container, 3 s at 25 fps, 320 x 240.
  RawH264,
  RawHevc,
  RawM2v,
  // PNG pictures: a header claiming 60000 x 60000 with almost no data; a
  // black 16000 x 16000 picture (a few hundred kB); a black 8200 x 4320
  // picture, wider than the player accepts.
  GiantPng,
  HugePng,
  WidePng,
  // Still presentation slides, 0.3 s of near-lossless 30 fps H.264 (BT.709)
  // of the size named: small black, red and blue text, a grid of 1-pixel
  // lines and a filled box (tests/support/make-slide). SlideSsim measures
  // how sharply a picture of one is shown.
  Slide1280x720,
  Slide1920x1080,
  Slide3840x2160,
  Slide1024x768,
};

// The upright picture of the rotated clips, 9 : 16: the top half red, the
// bottom half blue, a green band down the left sixth.
enum class TPortraitPart { Red, Blue, Green };

// The red (= green = blue) level the Ramp clip shows t seconds in, as
// converted to RGB for the screen: it rises by about 11.6 a second.
double RampLevel(double Seconds);

// The clip's absolute path, made on the first call for it.
const std::string& ClipPath(TClip Clip);

// The folder the clips are made in: a place for a test's own scratch files,
// removed with the clips. Every user may enter it.
const std::string& ClipDir();

// A name for test output, e.g. "OffsetMp4".
const char* ClipName(TClip Clip);
// GoogleTest prints parameters with it.
inline void PrintTo(TClip Clip, std::ostream* Out) {
  *Out << ClipName(Clip);
}

// The SSIM (1 is identical) of a picture shown of Slide's first frame
// against ffmpeg's own accurate Lanczos scaling of that frame to the shown
// size (tests/support/slide-ssim). Pixels: bgr0 rows of Stride bytes, of
// which the Width x Height rectangle at X, Y is the video. Throws
// std::runtime_error when ffmpeg cannot compare them.
double SlideSsim(TClip Slide, const std::uint8_t* Pixels, int Stride, int X, int Y, int Width, int Height);

// The container's start time and duration in seconds as ffprobe reports
// them (0 when it reports none). Throw std::runtime_error when ffprobe cannot
// read the file.
double ProbeStartSeconds(const std::string& Path);
double ProbeDurationSeconds(const std::string& Path);

}  // namespace test

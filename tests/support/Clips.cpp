// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/Clips.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>
#include <vector>

#include "support/Files.h"

namespace test {

namespace {

namespace fs = std::filesystem;

// Picks the ffmpeg program. It uses the build-configured path when CORVELLE_FFMPEG is defined and
// names a found program, and otherwise the bare name, which the shell then looks up on PATH.
std::string FfmpegPath() {
#ifdef CORVELLE_FFMPEG
  const std::string Configured = CORVELLE_FFMPEG;
  // CMake leaves "FFMPEG-NOTFOUND" (or nothing) when it found none.
  if (!Configured.empty() && Configured.find("NOTFOUND") == std::string::npos) return Configured;
#endif
  return "ffmpeg";
}

// ffprobe comes with ffmpeg and lives next to it.
std::string FfprobePath() {
  std::string Path = FfmpegPath();
  const std::string Name = "ffmpeg";
  // Swaps a trailing "ffmpeg" for "ffprobe", so "/usr/bin/ffmpeg" becomes "/usr/bin/ffprobe". A
  // path with any other ending falls back to "ffprobe" on PATH.
  if (Path.size() >= Name.size() && Path.compare(Path.size() - Name.size(), Name.size(), Name) == 0)
    Path.replace(Path.size() - Name.size(), Name.size(), "ffprobe");
  else
    Path = "ffprobe";
  return Path;
}

// Wraps S in single quotes for the shell and turns each embedded quote into '\'' (close, escaped
// quote, reopen), so it's.wmv reaches the command as the one word 'it'\''s.wmv'.
std::string Quote(const std::string& S) {
  std::string Out = "'";
  for (char C : S) Out += C == '\'' ? std::string("'\\''") : std::string(1, C);
  return Out + "'";
}

// The per-process folder; removed at exit by the process that made it (not
// by a forked child).
class TClipFolder {
 public:
  // mkdtemp rewrites the XXXXXX in place, hence the writable, NUL-terminated copy of the template.
  // An unset or empty TMPDIR falls back to /tmp, and a failure throws with errno's text.
  TClipFolder() {
    const char* Tmp = std::getenv("TMPDIR");
    std::string Template = std::string(Tmp != nullptr && *Tmp != '\0' ? Tmp : "/tmp") + "/corvelle-clips-XXXXXX";
    std::vector<char> Buffer(Template.begin(), Template.end());
    Buffer.push_back('\0');
    if (::mkdtemp(Buffer.data()) == nullptr)
      throw std::runtime_error("Cannot make a folder for test clips: " + std::string(std::strerror(errno)));
    FPath = Buffer.data();
    // Remembered so that the destructor can tell the creating process from a forked child that
    // inherited this static object.
    FOwner = ::getpid();
    // Open to every user: tests run the program as an unprivileged user on
    // files in here.
    fs::permissions(FPath, fs::perms(0755));
  }
  // Runs at static destruction. A forked child returns early, so it cannot delete clips its parent
  // still uses; removal errors are ignored because a destructor must not throw.
  ~TClipFolder() {
    if (::getpid() != FOwner) return;
    std::error_code Ignored;
    fs::remove_all(FPath, Ignored);
  }
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
  pid_t FOwner = 0;
};

// Made on first use, with the language's thread-safe static initialisation, and destroyed at exit.
TClipFolder& Folder() {
  static TClipFolder Instance;
  return Instance;
}

// Runs ffmpeg to write Out; the file appears only when complete.
void RunFfmpeg(const std::string& Arguments, const std::string& Out) {
  // The part file keeps Out's extension, e.g. "a.mp4" is written as "a.mp4.part.mp4". Renaming it
  // at the end means no caller ever sees a half-written clip.
  const std::string Part = Out + ".part" + fs::path(Out).extension().string();
  const std::string Log = Out + ".log";
  // Arguments is pasted unquoted, so it may carry several options and its callers quote their own
  // paths. All ffmpeg output goes to the log, which becomes the exception text on failure.
  const std::string Command = Quote(FfmpegPath()) + " -nostdin -hide_banner -loglevel error -y " + Arguments + " " +
                              Quote(Part) + " >" + Quote(Log) + " 2>&1";
  const int Status = std::system(Command.c_str());
  // Both a nonzero status, as std::system returns it raw, and a missing part file count as
  // failure.
  if (Status != 0 || !fs::exists(Part))
    throw std::runtime_error("ffmpeg could not make " + Out + " (status " + std::to_string(Status) +
                             "): " + ReadFile(Log));
  fs::rename(Part, Out);
  fs::remove(Log);
}

// Writes argv[4]: a PNG of argv[1] x argv[2] black RGB pixels of which only
// the first argv[3] rows are stored, compressed row by row so that even a
// giant picture is small and quick to make.
const char* const KBlackPng = R"(
import struct, sys, zlib
w, h, rows, out = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
z = zlib.compressobj(9)
line = bytes(1 + 3 * w)
block = line * 256
data = b''.join(z.compress(block) for _ in range(rows // 256))
data += z.compress(line * (rows % 256)) + z.flush()
with open(out, 'wb') as f:
    f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', data) + chunk(b'IEND', b''))
)";

// Runs the Python Script with Arguments and Out as its arguments; Out
// appears only when complete.
void RunPython(const std::string& Script, const std::string& Arguments, const std::string& Out) {
  // The script travels whole as one quoted -c argument. Arguments follow unquoted and the part
  // path comes last, as sys.argv[4] for KBlackPng.
  const std::string Part = Out + ".part";
  const std::string Command =
      "python3 -c " + Quote(Script) + " " + Arguments + " " + Quote(Part) + " >" + Quote(Out + ".log") + " 2>&1";
  const int Status = std::system(Command.c_str());
  if (Status != 0 || !fs::exists(Part))
    throw std::runtime_error("python3 could not make " + Out + ": " + ReadFile(Out + ".log"));
  fs::rename(Part, Out);
  fs::remove(Out + ".log");
}

// Runs the script Name of tests/support/ with Arguments and returns what it
// printed; Out names its log, beside the file it makes.
std::string RunScript(const std::string& Name, const std::string& Arguments, const std::string& Out) {
  // The script is looked up in the support folder named by a build-time definition and run with
  // bash.
  const std::string Script = std::string(CORVELLE_TEST_SUPPORT_DIR) + "/" + Name;
  const std::string Log = Out + ".log";
  const std::string Command = "bash " + Quote(Script) + " " + Arguments + " >" + Quote(Log) + " 2>&1";
  const int Status = std::system(Command.c_str());
  // The log is read and removed before the status is checked, so it is gone on success and failure
  // alike. Its text is both the result and the error message.
  std::string Output = ReadFile(Log);
  fs::remove(Log);
  if (Status != 0) throw std::runtime_error(Name + " failed (status " + std::to_string(Status) + "): " + Output);
  return Output;
}

// Makes Clip's file in Dir, named ClipName plus an extension, and returns its path. Playlist and
// Directory call ClipPath for the Wmv clip, which re-enters the cache under its recursive lock.
std::string Make(TClip Clip, const std::string& Dir) {
  const std::string Base = Dir + "/" + ClipName(Clip);
  switch (Clip) {
    case TClip::Wmv: {
      const std::string Out = Base + ".wmv";
      RunFfmpeg(
          "-f lavfi -i testsrc2=size=1024x768:rate=30:duration=3 "
          "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=3 "
          "-c:v wmv2 -b:v 1000k -c:a wmav2 -b:a 64k -f asf",
          Out);
      return Out;
    }
    case TClip::OffsetMp4: {
      const std::string Out = Base + ".mp4";
      RunFfmpeg(
          "-f lavfi -i testsrc2=size=320x240:rate=25:duration=3 "
          "-c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p -output_ts_offset 2 -f mp4",
          Out);
      return Out;
    }
    case TClip::Wav: {
      const std::string Out = Base + ".wav";
      RunFfmpeg("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=2.002 -c:a pcm_s16le -f wav", Out);
      return Out;
    }
    case TClip::Corrupt: {
      const std::string Out = Base + ".wmv";
      // A fixed seed makes the same bytes on every run, so a failure on this clip can be
      // reproduced.
      std::mt19937 Random(20240611);
      std::string Bytes(200000, '\0');
      for (char& B : Bytes) B = static_cast<char>(Random() & 0xFF);
      WriteFile(Out, Bytes);
      return Out;
    }
    case TClip::Empty: {
      const std::string Out = Base + ".wmv";
      WriteFile(Out, "");
      return Out;
    }
    case TClip::Text: {
      const std::string Out = Base + ".wmv";
      WriteFile(Out, "This is not a video.\nIt is a text file with the wrong name.\n");
      return Out;
    }
    case TClip::Playlist: {
      const std::string Out = Base + ".wmv";
      // The playlist names the Wmv clip's absolute path; the call makes that clip first if it does
      // not exist yet.
      WriteFile(Out, "#EXTM3U\n" + ClipPath(TClip::Wmv) + "\n");
      return Out;
    }
    case TClip::Directory: {
      const std::string Out = Base + ".wmv";
      fs::create_directory(Out);
      fs::copy_file(ClipPath(TClip::Wmv), Out + "/inside.wmv");
      return Out;
    }
    case TClip::Long: {
      const std::string Out = Base + ".mp4";
      RunFfmpeg(
          "-f lavfi -i testsrc2=size=320x240:rate=25:duration=120 "
          "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=120 "
          "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 64k -f mp4",
          Out);
      return Out;
    }
    case TClip::Ramp: {
      const std::string Out = Base + ".mp4";
      // geq gives the luma 16 + 10 t per frame, so at 20 s it reaches 216, still inside the
      // limited range's 235.
      RunFfmpeg(
          "-f lavfi -i color=c=black:size=64x48:rate=25:duration=20,geq=lum='16+10*T':cb=128:cr=128 "
          "-c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p -f mp4",
          Out);
      return Out;
    }
    case TClip::LongGop: {
      const std::string Out = Base + ".mp4";
      // With -g 250 at 25 fps a key frame falls every 10 s, and scenecut=0 stops x264 adding
      // others, so a 20 s clip has key frames only at 0 and 10 s.
      RunFfmpeg(
          "-f lavfi -i color=c=black:size=64x48:rate=25:duration=20,geq=lum='16+10*T':cb=128:cr=128 "
          "-c:v libx264 -preset ultrafast -g 250 -x264-params scenecut=0 -pix_fmt yuv420p -f mp4",
          Out);
      return Out;
    }
    case TClip::Rotated90:
    case TClip::Rotated180:
    case TClip::Rotated270:
    case TClip::Rotated90Hd: {
      // Made upright, turned against the matrix's turn, and given the
      // matrix on a copy: ffmpeg 5.1 writes "rotate" R as a matrix that
      // players apply as R degrees counter-clockwise.
      const bool Hd = Clip == TClip::Rotated90Hd;
      // Each colour block is Half in size, so stacking two gives the upright picture. 360x320
      // twice is 360x640, which is 9 : 16, and the 60-pixel band is a sixth of 360. Turning it by
      // 90 or 270 degrees stores it as 640x360; for Hd, 1080x960 twice is 1080x1920, stored as
      // 1920x1080.
      const char* Turn = Clip == TClip::Rotated180   ? "hflip,vflip"
                         : Clip == TClip::Rotated270 ? "transpose=cclock"
                                                     : "transpose=clock";
      const char* Degrees = Clip == TClip::Rotated180 ? "180" : Clip == TClip::Rotated270 ? "270" : "90";
      const std::string Half = Hd ? "1080x960" : "360x320";
      const std::string Band = Hd ? "180" : "60";
      const std::string Stored = Base + ".stored.mp4";
      RunFfmpeg("-f lavfi -i color=red:s=" + Half + ":r=25:d=2 -f lavfi -i color=blue:s=" + Half +
                    ":r=25:d=2 -filter_complex '[0][1]vstack,drawbox=x=0:y=0:w=" + Band + ":h=ih:color=lime:t=fill," +
                    Turn + "' -c:v libx264 -preset ultrafast -pix_fmt yuv420p -f mp4",
                Stored);
      const std::string Out = Base + ".mp4";
      // The second pass copies the encoded frames unchanged and only adds the rotate metadata,
      // after which the turned intermediate is deleted.
      RunFfmpeg("-i " + Quote(Stored) + " -c copy -metadata:s:v:0 rotate=" + Degrees + " -f mp4", Out);
      fs::remove(Stored);
      return Out;
    }
    case TClip::RecordedWebm: {
      const std::string Out = Base + ".webm";
      RunFfmpeg(
          "-f lavfi -i testsrc2=size=320x240:rate=25:duration=3 "
          "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=3 "
          "-c:v libvpx -deadline realtime -b:v 300k -c:a libopus -f webm -live 1",
          Out);
      return Out;
    }
    case TClip::RawH264:
    case TClip::RawHevc:
    case TClip::RawM2v: {
      // These outputs have no container; -f selects the elementary-stream muxer, and x265's own
      // logging is silenced so that only errors reach the log.
      const char* Codec = Clip == TClip::RawH264   ? "libx264 -preset ultrafast -f h264"
                          : Clip == TClip::RawHevc ? "libx265 -preset ultrafast -x265-params log-level=none -f hevc"
                                                   : "mpeg2video -f mpeg2video";
      const char* Extension = Clip == TClip::RawH264 ? ".h264" : Clip == TClip::RawHevc ? ".hevc" : ".m2v";
      const std::string Out = Base + Extension;
      RunFfmpeg("-f lavfi -i testsrc2=size=320x240:rate=25:duration=3 -pix_fmt yuv420p -c:v " + std::string(Codec),
                Out);
      return Out;
    }
    case TClip::GiantPng:
    case TClip::HugePng:
    case TClip::WidePng: {
      const std::string Out = Base + ".png";
      // The script takes width, height and stored rows. GiantPng claims 60000 rows but stores one;
      // HugePng and WidePng store every row.
      const char* Size = Clip == TClip::GiantPng  ? "60000 60000 1"
                         : Clip == TClip::HugePng ? "16000 16000 16000"
                                                  : "8200 4320 4320";
      RunPython(KBlackPng, Size, Out);
      return Out;
    }
    case TClip::Slide1280x720:
    case TClip::Slide1920x1080:
    case TClip::Slide3840x2160:
    case TClip::Slide1024x768: {
      const std::string Out = Base + ".mp4";
      // The size is cut from the name: "Slide1280x720" minus "Slide" gives "1280x720". The
      // enumerator names must therefore keep the WxH form.
      const std::string Size = std::string(ClipName(Clip)).substr(std::strlen("Slide"));
      // make-slide gets the size, a 0.3 s duration, the output and the ffmpeg path; its log is Out
      // + ".log".
      RunScript("make-slide", Size + " 0.3 " + Quote(Out) + " " + Quote(FfmpegPath()), Out);
      return Out;
    }
    case TClip::Fifo: {
      const std::string Out = Base + ".wmv";
      // Created with owner-only mode 0600; a failure throws with errno's text.
      if (::mkfifo(Out.c_str(), 0600) != 0)
        throw std::runtime_error("Cannot make a FIFO: " + std::string(std::strerror(errno)));
      return Out;
    }
  }
  // Every case returns, so this is reached only for a value outside the enumeration.
  throw std::logic_error("Unknown clip");
}

// Guards the cache. Recursive: a clip may be made from another one.
std::recursive_mutex& CacheLock() {
  // Recursive because a thread that already holds it locks it again. ClipPath calls ClipDir, and
  // Make calls ClipPath for Playlist and Directory.
  static std::recursive_mutex Lock;
  return Lock;
}

}  // namespace

// Luma 16 + 10 t in the limited range, as the screen shows it in full range.
double RampLevel(double Seconds) {
  // The limited range maps 16..235 onto 0..255, so the level is (Y − 16) × 255 / 219 with Y = 16 +
  // 10 t. At t = 2 that is 20 × 255 / 219 ≈ 23.3.
  return 10.0 * Seconds * 255.0 / 219.0;
}

const char* ClipName(TClip Clip) {
  switch (Clip) {
    case TClip::Wmv:
      return "Wmv";
    case TClip::OffsetMp4:
      return "OffsetMp4";
    case TClip::Wav:
      return "Wav";
    case TClip::Corrupt:
      return "Corrupt";
    case TClip::Empty:
      return "Empty";
    case TClip::Text:
      return "Text";
    case TClip::Playlist:
      return "Playlist";
    case TClip::Directory:
      return "Directory";
    case TClip::Fifo:
      return "Fifo";
    case TClip::Ramp:
      return "Ramp";
    case TClip::Long:
      return "Long";
    case TClip::LongGop:
      return "LongGop";
    case TClip::Rotated90:
      return "Rotated90";
    case TClip::Rotated180:
      return "Rotated180";
    case TClip::Rotated270:
      return "Rotated270";
    case TClip::Rotated90Hd:
      return "Rotated90Hd";
    case TClip::RecordedWebm:
      return "RecordedWebm";
    case TClip::RawH264:
      return "RawH264";
    case TClip::RawHevc:
      return "RawHevc";
    case TClip::RawM2v:
      return "RawM2v";
    case TClip::Slide1280x720:
      return "Slide1280x720";
    case TClip::Slide1920x1080:
      return "Slide1920x1080";
    case TClip::Slide3840x2160:
      return "Slide3840x2160";
    case TClip::Slide1024x768:
      return "Slide1024x768";
    case TClip::GiantPng:
      return "GiantPng";
    case TClip::HugePng:
      return "HugePng";
    case TClip::WidePng:
      return "WidePng";
  }
  return "Unknown";
}

const std::string& ClipDir() {
  // The folder is first created here, under the same lock that ClipPath holds while it calls in.
  std::lock_guard<std::recursive_mutex> Guard(CacheLock());
  return Folder().Path();
}

const std::string& ClipPath(TClip Clip) {
  std::lock_guard<std::recursive_mutex> Guard(CacheLock());
  // References handed out stay valid because std::map never moves its nodes on later inserts. A
  // Make that throws leaves no entry, so the next call tries again.
  static std::map<TClip, std::string> Made;
  auto It = Made.find(Clip);
  // The lock is held while the clip is made, so a slow clip such as Long makes callers on other
  // threads wait.
  if (It == Made.end()) It = Made.emplace(Clip, Make(Clip, ClipDir())).first;
  return It->second;
}

namespace {

// Prints a single format entry bare, with no key or section wrapper. stderr is merged in, so
// ffprobe's error text lands in the exception. A leading "N/A" counts as 0; otherwise stod reads
// the leading number and ignores the trailing newline.
double ProbeFormat(const std::string& Path, const std::string& Entry) {
  const std::string Command = Quote(FfprobePath()) + " -v error -show_entries format=" + Entry +
                              " -of default=noprint_wrappers=1:nokey=1 " + Quote(Path) + " 2>&1";
  FILE* Pipe = ::popen(Command.c_str(), "r");
  if (Pipe == nullptr) throw std::runtime_error("Cannot run ffprobe");
  std::string Output;
  char Buffer[256];
  while (std::fgets(Buffer, sizeof Buffer, Pipe) != nullptr) Output += Buffer;
  const int Status = ::pclose(Pipe);
  if (Status != 0) throw std::runtime_error("ffprobe failed on " + Path + ": " + Output);
  if (Output.rfind("N/A", 0) == 0) return 0;
  try {
    return std::stod(Output);
  } catch (const std::exception&) {
    throw std::runtime_error("ffprobe gave no " + Entry + " for " + Path + ": " + Output);
  }
}

}  // namespace

double ProbeStartSeconds(const std::string& Path) {
  return ProbeFormat(Path, "start_time");
}

double ProbeDurationSeconds(const std::string& Path) {
  return ProbeFormat(Path, "duration");
}

double SlideSsim(TClip Slide, const std::uint8_t* Pixels, int Stride, int X, int Y, int Width, int Height) {
  // The name combines the pid and this counter, so calls on several threads or in several
  // processes never share a scratch file.
  static std::atomic<int> Count{0};
  const std::string Shown =
      ClipDir() + "/shown-" + std::to_string(::getpid()) + "-" + std::to_string(++Count) + ".bgr0";
  std::string Bytes;
  Bytes.reserve(std::size_t(Width) * Height * 4);
  // Copies the rectangle out of Stride-byte rows, 4 bytes per pixel, into a packed buffer. With X
  // 100 and Stride 4096, each row starts at (Y + Row) × 4096 + 400 and contributes Width × 4
  // bytes.
  for (int Row = 0; Row < Height; ++Row)
    Bytes.append(reinterpret_cast<const char*>(Pixels + std::size_t(Y + Row) * Stride + std::size_t(X) * 4),
                 std::size_t(Width) * 4);
  WriteFile(Shown, Bytes);
  const std::string Size = std::to_string(Width) + "x" + std::to_string(Height);
  std::string Output;
  try {
    Output =
        RunScript("slide-ssim",
                  Quote(ClipPath(Slide)) + " " + Quote(Shown) + " " + Size + " " + Size + "+0+0 " + Quote(FfmpegPath()),
                  Shown + ".ssim");
  } catch (...) {
    // The scratch file is removed before the error is rethrown, just as it is on success.
    fs::remove(Shown);
    throw;
  }
  fs::remove(Shown);
  try {
    // The script's printed text must begin with the SSIM number; anything else becomes an error
    // that quotes the output.
    return std::stod(Output);
  } catch (const std::exception&) {
    throw std::runtime_error("slide-ssim gave no SSIM: " + Output);
  }
}

}  // namespace test

// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/Isolated.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "support/Files.h"

namespace test {

namespace {

using TClock = std::chrono::steady_clock;

// Runs a callable in a forked child and reports how the child ended; it also provides helpers for
// the user nobody. RunIsolated sends the child's standard error to a temporary file and its Output
// string through a close-on-exec pipe. The parent reads the pipe until end of file or the
// deadline. It then reaps the child, killing it with SIGKILL once the deadline has passed, and
// sorts the wait status into exit, signal or timeout. The passwd entry for nobody is looked up
// once, cached in a static, and fetched before the fork.
void WriteAll(int Fd, const std::string& Bytes) {
  std::size_t Done = 0;
  while (Done < Bytes.size()) {
    const ssize_t N = write(Fd, Bytes.data() + Done, Bytes.size() - Done);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return;
    Done += std::size_t(N);
  }
}

int Remaining(TClock::time_point Deadline) {
  const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now()).count();
  // When the deadline has already passed, this returns 0, so poll returns at once and does not
  // take a negative value, which would mean waiting forever.
  return Left > 0 ? int(Left) : 0;
}

const passwd* Nobody() {
  // The lookup runs only once, and a null result (no such user) is kept as well, so every nobody
  // helper then fails.
  static const passwd* Entry = getpwnam("nobody");
  return Entry;
}

}  // namespace

std::string TIsolatedRun::Describe() const {
  switch (End) {
    case Exited:
      return "exit " + std::to_string(Status);
    case Signalled:
      return "signal " + std::to_string(Status) + (CoreDumped ? " (core dumped)" : "");
    case TimedOut:
      return "timed out after " + std::to_string(Took.count()) + " ms";
  }
  return "?";
}

TIsolatedRun RunIsolated(const std::function<int(std::string& Output)>& Body, std::chrono::milliseconds Limit) {
  const std::string ErrTemplate = (std::filesystem::temp_directory_path() / "corvelle-child-XXXXXX").string();
  std::vector<char> ErrName(ErrTemplate.begin(), ErrTemplate.end());
  ErrName.push_back('\0');
  // mkstemp fills in the X's inside ErrName's buffer, which is why the name is held in a writable
  // vector ending in a terminator.
  const int ErrFd = mkstemp(ErrName.data());
  if (ErrFd < 0) throw std::runtime_error("cannot make a file for the child's standard error");
  int Out[2];
  if (pipe2(Out, O_CLOEXEC) != 0) {
    close(ErrFd);
    unlink(ErrName.data());
    throw std::runtime_error("cannot make a pipe for the child");
  }
  // Looked up here: the child of a process with threads should not load
  // name-service modules.
  Nobody();
  // Buffered output is flushed before the fork so that the parent and the child do not both write
  // it.
  std::fflush(nullptr);
  const auto Start = TClock::now();
  const pid_t Pid = fork();
  if (Pid == 0) {
    const int Null = open("/dev/null", O_RDWR);
    dup2(Null, 0);
    dup2(Null, 1);
    dup2(ErrFd, 2);
    close(Out[0]);
    // 125 stays the exit status if Body throws.
    int Status = 125;
    std::string Output;
    try {
      Status = Body(Output);
    } catch (const std::exception& E) {
      std::fprintf(stderr, "exception: %s\n", E.what());
    }
    std::fflush(nullptr);
    // Output is sent only after Body returns. A child that crashes or hangs inside Body sends
    // nothing, and the parent sees end of file or the deadline.
    WriteAll(Out[1], Output);
    // No static destructors or exit handlers: they belong to the parent.
    _exit(Status);
  }
  // The parent closes its own write end, so that read reports end of file once the child's copy is
  // closed.
  close(ErrFd);
  close(Out[1]);
  if (Pid < 0) {
    close(Out[0]);
    unlink(ErrName.data());
    throw std::runtime_error("fork failed");
  }

  TIsolatedRun Run;
  const auto Deadline = Start + Limit;
  bool TimedOut = false;
  // The output ends when the child has finished its body (or died).
  for (;;) {
    pollfd P{Out[0], POLLIN, 0};
    const int Ready = poll(&P, 1, Remaining(Deadline));
    if (Ready < 0 && errno == EINTR) continue;
    // A result of 0 means the deadline passed while the pipe was still open.
    if (Ready == 0) {
      TimedOut = true;
      break;
    }
    char Buffer[4096];
    const ssize_t Got = read(Out[0], Buffer, sizeof Buffer);
    if (Got < 0 && errno == EINTR) continue;
    // A result of 0 is end of file, meaning the child has closed the pipe or exited; a read error
    // also ends the loop.
    if (Got <= 0) break;
    Run.Output.append(Buffer, std::size_t(Got));
  }
  close(Out[0]);
  int Status = 0;
  for (;;) {
    const pid_t Done = waitpid(Pid, &Status, WNOHANG);
    if (Done == Pid) break;
    // End of file does not mean the child has been reaped, so it is polled every 2 ms until the
    // deadline. For example, with a limit of 1000 ms and output finished at 900 ms, the child has
    // 100 ms left to exit before it is killed.
    if (TimedOut || TClock::now() >= Deadline) {
      TimedOut = true;
      kill(Pid, SIGKILL);
      waitpid(Pid, &Status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  Run.Took = std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - Start);
  if (TimedOut) {
    Run.End = TIsolatedRun::TimedOut;
  } else if (WIFEXITED(Status)) {
    Run.End = TIsolatedRun::Exited;
    Run.Status = WEXITSTATUS(Status);
  } else {
    Run.End = TIsolatedRun::Signalled;
    Run.Status = WTERMSIG(Status);
    Run.CoreDumped = WCOREDUMP(Status);
  }
  Run.Stderr = ReadFile(ErrName.data());
  unlink(ErrName.data());
  return Run;
}

int NobodyUid() {
  return Nobody() ? int(Nobody()->pw_uid) : -1;
}

int NobodyGid() {
  return Nobody() ? int(Nobody()->pw_gid) : -1;
}

bool CanBecomeNobody() {
  return geteuid() == 0 && Nobody() != nullptr;
}

bool BecomeNobody() {
  if (!Nobody()) return false;
  const gid_t Group = Nobody()->pw_gid;
  // setgroups and setgid run first, while the process is still root. The final setuid(0) must
  // fail, which shows that root cannot be regained.
  return setgroups(1, &Group) == 0 && setgid(Group) == 0 && setuid(Nobody()->pw_uid) == 0 && getuid() != 0 &&
         setuid(0) != 0;
}

}  // namespace test

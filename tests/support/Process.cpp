#include "support/Process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "support/Files.h"
#include "support/Isolated.h"

namespace test {

const char* PlayerPath() {
  return CORVELLE_PLAYER_PATH;
}

TProcess::TProcess(const std::string& Program, const std::vector<std::string>& Arguments, const std::string& Display,
                   const std::string& WorkDir, const std::vector<std::string>& Extra, bool AsNobody,
                   const std::function<void()>& InChild) {
  const uid_t User = AsNobody ? uid_t(NobodyUid()) : getuid();
  const gid_t Group = AsNobody ? gid_t(NobodyGid()) : getgid();
  if (AsNobody && (NobodyUid() < 0 || NobodyGid() < 0)) throw std::runtime_error("no user nobody");
  char Template[] = "/tmp/corvelle-stderr-XXXXXX";
  const int ErrFd = mkstemp(Template);
  if (ErrFd < 0) throw std::runtime_error("mkstemp");
  FStderrPath = Template;
  std::vector<std::string> Argv = {Program};
  Argv.insert(Argv.end(), Arguments.begin(), Arguments.end());
  FPid = fork();
  if (FPid < 0) throw std::runtime_error("fork");
  if (FPid == 0) {
    dup2(ErrFd, 2);
    const int Null = open("/dev/null", O_RDWR);
    dup2(Null, 0);
    dup2(Null, 1);
    if (!WorkDir.empty() && chdir(WorkDir.c_str()) != 0) _exit(126);
    if (Display.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", Display.c_str(), 1);
    // glibc's putenv removes a variable given without "=".
    for (const std::string& Var : Extra) putenv(const_cast<char*>(Var.c_str()));
    // Opened before the user changes: the build may lie in a folder that
    // only its owner may enter, while the program file itself is executable
    // by everyone.
    const int Exe = open(Program.c_str(), O_RDONLY | O_CLOEXEC);
    if (Exe < 0) _exit(127);
    if (AsNobody && (setgroups(1, &Group) != 0 || setgid(Group) != 0 || setuid(User) != 0)) _exit(126);
    if (InChild) InChild();
    std::vector<char*> Raw;
    for (std::string& A : Argv) Raw.push_back(A.data());
    Raw.push_back(nullptr);
    fexecve(Exe, Raw.data(), environ);
    _exit(127);
  }
  close(ErrFd);
}

TProcess::~TProcess() {
  if (FPid > 0 && FStatus < 0) {
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
  }
  unlink(FStderrPath.c_str());
}

bool TProcess::Running() {
  return Wait(std::chrono::milliseconds(0)) < 0;
}

int TProcess::Wait(std::chrono::milliseconds Timeout) {
  if (FStatus >= 0) return FStatus;
  const auto Deadline = std::chrono::steady_clock::now() + Timeout;
  for (;;) {
    int Status = 0;
    const pid_t R = waitpid(FPid, &Status, WNOHANG);
    if (R == FPid) {
      FStatus = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
      return FStatus;
    }
    if (std::chrono::steady_clock::now() >= Deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string TProcess::Stderr() const {
  return ReadFile(FStderrPath);
}

}  // namespace test

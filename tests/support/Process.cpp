// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/Process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/Files.h"
#include "support/Isolated.h"

namespace test {

// Starts and reaps child processes for tests. TProcess forks, then in the child sets up the
// streams, working folder, DISPLAY and extra variables, opens the program file, optionally becomes
// nobody, runs InChild and fexecve's the opened file. The parent keeps the pid and a temporary
// file for standard error; Wait stores the first status it reaps, so later calls and the
// destructor see it. RunCommand instead spawns a program with an environment built from the
// caller's, reads all of its standard output through a pipe and then waits for it. FindProgram
// searches the directories of PATH in order.
bool AttachChildToTest(pid_t Parent, int LogFd) {
  // The parent-death signal is set first and getppid checked afterwards. If the parent died before
  // prctl, the child would already have a new parent and the signal would never come.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != Parent) return false;
  const int Null = open("/dev/null", O_RDONLY);
  if (Null >= 0) dup2(Null, 0);
  dup2(LogFd, 1);
  dup2(LogFd, 2);
  return true;
}

std::vector<char*> CStrings(std::vector<std::string>& Strings) {
  std::vector<char*> Pointers;
  for (std::string& S : Strings) Pointers.push_back(S.data());
  Pointers.push_back(nullptr);
  return Pointers;
}

std::string FindProgram(const std::string& Name) {
  const char* Path = std::getenv("PATH");
  std::stringstream Dirs(Path ? Path : "/usr/bin:/bin");
  std::string Dir;
  while (std::getline(Dirs, Dir, ':')) {
    // An empty PATH entry stands for the current folder. For example, "/usr/bin::/bin" tries
    // "/usr/bin/Name", then "./Name", then "/bin/Name".
    const std::string Candidate = (Dir.empty() ? "." : Dir) + "/" + Name;
    if (access(Candidate.c_str(), X_OK) == 0) return Candidate;
  }
  return {};
}

const char* PlayerPath() {
  return CORVELLE_PLAYER_PATH;
}

TProcess::TProcess(const std::string& Program, const std::vector<std::string>& Arguments, const std::string& Display,
                   const std::string& WorkDir, const std::vector<std::string>& Extra, bool AsNobody,
                   const std::function<void()>& InChild) {
  const uid_t User = AsNobody ? uid_t(NobodyUid()) : getuid();
  const gid_t Group = AsNobody ? gid_t(NobodyGid()) : getgid();
  // This is checked before the fork, so a missing user fails in the test itself and not as an exit
  // status of the child.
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
    // A setup failure exits with 126, and a program that cannot be opened or executed exits with
    // 127; Wait reports these as the exit status.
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
    // The order is groups, then gid, then uid: once the uid is no longer root, the group calls
    // would be refused.
    if (AsNobody && (setgroups(1, &Group) != 0 || setgid(Group) != 0 || setuid(User) != 0)) _exit(126);
    if (InChild) InChild();
    std::vector<char*> Raw;
    for (std::string& A : Argv) Raw.push_back(A.data());
    Raw.push_back(nullptr);
    // fexecve runs the file opened earlier, so a build folder closed to nobody does not matter.
    // O_CLOEXEC keeps that descriptor out of the new program.
    fexecve(Exe, Raw.data(), environ);
    _exit(127);
  }
  // The child has its own copy on descriptor 2, so the parent only needs the path.
  close(ErrFd);
}

TProcess::~TProcess() {
  // FStatus >= 0 means Wait has already reaped the child, so its pid may no longer belong to it.
  if (FPid > 0 && FStatus < 0) {
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
  }
  unlink(FStderrPath.c_str());
}

bool TProcess::Running() {
  // A zero timeout makes Wait check once, without sleeping.
  return Wait(std::chrono::milliseconds(0)) < 0;
}

int TProcess::Wait(std::chrono::milliseconds Timeout) {
  if (FStatus >= 0) return FStatus;
  const auto Deadline = std::chrono::steady_clock::now() + Timeout;
  for (;;) {
    int Status = 0;
    const pid_t R = waitpid(FPid, &Status, WNOHANG);
    if (R == FPid) {
      // A signal is reported as 128 plus its number; for example, SIGKILL (9) gives 137.
      FStatus = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
      return FStatus;
    }
    // The deadline is checked after waitpid, so a zero timeout still makes one attempt; otherwise
    // the process is polled every 20 ms.
    if (std::chrono::steady_clock::now() >= Deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string TProcess::Stderr() const {
  return ReadFile(FStderrPath);
}

int RunCommand(const std::string& Program, const std::vector<std::string>& Args, const std::string& Display,
               std::string* Output, const std::vector<std::string>& Extra) {
  std::vector<std::string> Env;
  // The caller's environment, less what Display and Extra replace.
  std::vector<std::string> Replaced = Extra;
  if (!Display.empty()) Replaced.push_back("DISPLAY=" + Display);
  const auto IsReplaced = [&](const char* Var) {
    for (const std::string& R : Replaced) {
      const std::size_t Name = R.find('=');
      if (Name == std::string::npos) continue;
      // Only the whole name matches, because the character after it must be '='. "DISPLAY=:1"
      // replaces "DISPLAY=:0" but not "DISPLAYX=1".
      if (std::strncmp(Var, R.c_str(), Name) == 0 && Var[Name] == '=') return true;
    }
    return false;
  };
  for (char** E = environ; *E; ++E)
    if (!IsReplaced(*E)) Env.emplace_back(*E);
  // The replacements are added after the variables that were kept, so each name appears once.
  Env.insert(Env.end(), Replaced.begin(), Replaced.end());
  std::vector<char*> Envp;
  for (std::string& E : Env) Envp.push_back(E.data());
  Envp.push_back(nullptr);

  std::vector<std::string> All = {Program};
  All.insert(All.end(), Args.begin(), Args.end());
  std::vector<char*> Argv;
  for (std::string& A : All) Argv.push_back(A.data());
  Argv.push_back(nullptr);

  int Out[2] = {-1, -1};
  if (pipe2(Out, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Out[1], 1);
  posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t Pid = -1;
  // posix_spawnp searches PATH for Program and reports failure through its return value.
  const int Spawned = posix_spawnp(&Pid, Program.c_str(), &Actions, nullptr, Argv.data(), Envp.data());
  posix_spawn_file_actions_destroy(&Actions);
  // The parent's write end is closed, so the read loop ends when the child's end is closed.
  close(Out[1]);
  if (Spawned != 0) {
    close(Out[0]);
    return -1;
  }
  std::string Text;
  char Buffer[256];
  // All output is read before the wait, so a child that fills the pipe is never blocked while the
  // parent waits for it to exit.
  for (;;) {
    const ssize_t Got = read(Out[0], Buffer, sizeof Buffer);
    if (Got < 0 && errno == EINTR) continue;
    if (Got <= 0) break;
    Text.append(Buffer, std::size_t(Got));
  }
  close(Out[0]);
  int Status = 0;
  while (waitpid(Pid, &Status, 0) < 0)
    if (errno != EINTR) return -1;
  if (Output) *Output = Text;
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

}  // namespace test

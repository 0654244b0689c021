// SPDX-License-Identifier: GPL-2.0-or-later
// Runs a command and watches the X screen while it runs.
//
//   ScreenWatch OUT X Y W H -- COMMAND [ARGUMENT...]
//
// Writes to OUT, as "key value" lines:
//   first_frame_ms  from just before the command starts to the first screen
//                   update after which the rectangle X Y W H shows a picture
//                   (more than a twentieth of its sampled pixels not black);
//                   -1 if it never does
//   updates         screen updates while the command ran: the X server's
//                   damage reports on the root window, each taken at once;
//                   reports closer than a few milliseconds to the one before
//                   belong to the same presented frame (a player may put
//                   one picture up in several requests)
// Exits with the command's status. Every player under test draws through
// the same X server, so the same watch measures them all alike.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int SampleRows = 12;
// Frames of 60 fps and slower are farther apart than this.
constexpr double SameFrameMs = 6;

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Whether the rectangle shows a picture, judged from evenly spread rows.
bool ShowsPicture(Display* D, Window Root, int X, int Y, int W, int H) {
  long Lit = 0, Total = 0;
  for (int R = 0; R < SampleRows; ++R) {
    const int Row = Y + (2 * R + 1) * H / (2 * SampleRows);
    XImage* Image = XGetImage(D, Root, X, Row, unsigned(W), 1, AllPlanes, ZPixmap);
    if (!Image) return false;
    for (int I = 0; I < W; ++I) {
      const unsigned long P = XGetPixel(Image, I, 0);
      if (((P >> 16) & 0xFF) > 32 || ((P >> 8) & 0xFF) > 32 || (P & 0xFF) > 32) ++Lit;
      ++Total;
    }
    XDestroyImage(Image);
  }
  return Total > 0 && Lit * 20 > Total;
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc < 8 || std::strcmp(Argv[6], "--") != 0) {
    std::fprintf(stderr, "usage: ScreenWatch OUT X Y W H -- COMMAND [ARGUMENT...]\n");
    return 2;
  }
  const char* OutPath = Argv[1];
  const int X = std::atoi(Argv[2]), Y = std::atoi(Argv[3]), W = std::atoi(Argv[4]), H = std::atoi(Argv[5]);

  Display* D = XOpenDisplay(nullptr);
  if (!D) {
    std::fprintf(stderr, "ScreenWatch: cannot open the display\n");
    return 2;
  }
  int DamageEvent = 0, DamageError = 0;
  if (!XDamageQueryExtension(D, &DamageEvent, &DamageError)) {
    std::fprintf(stderr, "ScreenWatch: the X server has no DAMAGE extension\n");
    return 2;
  }
  const Window Root = DefaultRootWindow(D);
  const Damage Watch = XDamageCreate(D, Root, XDamageReportNonEmpty);
  XSync(D, False);

  const double Start = NowMs();
  const pid_t Child = fork();
  if (Child < 0) {
    std::perror("ScreenWatch: fork");
    return 2;
  }
  if (Child == 0) {
    close(ConnectionNumber(D));
    execvp(Argv[7], Argv + 7);
    std::perror("ScreenWatch: exec");
    _exit(127);
  }

  double FirstFrame = -1;
  long Updates = 0;
  double LastDamage = -1e9;
  int ChildStatus = 0;
  bool Running = true;
  while (Running) {
    pollfd Fd{ConnectionNumber(D), POLLIN, 0};
    if (XPending(D) == 0) poll(&Fd, 1, 10);
    while (XPending(D) > 0) {
      XEvent E;
      XNextEvent(D, &E);
      if (E.type != DamageEvent + XDamageNotify) continue;
      XDamageSubtract(D, Watch, None, None);
      const double Now = NowMs();
      if (Now - LastDamage > SameFrameMs) ++Updates;
      LastDamage = Now;
      if (FirstFrame < 0 && ShowsPicture(D, Root, X, Y, W, H)) FirstFrame = NowMs() - Start;
    }
    const pid_t Done = waitpid(Child, &ChildStatus, WNOHANG);
    if (Done == Child) Running = false;
  }

  FILE* Out = std::fopen(OutPath, "w");
  if (Out) {
    std::fprintf(Out, "first_frame_ms %.0f\nupdates %ld\n", FirstFrame, Updates);
    std::fclose(Out);
  }
  XDamageDestroy(D, Watch);
  XCloseDisplay(D);
  if (WIFEXITED(ChildStatus)) return WEXITSTATUS(ChildStatus);
  return 128 + (WIFSIGNALED(ChildStatus) ? WTERMSIG(ChildStatus) : 0);
}

// SPDX-License-Identifier: GPL-2.0-or-later
// Standard streams as kiosks' scripts and units leave them: closed, a pipe
// nobody reads, a full device. The program opens what is closed on
// /dev/null first, drops a line it cannot write, shows its boxes and ends
// with the status it documents.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "support/Clips.h"
#include "support/MarkedPlayer.h"

using namespace std::chrono_literals;

namespace {

struct TStreamCase {
  const char* Name;
  std::function<void()> InChild;  // sets the streams up in the child
};

void PrintTo(const TStreamCase& C, std::ostream* Out) {
  *Out << C.Name;
}

const TStreamCase Cases[] = {
    {"StandardErrorClosed", [] { close(2); }},
    {"AllThreeClosed",
     [] {
       close(0);
       close(1);
       close(2);
     }},
    {"StandardErrorAPipeClosedAtOnce",
     [] {
       int Pipe[2];
       if (pipe(Pipe) != 0) _exit(126);
       close(Pipe[0]);
       dup2(Pipe[1], 2);
       close(Pipe[1]);
     }},
    {"StandardErrorFull",
     [] {
       const int Full = open("/dev/full", O_WRONLY);
       if (Full < 0) _exit(126);
       dup2(Full, 2);
       close(Full);
     }},
};

class StandardStreams : public ::testing::TestWithParam<TStreamCase> {};

// A missing file: both boxes show and are answered, and the program ends
// with status 1 and leaves nothing.
TEST_P(StandardStreams, TheBoxesShowAndTheStatusIsTheDocumentedOne) {
  test::TMarkedPlayer P({"missing.wmv"}, test::ClipDir(), {}, false, GetParam().InChild);
  ASSERT_TRUE(P.Answer("^Information$")) << "no information box; status " << P.Player->Wait(0ms);
  ASSERT_TRUE(P.Answer("^Corvelle Player$")) << "no error box; status " << P.Player->Wait(0ms);
  EXPECT_EQ(P.Player->Wait(10s), 1);
  EXPECT_EQ(P.Leftovers(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, StandardStreams, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TStreamCase>& Info) {
                           return std::string(Info.param.Name);
                         });

}  // namespace

// SPDX-License-Identifier: GPL-2.0-or-later
// Tests of the real program that run on both ways its pictures go to the
// screen: a fixture, the values and their names.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RealPlayer.h"

namespace test {

// The GL path runs on Mesa's llvmpipe here, which compiles its shaders with
// LLVM's JIT; under the sanitizers' full unwinding on every allocation that
// deadlocks in the C++ runtime's unwinder (LLVM registering the JIT's frames
// takes its lock, the sanitizer's unwinding under it takes it again). A
// sanitized build skips the GL path's tests.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool GlPathTestable = false;
#else
constexpr bool GlPathTestable = true;
#endif
#define SKIP_UNLESS_GL_PATH_TESTABLE() \
  if (!test::GlPathTestable) GTEST_SKIP() << "llvmpipe's JIT deadlocks under the sanitizers' unwinding"

class TVideoPathTest : public testing::TestWithParam<TVideoPath> {
 protected:
  void SetUp() override {
    if (GetParam() == TVideoPath::Gl) SKIP_UNLESS_GL_PATH_TESTABLE();
  }
  // The environment that forces the path, as a TRealPlayer's Extra.
  std::vector<std::string> Env() const { return VideoPathEnv(GetParam()); }
};

inline auto VideoPaths() {
  return testing::Values(TVideoPath::Software, TVideoPath::Gl);
}

inline std::string VideoPathTestName(const testing::TestParamInfo<TVideoPath>& Info) {
  return VideoPathName(Info.param);
}

}  // namespace test

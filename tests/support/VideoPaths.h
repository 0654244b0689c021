// Tests of the real program that run on both ways its pictures go to the
// screen: a fixture, the values and their names.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RealPlayer.h"

namespace test {

class TVideoPathTest : public testing::TestWithParam<TVideoPath> {
 protected:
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

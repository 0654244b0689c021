#include "support/Files.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test {

std::string ReadFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

void WriteFile(const std::string& Path, const std::string& Bytes) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out << Bytes;
  if (!Out.flush()) throw std::runtime_error("Cannot write " + Path);
}

}  // namespace test

// SPDX-License-Identifier: GPL-2.0-or-later
// Whole files read and written as bytes, for the tests and their support.
#pragma once

#include <map>
#include <string>

namespace test {

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& Path);
// Replaces the file's content with Bytes; throws std::runtime_error when it
// cannot be written.
void WriteFile(const std::string& Path, const std::string& Bytes);

// Every entry below Root, the root included: its type, size and
// modification time, by path relative to Root.
std::map<std::string, std::string> FolderSnapshot(const std::string& Root);

}  // namespace test

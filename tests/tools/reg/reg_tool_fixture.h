// Runs the built reg tool against a fresh device state directory.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/registry/registry_status.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_state_dir.h"

// A failure as the tool reports it: exit code 1 and one line on standard
// error, starting "ERROR: " and naming every one of `mentions`.
inline void ExpectOneLineError(const ChildResult& r, const std::vector<std::string>& mentions) {
  EXPECT_EQ(r.exitCode, 1);
  ASSERT_FALSE(r.err.empty());
  EXPECT_EQ(r.err.rfind("ERROR: ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "not one line: " << r.err;
  for (const std::string& m : mentions) EXPECT_NE(r.err.find(m), std::string::npos) << "no \"" << m << "\" in " << r.err;
}

class RegTool : public ::testing::Test {
 protected:
  void SetUp() override { platform_test::CloseRegistry(); }
  void TearDown() override { platform_test::CloseRegistry(); }

  // Standard input is a pipe, so the tool never finds a terminal to ask on.
  ChildResult Reg(const std::vector<std::string>& args, const std::string& input = "") {
    ChildOptions options;
    options.input = input;
    return RunChild(BinaryDir() + "/reg", args, options);
  }
  // Runs it and expects success.
  std::string Ok(const std::vector<std::string>& args) {
    ChildResult r = Reg(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return r.out;
  }
  std::string File(const std::string& name) const { return dir_.path() + "/" + name; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  static std::string Utf16File(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
  }

  TempStateDir dir_;
};

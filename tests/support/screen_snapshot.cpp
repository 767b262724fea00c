/*
 * Turns a screen into text with one character per colour, so that a snapshot can be read and
 * diffed as plain text. ExpectSnapshot either writes that text to the file or compares it with the
 * file byte for byte, depending on the environment.
 */
#include "tests/support/screen_snapshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/terminal_display/screen_composer.h"

namespace {

char ColorClass(uint32_t rgb) {
  switch (rgb) {
    case kDefaultColor: return ' ';
    case 0xC0C0C0: return '.';  // button face
    case 0xFFFFFF: return 'w';
    case 0x000080: return 'h';  // highlight and active caption
    case 0x808080: return 'g';  // grey text, shadows, inactive caption
    case 0x000000: return 'k';
    default: return '?';
  }
}

}  // namespace

std::string DescribeScreen(const CellScreen& cells) {
  std::string out = TrimmedText(cells) + "-- background\n";
  for (int r = 0; r < cells.rows(); ++r) {
    for (int c = 0; c < cells.columns(); ++c) out += ColorClass(cells.at(c, r).bg);
    out += '\n';
  }
  out += "-- text colour\n";
  for (int r = 0; r < cells.rows(); ++r) {
    std::string line;
    for (int c = 0; c < cells.columns(); ++c) {
      const Cell& cell = cells.at(c, r);
      // Box-drawing characters (U+2500 to U+257F) count as blank here, so a frame's colour is not
      // recorded in this part.
      bool text = cell.ch != U' ' && (cell.ch < 0x2500 || cell.ch > 0x257F);
      line += text ? ColorClass(cell.fg) : ' ';
    }
    // For an all-blank line npos + 1 wraps to 0, and the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + '\n';
  }
  return out;
}

void ExpectSnapshot(const std::string& directory, const std::string& name, const CellScreen& cells) {
  std::string actual = DescribeScreen(cells);
  // Plain concatenation: `directory` must end with a slash.
  std::string path = directory + name + ".txt";
  if (std::getenv("QUINTARA_UPDATE_SNAPSHOTS") != nullptr) {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  // A failed assertion leaves only this function; the calling test goes on.
  ASSERT_TRUE(in) << "no snapshot " << path << "; run with QUINTARA_UPDATE_SNAPSHOTS=1 to write it. Got:\n"
                  << actual;
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(actual, expected.str()) << "snapshot " << path;
}

// Builds small type-library files in the "MSFT" format for the tests: the
// header, the type offsets, the segment directory, a GUID segment and a name
// segment, laid out as the reader expects them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/wintypes.h"

struct TypeLibContents {
  GUID libraryId{0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  uint32_t lcid = 0x409;
  uint32_t flags = 1;  // target system win32
  uint16_t major = 2;
  uint16_t minor = 0x1A;
  uint16_t libraryFlags = 8;
  uint32_t typeCount = 3;
  std::string name = "DemoLib";
  bool withName = true;
};

inline void Put32(std::vector<unsigned char>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

inline std::vector<unsigned char> BuildTypeLib(const TypeLibContents& contents) {
  const size_t header = 0x54;
  const size_t offsets = contents.typeCount * 4 + ((contents.flags & 0x100) != 0 ? 4 : 0);
  const size_t directory = header + offsets;
  const size_t guidSegment = directory + 15 * 16;
  const size_t guidEntry = 24;  // GUID, href type, next hash
  const size_t guidPos = guidEntry;  // the library's GUID is the second entry
  const size_t nameSegment = guidSegment + 2 * guidEntry;
  const size_t nameLength = (12 + contents.name.size() + 3) / 4 * 4;
  std::vector<unsigned char> out(nameSegment + nameLength, 0);

  Put32(out, 0x00, 0x5446534D);
  Put32(out, 0x04, 0x00010002);
  Put32(out, 0x08, static_cast<uint32_t>(guidPos));
  Put32(out, 0x0C, contents.lcid);
  Put32(out, 0x10, contents.lcid);
  Put32(out, 0x14, contents.flags);
  Put32(out, 0x18, uint32_t{contents.major} | uint32_t{contents.minor} << 16);
  Put32(out, 0x1C, contents.libraryFlags);
  Put32(out, 0x20, contents.typeCount);
  Put32(out, 0x38, contents.withName ? 0 : 0xFFFFFFFFu);
  for (size_t i = 0; i < 15; ++i) {
    Put32(out, directory + i * 16, 0xFFFFFFFFu);
    Put32(out, directory + i * 16 + 8, 0xFFFFFFFFu);
    Put32(out, directory + i * 16 + 12, 0x0F);
  }
  Put32(out, directory + 5 * 16, static_cast<uint32_t>(guidSegment));
  Put32(out, directory + 5 * 16 + 4, static_cast<uint32_t>(2 * guidEntry));
  Put32(out, directory + 7 * 16, static_cast<uint32_t>(nameSegment));
  Put32(out, directory + 7 * 16 + 4, static_cast<uint32_t>(nameLength));
  // A decoy GUID first, so a reader that ignores the position is caught.
  for (size_t i = 0; i < 16; ++i) out[guidSegment + i] = 0xEE;
  size_t g = guidSegment + guidPos;
  Put32(out, g, contents.libraryId.Data1);
  out[g + 4] = static_cast<unsigned char>(contents.libraryId.Data2);
  out[g + 5] = static_cast<unsigned char>(contents.libraryId.Data2 >> 8);
  out[g + 6] = static_cast<unsigned char>(contents.libraryId.Data3);
  out[g + 7] = static_cast<unsigned char>(contents.libraryId.Data3 >> 8);
  for (int i = 0; i < 8; ++i) out[g + 8 + i] = contents.libraryId.Data4[i];
  Put32(out, nameSegment, 0xFFFFFFFFu);
  Put32(out, nameSegment + 4, 0xFFFFFFFFu);
  Put32(out, nameSegment + 8, static_cast<uint32_t>(contents.name.size()) | 0x3800u << 16);
  for (size_t i = 0; i < contents.name.size(); ++i) out[nameSegment + 12 + i] = static_cast<unsigned char>(contents.name[i]);
  return out;
}

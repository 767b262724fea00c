// Reads the identity of a type library from the bytes of a type-library file
// in the "MSFT" format: library GUID, version, locale, target system, flags
// and name. A pure function of the bytes; every offset and length taken from
// them is checked against the data before it is followed, so any input gives
// an answer or a refusal, never a read outside the buffer.
//
// Layout relied on (all little-endian 32-bit unless said otherwise):
//   header (84 bytes): "MSFT", format version, libid position (in the GUID
//   segment), lcid, lcid2, flags (low 4 bits: target system; 0x100: a help
//   string library follows), version (major low word, minor high word),
//   library flags, type count, help string, help context x2, name count,
//   name characters, name position (in the name segment), help file, custom
//   data, two reserved, dispatch position, import count.
//   then: one 32-bit offset per type, one 32-bit value when flag 0x100 is set,
//   then the segment directory: 15 entries of {offset, length, -1, 15}; entry 5
//   is the GUID segment, entry 7 the name segment.
//   GUID entries: the 16-byte GUID first. Name entries: 12 bytes of which the
//   third word's low byte is the length, then that many 8-bit characters.
#pragma once

#include <cstddef>
#include <string>

#include "platform/base/wintypes.h"

namespace com {

struct TypeLibIdentity {
  GUID libraryId{};
  LONG lcid = 0;
  int targetSystem = 0;  // 0 win16, 1 win32, 2 mac, 3 win64
  WORD majorVersion = 0;
  WORD minorVersion = 0;
  WORD libraryFlags = 0;
  std::u16string name;  // empty when the file names none
};

// False when the bytes are not a well-formed type library of this format.
bool ReadTypeLibIdentity(const unsigned char* data, size_t size, TypeLibIdentity* identity);

}  // namespace com

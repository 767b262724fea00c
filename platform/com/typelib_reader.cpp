/*
 * Extracts a type library's identity from raw bytes in one forward pass: fixed header, segment
 * directory, GUID segment, then the optional name. Each stage checks the range that the next one
 * relies on, so the order of the checks matters. Positions in the header are relative to their
 * segment, and are compared with the segment's length before its file offset is added.
 */
#include "platform/com/typelib_reader.h"

#include "platform/base/codepage.h"

namespace com {
namespace {

constexpr uint32_t kMagic = 0x5446534D;  // "MSFT"
constexpr size_t kHeaderSize = 0x54;
constexpr size_t kSegmentCount = 15;
constexpr size_t kSegmentEntrySize = 16;
constexpr size_t kGuidSegment = 5;
constexpr size_t kNameSegment = 7;
constexpr uint32_t kHelpDllFlag = 0x100;
constexpr size_t kNameIntroSize = 12;

// A bounds-checked view: every read says whether it fitted.
class Bytes {
 public:
  Bytes(const unsigned char* data, size_t size) : data_(data), size_(size) {}
  bool U32(size_t at, uint32_t* v) const {
    // Testing the position first keeps the subtraction from wrapping. With size 10 and position 7,
    // 3 bytes remain and the read is refused.
    if (at > size_ || size_ - at < 4) return false;
    *v = uint32_t{data_[at]} | uint32_t{data_[at + 1]} << 8 | uint32_t{data_[at + 2]} << 16 |
         uint32_t{data_[at + 3]} << 24;
    return true;
  }
  bool Fits(size_t at, size_t length) const { return at <= size_ && size_ - at >= length; }
  // Does no check of its own; the caller must have shown that the range fits.
  const unsigned char* At(size_t at) const { return data_ + at; }

 private:
  const unsigned char* data_;
  size_t size_;
};

struct Segment {
  size_t offset = 0;
  size_t length = 0;
};

// Fills the segment only when its whole range lies inside the data; an absent one counts as a
// failure.
bool ReadSegment(const Bytes& b, size_t directory, size_t index, Segment* s) {
  uint32_t offset = 0, length = 0;
  if (!b.U32(directory + index * kSegmentEntrySize, &offset) ||
      !b.U32(directory + index * kSegmentEntrySize + 4, &length))
    return false;
  // An absent segment is marked with offset -1.
  if (offset == 0xFFFFFFFFu) return false;
  if (!b.Fits(offset, length)) return false;
  s->offset = offset;
  s->length = length;
  return true;
}

// Needs 16 readable bytes. The first three fields are little-endian, so bytes 34 12 become 0x1234;
// the last eight are copied in order.
GUID GuidAt(const unsigned char* p) {
  GUID g{};
  g.Data1 = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  g.Data2 = static_cast<WORD>(p[4] | p[5] << 8);
  g.Data3 = static_cast<WORD>(p[6] | p[7] << 8);
  for (int i = 0; i < 8; ++i) g.Data4[i] = p[8 + i];
  return g;
}

}  // namespace

bool ReadTypeLibIdentity(const unsigned char* data, size_t size, TypeLibIdentity* identity) {
  if (data == nullptr || identity == nullptr || size < kHeaderSize) return false;
  Bytes b(data, size);
  uint32_t magic = 0, libidPos = 0, lcid = 0, flags = 0, version = 0, libFlags = 0, typeCount = 0, namePos = 0;
  // These results can be ignored: the size check above guarantees 0x54 bytes, and the last read
  // ends at 0x3C.
  b.U32(0x00, &magic);
  b.U32(0x08, &libidPos);
  b.U32(0x0C, &lcid);
  b.U32(0x14, &flags);
  b.U32(0x18, &version);
  b.U32(0x1C, &libFlags);
  b.U32(0x20, &typeCount);
  b.U32(0x38, &namePos);
  if (magic != kMagic) return false;

  // 64-bit arithmetic: a huge type count cannot wrap the position round.
  uint64_t directory = kHeaderSize + uint64_t{typeCount} * 4 + ((flags & kHelpDllFlag) != 0 ? 4 : 0);
  // With 3 types and the help flag the directory starts at 84 + 12 + 4 = 100 and takes 240 bytes,
  // so the data must hold at least 340. Comparing before the cast keeps a large position from
  // being cut to a narrower size_t.
  if (directory > size || !b.Fits(static_cast<size_t>(directory), kSegmentCount * kSegmentEntrySize)) return false;

  Segment guids;
  if (!ReadSegment(b, static_cast<size_t>(directory), kGuidSegment, &guids)) return false;
  if (libidPos > guids.length || guids.length - libidPos < 16) return false;

  // Collected in a local, so a refusal further down leaves the caller's identity untouched.
  TypeLibIdentity out;
  out.libraryId = GuidAt(b.At(guids.offset + libidPos));
  out.lcid = static_cast<LONG>(lcid);
  out.targetSystem = static_cast<int>(flags & 0xF);
  // A version word of 0x00010002 means major 2, minor 1.
  out.majorVersion = static_cast<WORD>(version & 0xFFFF);
  out.minorVersion = static_cast<WORD>(version >> 16);
  out.libraryFlags = static_cast<WORD>(libFlags);

  // A name position of -1 means the library has no name.
  if (namePos != 0xFFFFFFFFu) {
    Segment names;
    uint32_t lengthWord = 0;
    if (!ReadSegment(b, static_cast<size_t>(directory), kNameSegment, &names) || namePos > names.length ||
        names.length - namePos < kNameIntroSize || !b.U32(names.offset + namePos + 8, &lengthWord))
      return false;
    // Only the low byte counts, so a name has at most 255 bytes; the other bits are ignored.
    size_t length = lengthWord & 0xFF;
    if (names.length - namePos - kNameIntroSize < length) return false;
    size_t start = names.offset + namePos + kNameIntroSize;
    out.name = AnsiToWide(std::string_view(reinterpret_cast<const char*>(b.At(start)), length));
  }
  *identity = std::move(out);
  return true;
}

}  // namespace com

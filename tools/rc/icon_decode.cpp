// .ico decoding: the directory and 32-bit BITMAPINFOHEADER images.
#include <cstring>

#include "tools/rc/rc_script.h"

namespace rc {
namespace {

// Little-endian: bytes 0x28 0x01 give 0x0128. The casts keep bytes from 0x80 up from being
// sign-extended. Callers check the bounds first.
uint32_t U16(std::string_view b, size_t at) {
  return static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8);
}
uint32_t U32(std::string_view b, size_t at) { return U16(b, at) | (U16(b, at + 2) << 16); }

}  // namespace

bool DecodeIcon(std::string_view b, std::vector<IconImage>* images, std::string* reason) {
  // The size test comes first so that the reads after it stay inside the buffer.
  if (b.size() < 6 || U16(b, 0) != 0 || U16(b, 2) != 1) {
    *reason = "not an icon file";
    return false;
  }
  uint32_t count = U16(b, 4);
  // Two images need 6 + 2 * 16 = 38 bytes.
  if (count == 0 || b.size() < 6 + 16 * static_cast<size_t>(count)) {
    *reason = "icon directory is cut short";
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    size_t entry = 6 + 16 * i;
    uint32_t size = U32(b, entry + 8), offset = U32(b, entry + 12);
    // Testing `offset` first keeps the subtraction from wrapping. At least 40 bytes are required,
    // so the header fields below can be read.
    if (offset > b.size() || size > b.size() - offset || size < 40) {
      *reason = "icon image " + std::to_string(i) + " lies outside the file";
      return false;
    }
    std::string_view img = b.substr(offset, size);
    // A PNG signature has these letters at bytes 1 to 3. Tested before the bytes are taken for a
    // bitmap header.
    if (img.substr(1, 3) == "PNG") {
      *reason = "PNG icon images are not supported; use 32-bit bitmaps";
      return false;
    }
    int32_t width = static_cast<int32_t>(U32(img, 4));
    // A 32-row icon stores 64 here.
    int32_t height = static_cast<int32_t>(U32(img, 8)) / 2;  // colour rows and mask rows
    uint32_t bpp = U16(img, 14);
    uint32_t header = U32(img, 0);
    if (bpp != 32) {
      *reason = "icon image " + std::to_string(i) + " has " + std::to_string(bpp) + " bits per pixel; only 32 are supported";
      return false;
    }
    // With both sides capped at 256 the pixels take at most 262144 bytes, and the sum proves that
    // the copy loop stays inside `img`.
    if (width <= 0 || height <= 0 || width > 256 || height > 256 ||
        header + static_cast<size_t>(width) * height * 4 > img.size()) {
      *reason = "icon image " + std::to_string(i) + " has a bad size";
      return false;
    }
    IconImage out;
    out.width = width;
    out.height = height;
    out.argb.resize(static_cast<size_t>(width) * height);
    // Rows are stored bottom-up as blue, green, red, alpha.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // In a 32-row image, row 0 of the result comes from stored row 31.
        size_t at = header + (static_cast<size_t>(height - 1 - y) * width + x) * 4;
        out.argb[static_cast<size_t>(y) * width + x] = U32(img, at);
      }
    // Images added before a later one fails stay in `images`, so callers must go by the return
    // value.
    images->push_back(std::move(out));
  }
  return true;
}

}  // namespace rc

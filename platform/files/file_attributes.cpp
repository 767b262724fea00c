/*
 * Keeps the attribute bits that have no counterpart in the host's file mode in a four-byte
 * extended attribute, and merges them with the mode into the device's view. Loading and storing
 * each come in a descriptor and a path form that share Decode and Encode.
 */
#include "platform/files/file_attributes.h"

#include <sys/xattr.h>

namespace {

constexpr const char* kAttributeName = "user.quintara.attributes";

DWORD Decode(const unsigned char* bytes, ssize_t n) {
  // A failed read gives -1, so a missing attribute, like one of another size, reads as no bits.
  if (n != 4) return 0;
  // Lowest byte first, matching Encode: hidden and archive, 0x02 | 0x20, are stored as 22 00 00
  // 00.
  DWORD value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<DWORD>(bytes[3]) << 24);
  return value & kStoredAttributeMask;
}

void Encode(DWORD attributes, unsigned char* bytes) {
  attributes &= kStoredAttributeMask;
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(attributes >> (8 * i));
}

}  // namespace

DWORD LoadStoredAttributes(int fd) {
  unsigned char bytes[4];
  return Decode(bytes, fgetxattr(fd, kAttributeName, bytes, sizeof bytes));
}

DWORD LoadStoredAttributes(const std::string& hostPath) {
  unsigned char bytes[4];
  return Decode(bytes, getxattr(hostPath.c_str(), kAttributeName, bytes, sizeof bytes));
}

bool StoreAttributes(int fd, DWORD attributes) {
  // With no bits left the attribute is removed, since its absence reads back as 0.
  if ((attributes & kStoredAttributeMask) == 0) {
    fremovexattr(fd, kAttributeName);
    return true;
  }
  unsigned char bytes[4];
  Encode(attributes, bytes);
  return fsetxattr(fd, kAttributeName, bytes, sizeof bytes, 0) == 0;
}

bool StoreAttributes(const std::string& hostPath, DWORD attributes) {
  if ((attributes & kStoredAttributeMask) == 0) {
    removexattr(hostPath.c_str(), kAttributeName);
    return true;
  }
  unsigned char bytes[4];
  Encode(attributes, bytes);
  return setxattr(hostPath.c_str(), kAttributeName, bytes, sizeof bytes, 0) == 0;
}

DWORD DeviceAttributes(const struct stat& st, DWORD stored) {
  DWORD attributes = stored & kStoredAttributeMask;
  if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if ((st.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  // NORMAL stands only alone: a writable plain file without stored bits gets it, while a directory
  // without owner write gets 0x10 | 0x01 = 0x11.
  return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

#include "platform/fonts/fontres.h"

#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/winerror.h"
#include "platform/files/paths.h"

namespace {

std::mutex g_lock;
std::map<std::string, int>& Added() {
  static auto* added = new std::map<std::string, int>;  // outlives static destruction
  return *added;
}

uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// Recognises a font by its leading bytes: an sfnt (TrueType, OpenType,
// collection), a raw bitmap font (version 2 or 3 whose size field is the file
// size), or a 16-bit module (the container of .FON and .FOT files).
bool LooksLikeFont(const std::string& path) {
  // Non-blocking: a FIFO without a writer must not hold the caller. Only a
  // regular file can be a font.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  unsigned char head[64] = {};
  ssize_t n = ::pread(fd, head, sizeof head, 0);
  bool font = false;
  if (n >= 6) {
    if (std::memcmp(head, "\x00\x01\x00\x00", 4) == 0 || std::memcmp(head, "true", 4) == 0 ||
        std::memcmp(head, "OTTO", 4) == 0 || std::memcmp(head, "ttcf", 4) == 0) {
      font = true;
    } else if ((head[0] == 0 && (head[1] == 2 || head[1] == 3)) && Le32(head + 2) == static_cast<uint32_t>(st.st_size)) {
      font = true;
    } else if (n >= 64 && head[0] == 'M' && head[1] == 'Z') {
      unsigned char sig[2] = {};
      font = ::pread(fd, sig, 2, Le32(head + 60)) == 2 && sig[0] == 'N' && sig[1] == 'E';
    }
  }
  ::close(fd);
  return font;
}

}  // namespace

int AddFontResource(LPCWSTR fileName) {
  if (fileName == nullptr || *fileName == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string path = DevicePathToHost(fileName);
  if (!LooksLikeFont(path)) {
    SetLastError(access(path.c_str(), F_OK) == 0 ? ERROR_INVALID_DATA : ERROR_FILE_NOT_FOUND);
    return 0;
  }
  std::lock_guard<std::mutex> lock(g_lock);
  ++Added()[path];
  return 1;
}

BOOL RemoveFontResource(LPCWSTR fileName) {
  if (fileName == nullptr) return FALSE;
  std::string path = DevicePathToHost(fileName);
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = Added().find(path);
  if (it == Added().end()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (--it->second == 0) Added().erase(it);
  return TRUE;
}

int FontResourceCount(LPCWSTR fileName) {
  if (fileName == nullptr) return 0;
  std::string path = DevicePathToHost(fileName);
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = Added().find(path);
  return it == Added().end() ? 0 : it->second;
}

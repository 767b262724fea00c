#include "platform/net/winsock.h"

#include <cstring>
#include <unistd.h>

namespace {

// The host's own call takes a size_t length; naming it apart keeps the two
// overloads from ever being confused.
int HostName(char* name, size_t length) { return ::gethostname(name, length); }

}  // namespace

int gethostname(char* name, int nameLength) {
  if (name == nullptr || nameLength <= 0) return SOCKET_ERROR;
  char host[256] = {};
  if (HostName(host, sizeof host - 1) != 0) return SOCKET_ERROR;
  size_t length = std::strlen(host);
  if (length >= static_cast<size_t>(nameLength)) return SOCKET_ERROR;
  std::memcpy(name, host, length + 1);
  return 0;
}

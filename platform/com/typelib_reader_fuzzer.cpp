// libFuzzer target of the type-library identity reader: any bytes give an
// answer or a refusal, never a read outside them.
#include <cstddef>
#include <cstdint>

#include "platform/com/typelib_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  com::TypeLibIdentity identity;
  com::ReadTypeLibIdentity(data, size, &identity);
  return 0;
}

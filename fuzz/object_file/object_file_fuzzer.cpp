// Loads objects of any registered class from arbitrary bytes through the
// library's object-file routines: LoadObject (class information first), and
// LoadObjectDirect into a file packet. The first two bytes are the format
// version the archive's context carries. Whatever fails must come back as the
// routines' failure result, never as an exception; a loaded object is cloned
// and every object it led to is deleted once.
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_check.h"
#include "fuzz/object_tree.h"
#include "platform/objects/cmemfile.h"
#include "vt_tools/backup_file.h"
#include "vt_tools/object_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  CArchiveContext context(static_cast<WORD>(data[0] | data[1] << 8));
  data += 2;
  size -= 2;
  {
    CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size));
    CObject* loaded = LoadObject(&file, &context);
    if (loaded != nullptr) {
      CObject* clone = CloneObject(loaded, &context);
      if (clone != nullptr) FUZZ_CHECK(clone->GetRuntimeClass() == loaded->GetRuntimeClass());
      DeleteObjectTree(clone);
      DeleteObjectTree(loaded);
    }
  }
  CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size));
  VT_CBackupFile packet;
  if (LoadObjectDirect(&file, &packet, &context)) {
    VT_CBackupFile copy;
    FUZZ_CHECK(CopyObjectState(&packet, &copy, &context));
    FUZZ_CHECK(copy.m_strTarget == packet.m_strTarget);
  }
  return 0;
}

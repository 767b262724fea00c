// Loads a file packet (VT_CBackupFile) from arbitrary bytes, as a packet
// list read from a file or a peer does. A packet that loads is stored,
// loaded back and stored again: the two stored forms and the fields must
// agree. Its paths then go through the path helpers a restore uses (no file
// is touched).
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/objects/carchive.h"
#include "platform/objects/cexception.h"
#include "platform/objects/cmemfile.h"
#include "vt_tools/backup_file.h"
#include "vt_tools/file_system.h"

namespace {

bool Load(const uint8_t* data, size_t size, VT_CBackupFile& packet) {
  CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size));
  CArchive ar(&file, CArchive::load);
  try {
    packet.Serialize(ar);
    return true;
  } catch (CException* e) {
    e->Delete();
    return false;
  }
}

std::vector<uint8_t> Store(VT_CBackupFile& packet) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    packet.Serialize(ar);
    ar.Close();
  }
  return std::vector<uint8_t>(file.GetBuffer(), file.GetBuffer() + file.GetLength());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VT_CBackupFile packet;
  if (!Load(data, size, packet)) return 0;
  std::vector<uint8_t> stored = Store(packet);
  VT_CBackupFile again;
  FUZZ_CHECK(Load(stored.data(), stored.size(), again));
  FUZZ_CHECK(again.m_strSource == packet.m_strSource);
  FUZZ_CHECK(again.m_strTarget == packet.m_strTarget);
  FUZZ_CHECK(again.m_strFormat == packet.m_strFormat);
  FUZZ_CHECK(again.m_dwSize == packet.m_dwSize);
  FUZZ_CHECK(again.m_content.GetLength() == packet.m_content.GetLength());
  FUZZ_CHECK(Store(again) == stored);

  for (const CString* path : {&packet.m_strSource, &packet.m_strTarget}) {
    CString directory = VT_DirectoryPart(*path);
    CString name = VT_FileNamePart(*path);
    FUZZ_CHECK(directory + name == *path);
    VT_ExtensionUpper(*path);
    VT_StaysInside(name);
  }
  return 0;
}

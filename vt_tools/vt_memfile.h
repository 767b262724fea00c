// VT_CMemFile: the library's growable memory file (grown in steps of 1024
// bytes unless told otherwise), with direct access to its bytes.
#pragma once

#include "platform/objects/cmemfile.h"

class VT_CMemFile : public CMemFile {
  DECLARE_DYNAMIC(VT_CMemFile)
 public:
  explicit VT_CMemFile(UINT growBytes = 1024) : CMemFile(growBytes) {}

  // The bytes held (GetLength() of them), or null when empty.
  const BYTE* GetData() const { return m_nFileSize == 0 ? nullptr : m_lpBuffer; }
  // Replaces the content with a copy of `length` bytes and rewinds.
  void Assign(const BYTE* data, SIZE_T length);
  // Replaces the content with another memory file's bytes and rewinds.
  void CopyFrom(const VT_CMemFile& other) { Assign(other.GetData(), static_cast<SIZE_T>(other.GetLength())); }
};

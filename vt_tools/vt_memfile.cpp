#include "vt_tools/vt_memfile.h"

IMPLEMENT_DYNAMIC(VT_CMemFile, CMemFile)

void VT_CMemFile::Assign(const BYTE* data, SIZE_T length) {
  SetLength(0);
  SeekToBegin();
  // Write takes 32-bit counts; the device's files are smaller than that anyway.
  while (length > 0) {
    UINT chunk = length > 0x40000000u ? 0x40000000u : static_cast<UINT>(length);
    Write(data, chunk);
    data += chunk;
    length -= chunk;
  }
  SeekToBegin();
}

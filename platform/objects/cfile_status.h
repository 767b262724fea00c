// CFileStatus: what the framework reports about a file by name (times, size,
// attributes, full name), read and written through CFile::GetStatus/SetStatus.
#pragma once

#include "platform/objects/ctime.h"

struct CFileStatus {
  CTime m_ctime;   // creation (the host's status-change time stands in)
  CTime m_mtime;   // last write
  CTime m_atime;   // last access
  ULONGLONG m_size = 0;
  BYTE m_attribute = 0;  // FILE_ATTRIBUTE_* bits that fit in a byte
  WCHAR m_szFullName[MAX_PATH] = {};
};

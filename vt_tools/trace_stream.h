// VT_CTraceStream: a small trace log. Construction creates (or empties) the
// file "<name>.pcl"; each WriteLine appends one line stamped with the opening
// date, the tick count and the milliseconds since the line before. Lines are
// 8-bit (each character's low byte) and end with CR LF, and each reaches the
// file before WriteLine returns. A stream belongs to one thread.
//
// ExpandComputerName replaces the first "%COMPUTERNAME%" in a path name by
// the device's host name.
#pragma once

#include "platform/base/cstring.h"
#include "platform/objects/cfile.h"

class VT_CTraceStream {
 public:
  // Named "_Strom_<n>" after a process-wide counter (not locked).
  VT_CTraceStream();
  explicit VT_CTraceStream(LPCWSTR name);
  // Both constructors throw CFileException when the file cannot be created.
  ~VT_CTraceStream();
  VT_CTraceStream(const VT_CTraceStream&) = delete;
  VT_CTraceStream& operator=(const VT_CTraceStream&) = delete;

  // Throws CFileException when the write fails.
  void WriteLine(LPCWSTR text);

 private:
  void Open();

  // The stream name, then the file name while the file is created, and from
  // then on the opening date that starts every line.
  CString m_strPrefix;
  CFile* m_pFile = nullptr;
  DWORD m_dwLastTick = 0;
};

void ExpandComputerName(CString& text);

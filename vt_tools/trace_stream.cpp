/*
 * Writes stamped lines to a log file and puts the host name into a path. Both constructors end in
 * Open, which creates the file, takes the first tick and writes the first line through WriteLine.
 * From then on WriteLine needs the open file and moves the stored tick on with each call.
 */
#include "vt_tools/trace_stream.h"

#include <memory>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/systime.h"
#include "platform/net/winsock.h"

namespace {

int g_streamCounter = 0;

}  // namespace

VT_CTraceStream::VT_CTraceStream() {
  m_strPrefix.Format(u"_Strom_%d", g_streamCounter++);
  Open();
}

VT_CTraceStream::VT_CTraceStream(LPCWSTR name) : m_strPrefix(name) { Open(); }

VT_CTraceStream::~VT_CTraceStream() {
  if (m_pFile != nullptr) m_pFile->Abort();
  delete m_pFile;
}

void VT_CTraceStream::Open() {
  m_strPrefix.Format(u"%s.pcl", m_strPrefix.GetString());
  // Owned here until the first line is written: a constructor that throws runs no destructor.
  std::unique_ptr<CFile> file(new CFile(m_strPrefix, CFile::modeCreate | CFile::modeWrite));
  m_pFile = file.get();
  m_dwLastTick = GetTickCount();
  SYSTEMTIME now;
  GetLocalTime(&now);
  // The file is created by now, so its name is no longer needed; 5 March 2024 gives " 5. 3.2024".
  m_strPrefix.Format(u"%2d.%2d.%d", now.wDay, now.wMonth, now.wYear);
  WriteLine(u"__INIT__");
  file.release();
}

void VT_CTraceStream::WriteLine(LPCWSTR text) {
  DWORD now = GetTickCount();
  CString line;
  // The unsigned difference stays right when the tick count wraps: 5 - 0xFFFFFFFB gives 10.
  line.Format(u"%s, [%8d](%6d): %s", m_strPrefix.GetString(), static_cast<LONG>(now),
              static_cast<LONG>(now - m_dwLastTick), text != nullptr ? text : u"");
  m_dwLastTick = now;
  std::vector<char> bytes(static_cast<size_t>(line.GetLength()) + 2);
  for (int i = 0; i < line.GetLength(); ++i) bytes[i] = static_cast<char>(line.GetAt(i) & 0xFF);
  bytes[bytes.size() - 2] = '\r';
  bytes[bytes.size() - 1] = '\n';
  m_pFile->Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

void ExpandComputerName(CString& text) {
  static const WCHAR kPlaceholder[] = u"%COMPUTERNAME%";
  int at = text.Find(kPlaceholder);
  if (at < 0) return;
  char host[260];
  // An unknown host name leaves nothing in the placeholder's place.
  if (gethostname(host, sizeof host) != 0) host[0] = 0;
  // The placeholder's length without its null: in "a%COMPUTERNAME%b" the match is at 1 and the
  // tail starts at 15.
  constexpr int kLength = 14;
  text = text.Left(at) + CString(host) + text.Mid(at + kLength);
}

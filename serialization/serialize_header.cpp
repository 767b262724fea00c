/*
 * Stores and loads a version header through an archive, with a 16-bit or 32-bit program version,
 * or straight through a file. In each form the program version comes first and decides whether a
 * class version follows. On loading, TakeLoadedVersion sorts the first value into the right field
 * before the class version is read, if there is one.
 */
#include "serialization/serialize_header.h"

#include "platform/base/winerror.h"
#include "platform/objects/cfile.h"
#include "platform/objects/carchive.h"

VT_CSerializeHeader::VT_CSerializeHeader(WORD classVersion, DWORD programVersion)
    : VT_CSerializeHeader(classVersion, 0, programVersion) {}

VT_CSerializeHeader::VT_CSerializeHeader(WORD classVersion, WORD minimumVersion, DWORD programVersion)
    : m_wProgramVersion(LOWORD(programVersion) != 0 ? LOWORD(programVersion) : kCurrentProgramVersion),
      m_wClassVersion(classVersion),
      m_wMinimumVersion(minimumVersion) {}

WORD VT_CSerializeHeader::ProgramVersionOf(const CArchive& ar) {
  return ar.m_pDocument != nullptr ? ar.m_pDocument->GetFormatVersion() : 0;
}

// A stored 3 becomes class version 3 with program version 0; a stored 6220 sets only the program
// version, and the caller must read the class version next.
void VT_CSerializeHeader::TakeLoadedVersion(WORD programVersion) {
  // Before 5600 the only field was the class version.
  if (programVersion < kClassVersionFieldSince) {
    m_wClassVersion = programVersion;
    m_wProgramVersion = 0;
  } else {
    m_wProgramVersion = programVersion;
  }
}

void VT_CSerializeHeader::Serialize(CArchive& ar) {
  // On loading, this tests the version the object already holds, not one from the stream, so
  // writer and reader must agree on it beforehand.
  if (!Applies()) return;
  if (ar.IsStoring()) {
    ar << m_wProgramVersion;
    if (m_wProgramVersion >= kClassVersionFieldSince) ar << m_wClassVersion;
    return;
  }
  WORD program = 0;
  ar >> program;
  TakeLoadedVersion(program);
  if (program >= kClassVersionFieldSince) ar >> m_wClassVersion;
}

void VT_CSerializeHeader::SerializeLong(CArchive& ar) {
  if (!Applies()) return;
  if (ar.IsStoring()) {
    ar << static_cast<DWORD>(m_wProgramVersion);
    if (m_wProgramVersion >= kClassVersionFieldSince) ar << m_wClassVersion;
    return;
  }
  DWORD program = 0;
  ar >> program;
  // Only the low half counts: 0x0001184C loads as 6220.
  TakeLoadedVersion(LOWORD(program));
  if (LOWORD(program) >= kClassVersionFieldSince) ar >> m_wClassVersion;
}

namespace {

void WriteWord(CFile& file, WORD value) {
  BYTE b[2] = {LOBYTE(value), HIBYTE(value)};
  file.Write(b, 2);
}

WORD ReadWord(CFile& file) {
  BYTE b[2];
  if (file.Read(b, 2) != 2) AfxThrowFileException(CFileException::endOfFile, ERROR_HANDLE_EOF, file.GetFilePath());
  return static_cast<WORD>(b[0] | (b[1] << 8));
}

}  // namespace

void VT_CSerializeHeader::SerializeFile(CFile& file, BOOL storing) {
  if (storing) {
    WriteWord(file, m_wProgramVersion);
    if (m_wProgramVersion >= kClassVersionFieldSince) WriteWord(file, m_wClassVersion);
    return;
  }
  WORD program = ReadWord(file);
  TakeLoadedVersion(program);
  if (program >= kClassVersionFieldSince) m_wClassVersion = ReadWord(file);
}

BOOL VT_CSerializeHeader::IsAtLeast(WORD programVersion, WORD classVersion) const {
  // The class version matters only on a tie: 6220 with class 1 passes (6000, 5) but not (6220, 2).
  if (m_wProgramVersion != programVersion) return m_wProgramVersion > programVersion;
  return m_wClassVersion >= classVersion;
}

BOOL VT_CSerializeHeader::IsAtLeast(WORD major, WORD minor, WORD build, WORD classVersion) const {
  // Versions keep their order only while build is below 10 and minor below 100: 6.21.10 also gives
  // 6220.
  return IsAtLeast(static_cast<WORD>(major * 1000 + minor * 10 + build), classVersion);
}

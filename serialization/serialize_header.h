// VT_CSerializeHeader: the version header at the start of every command's
// serialized body. Word form: the program version (16-bit), then, from
// program version 5600 on, the class version (16-bit). Programs older than
// 5600 wrote the class version alone; such a header loads as program version 0.
//
// A loaded header is never rejected: the fields tell a reader which of the
// fields that later versions added are present (IsAtLeast).
#pragma once

#include "platform/base/wintypes.h"

class CArchive;
class CFile;

class VT_CSerializeHeader {
 public:
  // The version this program writes; also what a program version of 0 stands for.
  static constexpr WORD kCurrentProgramVersion = 6220;
  // From this program version on the class version has its own field.
  static constexpr WORD kClassVersionFieldSince = 5600;

  // A program version whose low 16 bits are 0 becomes the current one.
  VT_CSerializeHeader(WORD classVersion, DWORD programVersion);
  // With a minimum version the header is absent while the program version is below it.
  VT_CSerializeHeader(WORD classVersion, WORD minimumVersion, DWORD programVersion);
  virtual ~VT_CSerializeHeader() = default;

  // Word form, storing or loading by the archive's direction.
  virtual void Serialize(CArchive& ar);
  // As the word form, with the program version as a 32-bit value.
  virtual void SerializeLong(CArchive& ar);
  // The word form straight through a file, without the minimum check. A file
  // that ends inside the header throws CFileException::endOfFile.
  virtual void SerializeFile(CFile& file, BOOL storing);

  // True when this header is newer than (programVersion, classVersion) or equal to it.
  BOOL IsAtLeast(WORD programVersion, WORD classVersion) const;
  // Version major.minor.build as major * 1000 + minor * 10 + build (6.22.0 is 6220).
  BOOL IsAtLeast(WORD major, WORD minor, WORD build, WORD classVersion) const;

  // The format version of the archive's context, or 0 without one.
  static WORD ProgramVersionOf(const CArchive& ar);

  WORD m_wProgramVersion;
  WORD m_wClassVersion;
  WORD m_wMinimumVersion;

 private:
  bool Applies() const { return m_wMinimumVersion == 0 || m_wProgramVersion >= m_wMinimumVersion; }
  void TakeLoadedVersion(WORD programVersion);
};

// VT_CBackupFile: a file packet. It carries one file (content, size, times,
// attributes) with the path it is restored to, travels as a serialized
// object, restores the file at its target and then may run an action:
// 1 registers a module or adds a font, 2 starts a program; 3 marks the first
// packet of a project list. Paths may hold "%COMPUTERNAME%", expanded
// whenever the file system is reached.
//
// The list operations around packets (capturing trees, refreshing changed
// flags, removing files no packet accounts for) are in backup_list.h.
#pragma once

#include "platform/objects/afxcoll.h"
#include "platform/objects/cfile_status.h"
#include "vt_tools/vt_memfile.h"
#include "vt_tools/vt_time.h"

// Format version from which a size difference alone marks a packet changed.
constexpr WORD kPacketSizeCheckVersion = 5500;

class VT_CBackupFile : public CObject {
  DECLARE_SERIAL(VT_CBackupFile)
 public:
  enum Action : WORD { actionNone = 0, actionRegister = 1, actionRun = 2, actionProject = 3 };

  VT_CBackupFile();
  ~VT_CBackupFile() override;

  // Source, target path, arguments, the format text (its emptiness chooses a
  // 16-bit size), changed, action, size, the three times, attributes, content.
  void Serialize(CArchive& ar) override;
  void AssertValid() const override {}
  void Dump(CDumpContext& dc) const override;

  // Reads the source (or takes `status`) into the packet; the target becomes
  // `targetDirectory` + the source's file name when a directory is given
  // (FALSE, the packet untouched, for a name such as ".." that would leave it).
  virtual BOOL Capture(LPCWSTR source, LPCWSTR targetDirectory, BOOL withContent, WORD action,
                       LPCWSTR arguments, const CFileStatus* status);
  // Writes the file at the target (or `newTarget`, which becomes the target)
  // through a new file beside it that replaces it whole, or in place where
  // the directory may not be written; then sets its times and attributes and
  // runs the action. A link at the target that this user or root made is
  // written through: the file it leads to is restored there (created when
  // there is none) and the link stays. A link another user made is replaced,
  // never written through; links that loop fail the restore. The packet
  // keeps its content, so a later restore writes the same file.
  virtual BOOL Restore(LPCWSTR newTarget);
  virtual void CheckChanged(WORD formatVersion);
  // Clears paths and arguments, format text "1", changed, action, size and
  // attributes 0, content released; the times stay.
  virtual void Reset();
  virtual BOOL IsChanged() const { return m_wChanged != 0; }
  virtual void RemoveFiles(const CStringList& paths);
  virtual void RemoveListedFiles(const CStringList& paths);
  // Deletes every file matching `pattern` in `directory` (and below, when
  // recursive, never through a link to a directory) that no packet of
  // `packets` targets. A target takes the file of exactly its name, else
  // one whose name differs only in letter case.
  virtual void RemoveStaleFiles(const CObList* packets, LPCWSTR directory, LPCWSTR pattern, BOOL recursive);

  CString m_strSource;
  CString m_strTarget;
  CString m_strArguments;
  CString m_strFormat;
  WORD m_wAction = 0;
  DWORD m_dwSize = 0;
  VT_CTime m_timeCreation;
  VT_CTime m_timeWrite;
  VT_CTime m_timeAccess;
  BYTE m_bAttributes = 0;
  VT_CMemFile m_content{1024};
  WORD m_wChanged = 0;
};

// Removes a file, clearing its read-only, hidden and system bits when the
// first attempt fails; TRUE when it is gone that way.
BOOL RemoveFileForced(LPCWSTR path);
// The target of a packet path: "%COMPUTERNAME%" expanded.
CString ExpandedPacketPath(const CString& path);

// Operations on lists of file packets (CObList of VT_CBackupFile; null
// entries are skipped): capturing a file or a directory tree, refreshing the
// changed flags, and removing files that no packet accounts for.
#pragma once

#include "vt_tools/backup_file.h"

// Captures `source` (a file, or the entries matching `pattern` in a directory,
// and below when recursive) into new packets of `packetClass` (VT_CBackupFile
// when null) appended to `packets`. Files of a directory get action 0; files
// named *.BLD (any letter case) are skipped; links to directories are not
// entered. Without a target directory no packet gets a target. FALSE when the
// source cannot be read, a directory has no matching entry, or a file that
// cannot be read or a file error ends the walk; a file that could not be read
// leaves no packet behind.
BOOL CaptureTree(LPCWSTR source, LPCWSTR targetDirectory, CObList* packets, BOOL withContent, WORD action,
                 LPCWSTR arguments, LPCWSTR pattern, BOOL recursive, CRuntimeClass* packetClass);

// Repairs umlauts in the paths of every unchanged packet and checks it again.
BOOL UpdateChangedFlags(CObList* packets, WORD formatVersion);

// VT_CBackupFile::RemoveStaleFiles through a temporary packet.
void RemoveStaleFilesOf(const CObList* packets, LPCWSTR directory, LPCWSTR pattern, BOOL recursive);

// Deletes the *.QMF files (and their .BLD files) beside the first packet's
// target that no packet targets. Returns whether the list is a project list
// (its first packet has action 3); FALSE for an absent or empty list.
BOOL CleanUpStaleProjectFiles(const CObList* packets);

namespace vt_test {
// Scales the pauses of long walks (100 = as shipped, 0 = none); returns the previous scale.
int SetPacketPauseScale(int percent);
}  // namespace vt_test

// reg export: a key tree to a .reg file.
#include "platform/base/codepage.h"
#include "platform/registry/regfile/reg_stream.h"
#include "tools/reg/reg_console.h"
#include "tools/reg/reg_export_target.h"
#include "tools/reg/reg_keys.h"
#include "tools/reg/reg_verbs.h"

namespace regtool {

namespace {

// Characters of text gathered before they go to the file.
constexpr size_t kExportPiece = 32 * 1024;

}  // namespace

// Opens the key and settles the overwrite question before opening the target, so a missing key or
// a No ends the export with the existing file not yet opened.
int Export(const Command& c) {
  std::string keyText = WideToUtf8(c.key.full);
  OpenedKey key;
  LONG rc = key.Open(c.key, KEY_READ);
  if (rc == ERROR_FILE_NOT_FOUND) return Fail("Key " + keyText + " was not found");
  if (rc != ERROR_SUCCESS) return Fail("Cannot open " + keyText + ": " + Describe(rc));

  if (!c.overwriteFile && ExportTarget::WouldReplace(c.file)) {
    switch (Confirm("File " + c.file + " already exists. Overwrite")) {
      case Answer::kYes: break;
      case Answer::kNo: Print("The operation was cancelled by the user.\n"); return kExitFailed;
      case Answer::kNoTerminal:
        return Fail("File " + c.file + " already exists; there is no terminal to ask for confirmation on, "
                    "so pass /y to overwrite it without asking");
    }
  }
  ExportTarget out;
  if (!out.Open(c.file)) return Fail(out.Error());
  // The UTF-16LE byte order mark waits in the buffer and goes out with the first piece of text.
  std::string bytes = "\xFF\xFE";
  regfile::RegTextWriter writer([&](std::u16string_view text) {
    regfile::AppendUtf16Bytes(text, &bytes);
    bool written = out.Write(bytes);
    bytes.clear();
    return written;
  }, kExportPiece);
  std::u16string path = StoredPath(c.key);
  std::u16string where;
  // Kept outside the lambda to tell a failed write from a failed registry read once WalkTree has
  // returned.
  bool written = true;
  rc = WalkTree(key.get(), path, [&](const std::u16string& at, const std::vector<regfile::DumpValue>& values) {
    written = writer.Key(at, values);
    return written ? LONG{ERROR_SUCCESS} : LONG{ERROR_WRITE_FAULT};
  }, &where);
  // Tested before rc, because a write error would otherwise be reported as trouble reading the key
  // in where.
  if (!written) return Fail(out.Error());
  if (rc != ERROR_SUCCESS) return Fail("Cannot read " + WideToUtf8(where) + ": " + Describe(rc));
  // The writer finishes first, as it may still hold gathered text that has to pass through out; if
  // that fails, out.Finish is not called.
  if (!writer.Finish() || !out.Finish()) return Fail(out.Error());
  // Standard output carries the export itself.
  if (!out.IsStandardOutput()) Print("The operation completed successfully.\n");
  return kExitOk;
}

}  // namespace regtool

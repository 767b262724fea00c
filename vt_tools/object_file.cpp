/*
 * Moves objects to and from files through an archive, turning whatever is thrown on the way into a
 * trace line and a failure result. The four store and load routines differ only in the work they
 * hand to WithArchive, which owns the archive's lifetime and the catching. Cloning and copying
 * chain a store and a load over one memory file, rewinding it in between.
 */
#include "vt_tools/object_file.h"

#include <exception>
#include <new>

#include "platform/objects/carchive_exception.h"
#include "platform/objects/cfile_exception.h"
#include "vt_tools/trace_output.h"
#include "vt_tools/vt_memfile.h"

namespace {

constexpr UINT kMessageLimit = 255;

// The specific classes are tried first; the last branch names whatever none of them matched.
CString KindOf(CException* e) {
  CString kind;
  if (auto* a = dynamic_cast<CArchiveException*>(e)) {
    kind.Format(u"%s Error:%d", u"CArchiveException", a->m_cause);
  } else if (auto* f = dynamic_cast<CFileException*>(e)) {
    kind.Format(u"%s Error:%d lOsError:0x%X", u"CFileException", f->m_cause, static_cast<DWORD>(f->m_lOsError));
  } else if (auto* o = dynamic_cast<COleException*>(e)) {
    kind.Format(u"%s SCODE = 0x%x", u"COleException", static_cast<DWORD>(o->m_sc));
  } else if (dynamic_cast<CUserException*>(e) != nullptr) {
    kind = u"CUserException";
  } else if (dynamic_cast<CMemoryException*>(e) != nullptr) {
    kind = u"CMemoryException";
  } else {
    kind = u"CException";
  }
  return kind;
}

void Report(LPCWSTR prefix, const CString& kind, LPCWSTR message) {
  CString text;
  text.Format(u"Exception %s %s %s", prefix, static_cast<LPCWSTR>(kind), message);
  VT_TraceOutput(text);
}

// Reports a caught exception under `prefix` and frees it.
void Report(LPCWSTR prefix, CException* e) {
  WCHAR message[kMessageLimit + 1] = {};
  // A failed call and an empty text both end up as "none", so the trace line has a message part
  // either way.
  if (!e->GetErrorMessage(message, kMessageLimit) || message[0] == 0) CopyExceptionText(u"none", message, kMessageLimit);
  Report(prefix, KindOf(e), message);
  // Freed last, because the kind and the message are both read from the exception.
  e->Delete();
}

// Runs `work` on an archive over `file` in `mode`; FALSE after a reported
// exception. Whatever a Serialize throws ends here: the run-time library's
// exceptions too, a failed allocation reported as the memory exception.
template <class Work>
BOOL WithArchive(CFile* file, UINT mode, CArchiveContext* context, LPCWSTR prefix, Work work) {
  try {
    CArchive ar(file, mode, 4096);
    ar.m_pDocument = context;
    work(ar);
    // Closing inside the try matters: buffered data is flushed here, and an error in that flush
    // must still be reported and return FALSE.
    ar.Close();
    return TRUE;
  } catch (CException* e) {
    // The library's exceptions arrive as pointers and must be freed, which Report does; the
    // standard ones below are caught by reference. bad_alloc has to come before its base class
    // std::exception.
    Report(prefix, e);
  } catch (const std::bad_alloc&) {
    Report(prefix, u"CMemoryException", u"none");
  } catch (const std::exception& e) {
    CString message = CString::FromUtf8(e.what()).Left(static_cast<int>(kMessageLimit));
    Report(prefix, u"CException", message.IsEmpty() ? u"none" : message.GetString());
  } catch (...) {
    Report(prefix, u"CException", u"none");
  }
  return FALSE;
}

}  // namespace

BOOL StoreObject(CFile* file, const CObject* object, CArchiveContext* context) {
  return WithArchive(file, CArchive::store, context, u"Objekt in File Error:",
                     [&](CArchive& ar) { ar.WriteObject(object); });
}

// No class information is written, so the reader must supply an object of the matching class, as
// LoadObjectDirect does.
BOOL StoreObjectDirect(CFile* file, CObject* object, CArchiveContext* context) {
  if (object == nullptr) return FALSE;
  return WithArchive(file, CArchive::store, context, u"Objekt in File Direkt Error:",
                     [&](CArchive& ar) { object->Serialize(ar); });
}

CObject* LoadObject(CFile* file, CArchiveContext* context) {
  CObject* loaded = nullptr;
  if (!WithArchive(file, CArchive::load, context, u"File in Objekt:",
                   [&](CArchive& ar) { loaded = ar.ReadObject(nullptr); })) {
    // If ReadObject itself threw, the pointer is still null and the delete does nothing.
    delete loaded;  // complete, but the archive failed after it
    return nullptr;
  }
  return loaded;
}

BOOL LoadObjectDirect(CFile* file, CObject* object, CArchiveContext* context) {
  if (object == nullptr) return FALSE;
  return WithArchive(file, CArchive::load, context, u"File in Objekt Direkt:",
                     [&](CArchive& ar) { object->Serialize(ar); });
}

CObject* CloneObject(const CObject* object, CArchiveContext* context) {
  VT_CMemFile memory(1024);
  if (!StoreObject(&memory, object, context) || memory.GetLength() == 0) return nullptr;
  // Storing leaves the position behind the written data; without the rewind the load would start
  // at the end.
  memory.SeekToBegin();
  return LoadObject(&memory, context);
}

BOOL CopyObjectState(CObject* source, CObject* target, CArchiveContext* context) {
  if (source == nullptr || target == nullptr) return FALSE;
  VT_CMemFile memory(1024);
  // An object whose Serialize writes nothing leaves the memory file empty, which counts as
  // failure.
  if (!StoreObjectDirect(&memory, source, context) || memory.GetLength() == 0) return FALSE;
  memory.SeekToBegin();
  // Serialize works directly on the target, so a load that fails midway can leave it partly
  // changed.
  return LoadObjectDirect(&memory, target, context);
}

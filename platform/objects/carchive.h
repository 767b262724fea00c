// CArchive: the framework's binary stream over a CFile, in one direction
// (storing or loading), with the device's byte format: little-endian values
// with no gaps, length-prefixed UTF-16 strings, element counts, and class and
// object references that are numbered per archive so a shared object is
// written once. Bytes pass through a buffer and reach the file at Flush/Close.
//
// Loading treats the data as outside input: a value that runs past the end
// throws CArchiveException::endOfFile, and a length or count is checked
// against the data before anything that large is allocated. The device is
// 32-bit, so the 64-bit length and count escapes are never written and are
// rejected on loading.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/objects/carchive_exception.h"
#include "platform/objects/cobject.h"

class CFile;

// What whoever opens an archive may attach to it (the archive's document
// pointer); objects read the format version of the data from it.
class CArchiveContext {
 public:
  explicit CArchiveContext(WORD formatVersion = 0) : m_wFormatVersion(formatVersion) {}
  virtual ~CArchiveContext() = default;
  WORD GetFormatVersion() const { return m_wFormatVersion; }

  WORD m_wFormatVersion;
};

class CArchive {
 public:
  enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

  // `buffer` (optional) is the caller's, used instead of an own one of `bufferSize` bytes.
  CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
  // Closes (flushing a storing archive) unless bNoFlushOnDelete was given.
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  BOOL IsLoading() const { return (m_nMode & load) != 0; }
  BOOL IsStoring() const { return (m_nMode & load) == 0; }
  BOOL IsByteSwapping() const { return FALSE; }
  BOOL IsBufferEmpty() const { return m_lpBufCur == m_lpBufMax; }
  CFile* GetFile() const { return m_pFile; }

  // Storing: writes the buffer to the file. Loading: hands unread buffered
  // bytes back to the file (by seeking) so the file can be read on from there.
  void Flush();
  // Flushes and detaches the file (which stays open).
  void Close();
  // Detaches the file without flushing and without throwing.
  void Abort();

  // Raw blocks. Read returns fewer bytes at the end of the data, never throws for that.
  UINT Read(void* buffer, UINT count);
  void Write(const void* buffer, UINT count);
  // Exactly `count` bytes, or endOfFile; memory grows only as data arrives.
  std::vector<BYTE> ReadBlock(ULONGLONG count);
  // Throws endOfFile unless the data still holds `count` bytes. A file that
  // cannot tell its length (a pipe) is not checked here; reads still fail at its end.
  void EnsureAvailable(ULONGLONG count);

  // Text lines: characters without a length prefix; ReadString stops after a
  // line feed and drops the line end ("\r\n" or "\n").
  void WriteString(LPCWSTR text);
  BOOL ReadString(CString& text);
  // At most maxChars - 1 characters, keeping the line feed; null at end of data.
  LPWSTR ReadString(LPWSTR buffer, UINT maxChars);

  // Element counts of the collection classes.
  void WriteCount(DWORD_PTR count);
  DWORD_PTR ReadCount();

  // Object and class references (see the byte format notes in carchive_objects.cpp).
  void WriteObject(const CObject* object);
  // An object of `requested` or a class derived from it; null `requested` accepts any class.
  // A newly loaded object belongs to whoever started the load (see LoadScope).
  CObject* ReadObject(const CRuntimeClass* requested);
  void WriteClass(const CRuntimeClass* classRef);
  CRuntimeClass* ReadClass(const CRuntimeClass* requested = nullptr, UINT* schema = nullptr,
                           DWORD* objectTag = nullptr);
  void SerializeClass(const CRuntimeClass* classRef);
  // Numbers an object without writing it, as the other side must do at the same point.
  void MapObject(const CObject* object);
  // Drops a mapped object from the load map (its loader deleted it), so a
  // later reference to its number finds no object instead of freed memory.
  void UnmapObject(const CObject* object);

  // One load operation: ReadObject opens one, and so does a collection that
  // loads elements it will not own. Objects that ReadObject creates are held
  // by the archive until the outermost operation ends. When it succeeds they
  // belong to whoever started it; when any operation ends by an exception,
  // every object created during it is deleted once and dropped from the load
  // map. A class that keeps a loaded object as its own must therefore create
  // it itself (as the owning list does), not take it from ReadObject.
  class LoadScope {
   public:
    explicit LoadScope(CArchive& ar);
    ~LoadScope();
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;

   private:
    CArchive& m_ar;
    size_t m_nFirst;
    int m_nUncaught;
  };
  // Schema of the object being loaded; once read it is reset to (UINT)-1.
  UINT GetObjectSchema();
  void SetObjectSchema(UINT schema) { m_nObjectSchema = schema; }

  // Primitive values, little-endian. LONG/DWORD/BOOL are 32-bit on both sides.
  CArchive& operator<<(bool value);
  CArchive& operator<<(char value) { return WriteValue(static_cast<BYTE>(value)); }
  CArchive& operator<<(signed char value) { return WriteValue(static_cast<BYTE>(value)); }
  CArchive& operator<<(BYTE value) { return WriteValue(value); }
  CArchive& operator<<(int16_t value) { return WriteValue(static_cast<WORD>(value)); }
  CArchive& operator<<(WORD value) { return WriteValue(value); }
  CArchive& operator<<(char16_t value) { return WriteValue(static_cast<WORD>(value)); }
  CArchive& operator<<(int32_t value) { return WriteValue(static_cast<DWORD>(value)); }
  CArchive& operator<<(DWORD value) { return WriteValue(value); }
  CArchive& operator<<(int64_t value) { return WriteValue(static_cast<ULONGLONG>(value)); }
  CArchive& operator<<(uint64_t value) { return WriteValue(static_cast<ULONGLONG>(value)); }
  CArchive& operator<<(long long value) { return WriteValue(static_cast<ULONGLONG>(value)); }
  CArchive& operator<<(unsigned long long value) { return WriteValue(static_cast<ULONGLONG>(value)); }
  CArchive& operator<<(float value);
  CArchive& operator<<(double value);
  // wchar_t is 4 bytes here but 2 on the device: use WCHAR (char16_t).
  CArchive& operator<<(wchar_t) = delete;

  CArchive& operator>>(bool& value);
  CArchive& operator>>(char& value) { return ReadInto<BYTE>(value); }
  CArchive& operator>>(signed char& value) { return ReadInto<BYTE>(value); }
  CArchive& operator>>(BYTE& value) { return ReadInto<BYTE>(value); }
  CArchive& operator>>(int16_t& value) { return ReadInto<WORD>(value); }
  CArchive& operator>>(WORD& value) { return ReadInto<WORD>(value); }
  CArchive& operator>>(char16_t& value) { return ReadInto<WORD>(value); }
  CArchive& operator>>(int32_t& value) { return ReadInto<DWORD>(value); }
  CArchive& operator>>(DWORD& value) { return ReadInto<DWORD>(value); }
  CArchive& operator>>(int64_t& value) { return ReadInto<ULONGLONG>(value); }
  CArchive& operator>>(uint64_t& value) { return ReadInto<ULONGLONG>(value); }
  CArchive& operator>>(long long& value) { return ReadInto<ULONGLONG>(value); }
  CArchive& operator>>(unsigned long long& value) { return ReadInto<ULONGLONG>(value); }
  CArchive& operator>>(float& value);
  CArchive& operator>>(double& value);
  CArchive& operator>>(wchar_t&) = delete;

  // Objects by pointer (through WriteObject/ReadObject; any serializable class).
  CArchive& operator<<(const CObject* object) {
    WriteObject(object);
    return *this;
  }
  CArchive& operator>>(CObject*& object) {
    object = ReadObject(nullptr);
    return *this;
  }

  // Length prefix of a string with `length` code units (Unicode marker included).
  void WriteStringLength(DWORD_PTR length);
  // Length of the next string; `wide` tells whether its characters are 2 bytes.
  DWORD_PTR ReadStringLength(bool& wide);

  CArchiveContext* m_pDocument = nullptr;

 protected:
  CArchive& WriteValue(BYTE value);
  CArchive& WriteValue(WORD value);
  CArchive& WriteValue(DWORD value);
  CArchive& WriteValue(ULONGLONG value);
  BYTE ReadByte();
  WORD ReadWord();
  DWORD ReadDWord();
  ULONGLONG ReadQWord();
  template <class Wire, class T>
  CArchive& ReadInto(T& value) {
    if constexpr (sizeof(Wire) == 1) value = static_cast<T>(ReadByte());
    else if constexpr (sizeof(Wire) == 2) value = static_cast<T>(ReadWord());
    else if constexpr (sizeof(Wire) == 4) value = static_cast<T>(ReadDWord());
    else value = static_cast<T>(ReadQWord());
    return *this;
  }

  // Makes `count` bytes readable at m_lpBufCur, or throws endOfFile.
  void Require(UINT count);
  // Moves unread bytes to the start and reads more until at least `count` are buffered.
  void FillBuffer(UINT count);
  void CheckStoring() const;
  void CheckLoading() const;
  [[noreturn]] void Throw(int cause) const;

  // Reference numbering shared by classes and objects; index 0 is the null pointer.
  DWORD NextIndex();
  void WriteReference(DWORD tag, bool isClass);
  struct LoadEntry {
    const CRuntimeClass* cls;  // non-null: a class entry
    CObject* object;           // object entry (may be null for MapObject(null))
    UINT schema;               // schema stored with a class entry
    bool held;                 // created by ReadObject in a load still running
  };
  void EndLoad(size_t first, bool failed);

  CFile* m_pFile;
  UINT m_nMode;
  UINT m_nObjectSchema = static_cast<UINT>(-1);
  UINT m_nBufSize;
  std::unique_ptr<BYTE[]> m_ownBuffer;
  BYTE* m_lpBufStart;
  BYTE* m_lpBufCur;
  BYTE* m_lpBufMax;
  DWORD m_nMapCount = 1;
  std::unordered_map<const void*, DWORD> m_storeMap;
  std::vector<LoadEntry> m_loadArray;
  int m_nLoadDepth = 0;
};

CArchive& operator<<(CArchive& ar, const CString& text);
CArchive& operator>>(CArchive& ar, CString& text);

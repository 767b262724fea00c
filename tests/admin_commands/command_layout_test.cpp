// Serialized layouts of the commands: golden bytes, loading them back,
// creation by class name, and bytes that end early or claim too much.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "admin_commands/process_commands.h"
#include "admin_commands/registry_commands.h"
#include "admin_commands/service_command.h"
#include "admin_commands/status_command.h"
#include "admin_commands/time_command.h"
#include "tests/support/archive_bytes.h"

namespace {

// Program version 6220 (0x184C) and class version 1, each a 16-bit value with the low byte first.
const char* const kHeader = "4C 18 01 00";

// Calls Serialize directly, so the bytes start at the version header, with no class name or object
// tag before it.
Bytes Body(CObject& command, CArchiveContext* context = nullptr) {
  return StoreBytes([&](CArchive& ar) { command.Serialize(ar); }, context);
}

// Without security the attributes stay as the constructor left them, which the layout test expects
// to be twelve zero bytes.
CAF_RegCreateKey SampleCreateKey(bool withSecurity) {
  CAF_RegCreateKey c;
  c.m_hRootKey = HKEY_LOCAL_MACHINE;
  c.m_strKeyPath = u"K";
  c.m_strClass = u"";
  c.m_dwOptions = 1;
  c.m_samDesired = KEY_ALL_ACCESS;
  c.m_dwDisposition = 2;
  c.m_lResult = 1;
  if (withSecurity) {
    c.m_SecurityAttributes.nLength = 12;
    // Going through uintptr_t makes a pointer of a known number; its low 32 bits are stored as 78
    // 56 34 12.
    c.m_SecurityAttributes.lpSecurityDescriptor = reinterpret_cast<LPVOID>(uintptr_t{0x12345678});
    c.m_SecurityAttributes.bInheritHandle = TRUE;
  }
  return c;
}

CAF_RegWriteValue SampleWriteValue(DWORD size) {
  CAF_RegWriteValue c;
  c.m_hRootKey = HKEY_CURRENT_USER;
  c.m_strKeyPath = u"K";
  c.m_strValueName = u"V";
  c.m_dwType = REG_BINARY;
  // The bytes count up from 0xA0, so a size of 4 gives A0 A1 A2 A3 and a lost or swapped byte
  // shows.
  for (DWORD i = 0; i < size; ++i) c.m_data.push_back(static_cast<BYTE>(0xA0 + i));
  // The size is a field of its own beside the buffer and has to be set to match it by hand.
  c.m_dwDataSize = size;
  c.m_lResult = 1;
  return c;
}

}  // namespace

TEST(CommandLayout, QueryServerStatus) {
  CAF_QueryServerStatus status;
  EXPECT_EQ(ToHex(Body(status)), "4C 18 01 00 00 00 00 00");
  status.m_lStatus = 1;
  EXPECT_EQ(ToHex(Body(status)), "4C 18 01 00 01 00 00 00");
  // A context with format version 0 is the same as none; another version shows in the header.
  CArchiveContext zero(0), other(6000);
  EXPECT_EQ(ToHex(Body(status, &zero)), "4C 18 01 00 01 00 00 00");
  // 6000 is 0x1770, hence 70 17. It is above 5600, so the class version still follows.
  EXPECT_EQ(ToHex(Body(status, &other)), "70 17 01 00 01 00 00 00");
}

// Compares each command with fixed bytes, then loads those bytes and stores them again. In the
// expected text a string is FF FE FF, a length in characters and UTF-16 units with the low byte
// first: "K" is FF FE FF 01 4B 00, and an empty string is FF FE FF 00.
TEST(CommandLayout, EveryCommandInItsWireOrder) {
  CAF_RegCreateKey plainKey = SampleCreateKey(false);
  CAF_RegCreateKey secureKey = SampleCreateKey(true);
  // With size 0 no data bytes are written, so the result follows the size at once.
  CAF_RegWriteValue empty = SampleWriteValue(0);
  CAF_RegWriteValue four = SampleWriteValue(4);
  CAF_RegDeleteValue del;
  del.m_hRootKey = HKEY_CLASSES_ROOT;
  del.m_strKeyPath = u"K";
  del.m_strValueName = u"V";
  CAF_ManageService service;
  service.m_strServiceName = u"S";
  service.m_lOperation = 1;
  service.m_lResult = -1;
  CAF_SetSystemTime freshTime;
  CAF_SetSystemTime time;
  // SYSTEMTIME holds the day of the week between month and day: 4 is Thursday, 29 February 2024.
  // On the wire 2024 is E8 07 and 999 is E7 03.
  time.m_Time = SYSTEMTIME{2024, 2, 4, 29, 13, 14, 15, 999};
  time.m_lResult = 1;
  CProcessItem item;
  item.m_strExeName = u"a.exe";
  item.m_strModulePath = u"";
  item.m_dwProcessID = 0x11;
  item.m_dwParentProcessID = 0x22;
  item.m_dwThreadCount = 3;
  item.m_lBasePriority = -1;
  item.m_strAdditionalText = u"x";

  struct Case {
    const char* name;
    CObject* object;
    const char* fields;
  } cases[] = {
      // root, path, class, options, disposition, result, access mask, security attributes
      {"RegCreateKey without security attributes", &plainKey,
       "02 00 00 80 FF FE FF 01 4B 00 FF FE FF 00 01 00 00 00 02 00 00 00 01 00 00 00 3F 00 0F 00 "
       "00 00 00 00 00 00 00 00 00 00 00 00"},
      {"RegCreateKey with security attributes", &secureKey,
       "02 00 00 80 FF FE FF 01 4B 00 FF FE FF 00 01 00 00 00 02 00 00 00 01 00 00 00 3F 00 0F 00 "
       "0C 00 00 00 78 56 34 12 01 00 00 00"},
      // root, path, name, type, size, (data), result
      {"RegWriteValue with size 0", &empty,
       "01 00 00 80 FF FE FF 01 4B 00 FF FE FF 01 56 00 03 00 00 00 00 00 00 00 01 00 00 00"},
      {"RegWriteValue with data", &four,
       "01 00 00 80 FF FE FF 01 4B 00 FF FE FF 01 56 00 03 00 00 00 04 00 00 00 A0 A1 A2 A3 01 00 00 00"},
      {"RegDeleteValue", &del, "00 00 00 80 FF FE FF 01 4B 00 FF FE FF 01 56 00 00 00 00 00"},
      {"ManageService", &service, "FF FE FF 01 53 00 01 00 00 00 FF FF FF FF"},
      {"fresh SetSystemTime", &freshTime,
       "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"SetSystemTime", &time, "E8 07 02 00 04 00 1D 00 0D 00 0E 00 0F 00 E7 03 01 00 00 00"},
      {"ProcessItem", &item,
       "FF FE FF 05 61 00 2E 00 65 00 78 00 65 00 FF FE FF 00 11 00 00 00 22 00 00 00 03 00 00 00 "
       "FF FF FF FF FF FE FF 01 78 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes expected = Concat({Hex(kHeader), Hex(c.fields)});
    Bytes stored = Body(*c.object);
    EXPECT_EQ(ToHex(stored), ToHex(expected));

    // Loading into a fresh object of the same class and storing again gives the same bytes.
    std::unique_ptr<CObject> fresh(c.object->GetRuntimeClass()->CreateObject());
    LoadArchive in(stored);
    fresh->Serialize(in.ar());
    // Bytes left unread would put whatever follows the command in a longer archive out of step.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(ToHex(Body(*fresh)), ToHex(expected));
  }
}

TEST(CommandLayout, LoadedRootKeysAndSecurityAttributesAreRawValues) {
  // A root key value that names nothing and a foreign descriptor value.
  LoadArchive in(Concat({Hex(kHeader), Hex("78 56 34 12 FF FE FF 00 FF FE FF 00 00 00 00 00 00 00 00 00 "
                                           "00 00 00 00 3F 00 0F 00 0C 00 00 00 EF BE AD DE 00 00 00 00")}));
  CAF_RegCreateKey loaded;
  loaded.Serialize(in.ar());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(loaded.m_hRootKey), 0x12345678u);
  // The top bit of 0xDEADBEEF is set, so on a 64-bit host this also fails if the 32-bit value is
  // sign-extended into the pointer.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(loaded.m_SecurityAttributes.lpSecurityDescriptor), 0xDEADBEEFu);
  EXPECT_EQ(loaded.m_SecurityAttributes.nLength, 12u);
}

TEST(CommandLayout, CreatableByClassNameFromAnArchive) {
  const char* names[] = {"CAdminFunctionClient", "CAF_QueryServerStatus", "CAF_RegCreateKey", "CAF_RegWriteValue",
                         "CAF_RegDeleteValue",   "CAF_ManageService",     "CAF_SetSystemTime", "CProcessItem"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    CRuntimeClass* record = CRuntimeClass::FromName(name);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_wSchema, 0u);
    // These two derive straight from CObject, which is checked after the loop.
    if (std::string(name) != "CProcessItem" && std::string(name) != "CAdminFunctionClient") {
      EXPECT_EQ(record->GetBaseClass(), RUNTIME_CLASS(CAdminFunctionClient));
    }
  }
  EXPECT_EQ(RUNTIME_CLASS(CAdminFunctionClient)->GetBaseClass(), RUNTIME_CLASS(CObject));
  EXPECT_EQ(RUNTIME_CLASS(CProcessItem)->GetBaseClass(), RUNTIME_CLASS(CObject));

  // "CAF_QueryServerStatus" with schema 0, then its body.
  Bytes bytes = Concat({Hex("FF FF 00 00 15 00"), Bytes{'C', 'A', 'F', '_', 'Q', 'u', 'e', 'r', 'y', 'S', 'e', 'r',
                                                         'v', 'e', 'r', 'S', 't', 'a', 't', 'u', 's'},
                        Hex("4C 18 01 00 01 00 00 00")});
  // In the bytes, FF FF announces a new class, 00 00 is its schema and 15 00 the length of its
  // name, 21 characters.
  LoadArchive in(bytes);
  CAF_QueryServerStatus* status = nullptr;
  // Extraction through a typed pointer creates the object from the class name in the stream; the
  // test owns it and deletes it below.
  in.ar() >> status;
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->m_lStatus, 1);
  delete status;

  // A command where another command class is required is refused.
  LoadArchive wrong(bytes);
  CAF_SetSystemTime* time = nullptr;
  // Both classes derive from CAdminFunctionClient, but neither from the other, so sharing a base
  // is not enough to pass the class check.
  EXPECT_EQ(ArchiveCause([&] { wrong.ar() >> time; }), CArchiveException::badClass);
}

namespace {

// Callback for AfxForEachClass; `failures` is the test's vector of class names, passed through as
// an untyped pointer.
void CheckCreatable(const CRuntimeClass* record, void* failures) {
  // A schema of 0xFFFF marks a class with run-time type information but no serialization, which
  // cannot be created by name. Masking ignores flags in the upper bits.
  if ((record->m_wSchema & 0xFFFF) == 0xFFFF) return;
  std::unique_ptr<CObject> made(CRuntimeClass::CreateObject(record->m_lpszClassName));
  // Creation goes by name, so comparing the records also catches two classes registered under one
  // name, where the lookup would return the other one.
  if (made == nullptr || made->GetRuntimeClass() != record) {
    static_cast<std::vector<std::string>*>(failures)->push_back(record->m_lpszClassName);
  }
}

}  // namespace

TEST(CommandLayout, EveryRegisteredSerializableClassIsCreatableByName) {
  std::vector<std::string> failures;
  AfxForEachClass(&CheckCreatable, &failures);
  // The message is evaluated only when the expectation fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(failures.empty()) << failures.front();
}

// Cuts each stored object at every length from 0 to one byte short of complete, so the end falls
// inside the class tag, the name, the header and each field in turn.
TEST(CommandLayout, BytesEndingEarlyThrowEndOfFileAtEveryCut) {
  CAF_QueryServerStatus status;
  CAF_RegCreateKey key = SampleCreateKey(true);
  CAF_RegWriteValue value = SampleWriteValue(4);
  CAF_RegDeleteValue del;
  CAF_ManageService service;
  CAF_SetSystemTime time;
  CProcessItem item;
  // Three characters take six bytes, so some cuts also fall in the middle of a character.
  item.m_strExeName = u"abc";
  CObject* objects[] = {&status, &key, &value, &del, &service, &time, &item};
  for (CObject* object : objects) {
    SCOPED_TRACE(object->GetRuntimeClass()->m_lpszClassName);
    // Stored as an object reference, loaded by class name: the half-loaded
    // object must go with the exception (the leak checker of the sanitizer build sees it).
    Bytes bytes = StoreBytes([&](CArchive& ar) { ar << object; });
    // The full length is left out, because an uncut archive would load.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      SCOPED_TRACE(cut);
      LoadArchive in(Bytes(bytes.begin(), bytes.begin() + cut));
      CObject* loaded = nullptr;
      EXPECT_EQ(ArchiveCause([&] { in.ar() >> loaded; }), CArchiveException::endOfFile);
      // The caller's pointer must stay null, as the partly loaded object is gone and nobody could
      // delete it through this pointer.
      EXPECT_EQ(loaded, nullptr);
    }
  }
}

// The claimed sizes are close to 4 GB with only a few bytes behind them, so the load has to end in
// endOfFile and not in a failed allocation.
TEST(CommandLayout, SizesAndLengthsBeyondTheDataFailBeforeAllocating) {
  // A data size of 0xFFFFFFF0 bytes with four bytes behind it.
  Bytes bigData = Concat({Hex(kHeader), Hex("02 00 00 80 FF FE FF 00 FF FE FF 00 03 00 00 00 F0 FF FF FF 01 02 03 04")});
  // Starts with two data bytes, so that there is an old buffer to look at after the failed load.
  CAF_RegWriteValue value = SampleWriteValue(2);
  {
    LoadArchive in(bigData);
    EXPECT_EQ(ArchiveCause([&] { value.Serialize(in.ar()); }), CArchiveException::endOfFile);
  }
  // The fields read before the failure are set; the old buffer is still whole.
  EXPECT_EQ(value.m_dwType, REG_BINARY);
  // The size field must still describe the buffer: keeping the claimed 0xFFFFFFF0 beside two bytes
  // would send a later store or write past its end.
  EXPECT_EQ(value.m_dwDataSize, value.m_data.size());

  // A key path claiming 0xFFFFFFF0 characters.
  Bytes bigString = Concat({Hex(kHeader), Hex("02 00 00 80 FF FE FF FF FF FF F0 FF FF FF 41 00")});
  CAF_RegDeleteValue del;
  // After FF FE FF, the length byte FF passes on to a 16-bit length, and FF FF there passes on to
  // the 32-bit length F0 FF FF FF. A single character, 41 00, follows.
  LoadArchive in(bigString);
  EXPECT_EQ(ArchiveCause([&] { del.Serialize(in.ar()); }), CArchiveException::endOfFile);
}

// Serialized layouts of the process and registration commands: golden bytes,
// the round trip through an archive, the older CAF_MvbRegisterApp layout,
// creation by class name and bytes that end early.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "admin_commands/process_commands.h"
#include "admin_commands/registration_commands.h"
#include "tests/support/archive_bytes.h"

namespace {

const GUID kClass{0x11223344, 0x5566, 0x7788, {0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00}};
// kClass as it is stored: the first three parts are numbers with the low byte first, so 0x11223344
// becomes 44 33 22 11 and 0x5566 becomes 66 55. The last eight bytes keep their order.
const char* const kClassBytes = "44 33 22 11 66 55 88 77 99 AA BB CC DD EE FF 00";

// Calls Serialize directly, so the bytes are those of the object alone. Storing through ar << adds
// the class information that a load by name needs.
Bytes Body(CObject& command) {
  return StoreBytes([&](CArchive& ar) { command.Serialize(ar); });
}

// Class names are stored with one byte per character, unlike the CString fields, which take two.
Bytes Ascii(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Module path and additional text stay empty, so the expected bytes also show how an empty string
// is stored: FF FE FF 00. The caller, or the list it is added to, owns the item.
CProcessItem* SampleItem() {
  auto* item = new CProcessItem;
  item->m_strExeName = u"a";
  item->m_dwProcessID = 0x11;
  item->m_dwParentProcessID = 1;
  item->m_dwThreadCount = 2;
  item->m_lBasePriority = 8;
  return item;
}

struct Case {
  const char* name;
  // Creates a new object on each call and leaves it to the caller. The tests can thus change or
  // destroy theirs without touching the table.
  std::function<CObject*()> make;
  Bytes expected;
};

// A table of objects and the exact bytes they must produce. Each body starts with a program
// version and a class version of two bytes each. A string is FF FE FF, its length and its
// characters, low byte first, so "p" gives FF FE FF 01 70 00. A change to any of these bytes makes
// streams that are already stored unreadable, unless the class version rises with it.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  // result, then the list: version 1, owning, no element class, count.
  cases.push_back({"fresh GetAllProcesses", [] { return new CAF_GetAllProcesses; },
                   Hex("4C 18 01 00 00 01 00 01 00 00 00")});
  // After the class name come the item's own header, name and empty path. Then follow id 0x11,
  // parent 1, two threads and priority 8 as four bytes each, and the empty text at the end.
  cases.push_back({"GetAllProcesses with one item",
                   [] {
                     auto* c = new CAF_GetAllProcesses;
                     c->m_bResult = TRUE;
                     c->m_ProcessList.AddTail(SampleItem());
                     return c;
                   },
                   Concat({Hex("4C 18 01 00 01 01 00 01 00 01 00 00 FF FF 00 00 0C 00"), Ascii("CProcessItem"),
                           Hex("4C 18 01 00 FF FE FF 01 61 00 FF FE FF 00 11 00 00 00 01 00 00 00 02 00 00 00 "
                               "08 00 00 00 FF FE FF 00")})});
  // program, second text, wait (1 byte), status
  cases.push_back({"CreateProcess",
                   [] {
                     auto* c = new CAF_CreateProcess;
                     c->m_strProgram = u"p";
                     c->m_strSecondText = u"s";
                     c->m_bWaitForEnd = TRUE;
                     c->m_lStatus = 3;
                     return c;
                   },
                   Hex("4C 18 01 00 FF FE FF 01 70 00 FF FE FF 01 73 00 01 03 00 00 00")});
  // text, process id, exit code, result
  cases.push_back({"TerminateProcess",
                   [] {
                     auto* c = new CAF_TerminateProcess;
                     c->m_strText = u"t";
                     c->m_dwProcessID = 0x1234;
                     // A negative code shows that all 32 bits are kept: -1 is stored as FF FF FF
                     // FF.
                     c->m_lExitCode = -1;
                     c->m_lResult = 1;
                     return c;
                   },
                   Hex("4C 18 01 00 FF FE FF 01 74 00 34 12 00 00 FF FF FF FF 01 00 00 00")});
  // Module path, then the result in four bytes.
  cases.push_back({"RegSrv",
                   [] {
                     auto* c = new CAF_RegSrv;
                     c->m_strModulePath = u"m";
                     c->m_lResult = 1;
                     return c;
                   },
                   Hex("4C 18 01 00 FF FE FF 01 6D 00 01 00 00 00")});
  // class version 2: class, program identifier, result, server path
  cases.push_back({"fresh MvbRegisterApp", [] { return new CAF_MvbRegisterApp; },
                   Hex("4C 18 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 FF FE FF 00 05 40 00 80 "
                       "FF FE FF 00")});
  cases.push_back({"MvbRegisterApp",
                   [] {
                     auto* c = new CAF_MvbRegisterApp;
                     c->m_clsid = kClass;
                     c->m_strProgID = u"P";
                     c->m_strServerPath = u"S";
                     // S_OK is four zero bytes, and they stand between the two strings: the server
                     // path comes after the result because class version 2 added it at the end.
                     c->m_hResult = S_OK;
                     return c;
                   },
                   Concat({Hex("4C 18 02 00"), Hex(kClassBytes), Hex("FF FE FF 01 50 00 00 00 00 00 FF FE FF 01 53 00")})});
  // class, server path, arguments, wait and look up (1 byte), result
  cases.push_back({"RegisterLokalRemoteServer",
                   [] {
                     auto* c = new CAF_RegisterLokalRemoteServer;
                     c->m_clsid = kClass;
                     c->m_strServerPath = u"D";
                     // The leading blank belongs to the text and is stored with it, so the length
                     // is 2: 20 00 61 00.
                     c->m_strArguments = u" a";
                     c->m_bWaitAndLookUp = TRUE;
                     c->m_lResult = 1;
                     return c;
                   },
                   Concat({Hex("4C 18 01 00"), Hex(kClassBytes),
                           Hex("FF FE FF 01 44 00 FF FE FF 02 20 00 61 00 01 01 00 00 00")})});
  // A fresh command already holds a failure: 05 40 00 80 is 0x80004005, E_FAIL, with the low byte
  // first. A command that was never carried out therefore does not look like a success.
  cases.push_back({"fresh MvbRegisterTypeLib", [] { return new CAF_MvbRegisterTypeLib; },
                   Hex("4C 18 01 00 FF FE FF 00 05 40 00 80")});
  cases.push_back({"MvbRegisterTypeLib",
                   [] {
                     auto* c = new CAF_MvbRegisterTypeLib;
                     c->m_strTypeLibPath = u"t";
                     // The literal does not fit a signed 32-bit HRESULT, hence the cast. The bytes
                     // keep the pattern: 4A 9C 02 80.
                     c->m_hResult = static_cast<HRESULT>(0x80029C4A);
                     return c;
                   },
                   Hex("4C 18 01 00 FF FE FF 01 74 00 4A 9C 02 80")});
  return cases;
}

}  // namespace

// Checks storing against the fixed bytes first. A round trip alone would also pass if storing and
// loading were changed together.
TEST(ProcessRegistrationLayout, GoldenBytesAndTheRoundTrip) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CObject> object(c.make());
    Bytes stored = Body(*object);
    EXPECT_EQ(ToHex(stored), ToHex(c.expected));

    // Loaded into a fresh object of its class (by name, through an object
    // reference) and stored again: the same bytes.
    Bytes asReference = StoreBytes([&](CArchive& ar) { ar << object.get(); });
    LoadArchive in(asReference);
    CObject* loaded = nullptr;
    // The archive reads the class name, creates an object of that class and hands it over; from
    // here on the test has to delete it.
    in.ar() >> loaded;
    // Takes ownership before the first check, so a failing ASSERT does not leak the object.
    // unique_ptr accepts a null pointer as well.
    std::unique_ptr<CObject> owner(loaded);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetRuntimeClass(), object->GetRuntimeClass());
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(ToHex(Body(*loaded)), ToHex(c.expected));
  }
}

TEST(ProcessRegistrationLayout, BytesEndingEarlyThrowEndOfFileAtEveryCut) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CObject> object(c.make());
    // Stored as a reference and not as a bare body, so the cuts also fall inside the class tag and
    // the class name.
    Bytes bytes = StoreBytes([&](CArchive& ar) { ar << object.get(); });
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      SCOPED_TRACE(cut);
      LoadArchive in(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
      CObject* loaded = nullptr;
      EXPECT_EQ(ArchiveCause([&] { in.ar() >> loaded; }), CArchiveException::endOfFile);
      // The exception leaves the operator before it assigns the pointer, so no half-loaded object
      // reaches the caller.
      EXPECT_EQ(loaded, nullptr);
    }
  }
}

TEST(ProcessRegistrationLayout, AClassVersionOneRegisterAppKeepsItsServerPath) {
  // The body as class version 1 wrote it: it ends after the result, where version 2 goes on with
  // the server path.
  Bytes older = Concat({Hex("4C 18 01 00"), Hex(kClassBytes), Hex("FF FE FF 01 50 00 00 00 00 00")});
  // Two earlier values are needed: with the empty one alone, a load that clears the path would
  // look the same as one that leaves it as it was.
  for (const char16_t* before : {u"", u"\\kept\\server.exe"}) {
    CAF_MvbRegisterApp app;
    app.m_strServerPath = before;
    LoadArchive in(older);
    app.Serialize(in.ar());
    EXPECT_TRUE(in.AtEnd()) << "the server path is not read from an older stream";
    EXPECT_EQ(app.m_strServerPath, CString(before));
    EXPECT_EQ(app.m_strProgID, CString(u"P"));
    EXPECT_EQ(app.m_hResult, S_OK);
    EXPECT_EQ(memcmp(&app.m_clsid, &kClass, sizeof kClass), 0);
    // Stored again it carries the current header and the server path.
    EXPECT_EQ(ToHex(Body(app)).substr(0, 11), "4C 18 02 00");
  }
  // A newer program version with class version 2 carries it too.
  Bytes newer = Concat({Hex("4D 18 02 00"), Hex(kClassBytes), Hex("FF FE FF 00 00 00 00 00 FF FE FF 01 53 00")});
  CAF_MvbRegisterApp app;
  LoadArchive in(newer);
  // The program version in the first two bytes differs from the current one, but the class version
  // decides whether the server path is read.
  app.Serialize(in.ar());
  EXPECT_EQ(app.m_strServerPath, CString(u"S"));
}

// The target starts with two items and the stream holds one. A load that only appended would end
// with three.
TEST(ProcessRegistrationLayout, LoadingAProcessListReplacesTheOldOne) {
  CAF_GetAllProcesses source;
  source.m_bResult = TRUE;
  source.m_ProcessList.AddTail(SampleItem());
  Bytes bytes = Body(source);
  CAF_GetAllProcesses target;
  target.m_ProcessList.AddTail(SampleItem());
  target.m_ProcessList.AddTail(SampleItem());
  LoadArchive in(bytes);
  target.Serialize(in.ar());
  EXPECT_EQ(target.m_ProcessList.GetCount(), 1);
  EXPECT_TRUE(target.m_bResult);
}

TEST(ProcessRegistrationLayout, EveryCommandIsRegisteredUnderItsName) {
  for (const char* name : {"CAF_GetAllProcesses", "CAF_CreateProcess", "CAF_TerminateProcess", "CAF_RegSrv",
                           "CAF_MvbRegisterApp", "CAF_RegisterLokalRemoteServer", "CAF_MvbRegisterTypeLib"}) {
    SCOPED_TRACE(name);
    // Loading through a reference finds the class by this name, so a renamed or unregistered class
    // could no longer be read from stored streams.
    CRuntimeClass* record = CRuntimeClass::FromName(name);
    ASSERT_NE(record, nullptr);
    // The schema in the class record stays 0, also for CAF_MvbRegisterApp with its class version
    // 2. Layout changes are told apart by the header in the body instead.
    EXPECT_EQ(record->m_wSchema, 0u);
    EXPECT_EQ(record->GetBaseClass(), RUNTIME_CLASS(CAdminFunctionClient));
  }
}

TEST(ProcessRegistrationLayout, CopiesCarryEveryField) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CObject> object(c.make());
    std::unique_ptr<CObject> copy(object->GetRuntimeClass()->CreateObject());
    // Both sides are references to the base class, so the bytes match only if the assignment also
    // reaches the fields of the derived class.
    static_cast<CAdminFunctionClient&>(*copy) = static_cast<CAdminFunctionClient&>(*object);
    EXPECT_EQ(ToHex(Body(*copy)), ToHex(c.expected));
    // Assigning an object to itself must not empty its strings or its process list before they are
    // copied.
    static_cast<CAdminFunctionClient&>(*copy) = static_cast<CAdminFunctionClient&>(*copy);
    EXPECT_EQ(ToHex(Body(*copy)), ToHex(c.expected));
  }
}

// A delivery elsewhere, as the command layer is designed for: the command is
// stored, loaded by class name into a fresh object on the executor's side,
// executed there, stored again and loaded back into the caller's object.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "admin_commands/process_commands.h"
#include "admin_commands/registration_commands.h"
#include "admin_commands/registry_commands.h"
#include "admin_commands/service_command.h"
#include "admin_commands/status_command.h"
#include "admin_commands/time_command.h"
#include "platform/base/systime.h"
#include "platform/processes/processes.h"
#include "tests/support/archive_bytes.h"
#include "tests/support/temp_state_dir.h"

namespace {

// Each test wraps a command class in RemotelyDelivered, whose Send replaces local delivery with
// two trips through archives inside one process. An entry operation such as CreateKey fills the
// command's fields, calls Send and then reads the results from the same object. Send rebuilds the
// command as a second object, executes that one and loads its reply into the caller, so a field
// that Serialize drops is lost to one side. The counter g_deliveries proves that the entry
// operations went through Send.
int g_deliveries = 0;

// Replaces local delivery with the round trip through archives; the caller's
// entry operation and result handling stay those of the command class.
template <class Command>
class RemotelyDelivered : public Command {
 public:
  BOOL Send(DWORD) override {
    ++g_deliveries;
    // Caller side: the whole command as an object reference (class name + body).
    Bytes request = StoreBytes([&](CArchive& ar) { ar << static_cast<CObject*>(this); });

    // Executor side: a fresh object of the class named in the bytes.
    LoadArchive in(request);
    // ReadObject creates the object on the heap, and the unique_ptr owns it until Send returns.
    std::unique_ptr<CAdminFunctionClient> executor(
        static_cast<CAdminFunctionClient*>(in.ar().ReadObject(RUNTIME_CLASS(CAdminFunctionClient))));
    // Bytes left over would mean that the storing and loading halves of Serialize disagree.
    EXPECT_TRUE(in.AtEnd());
    // The wrapper declares no runtime class of its own, so the bytes name Command. The executor is
    // therefore a plain Command, without this Send.
    EXPECT_EQ(executor->GetRuntimeClass(), RUNTIME_CLASS(Command));
    executor->Execute();
    // The reply is the body alone, with no class name, because the object that receives it already
    // exists. That is why it is loaded with Serialize and not with ReadObject.
    Bytes reply = StoreBytes([&](CArchive& ar) { executor->Serialize(ar); });

    // Caller side again: the results land in this object.
    LoadArchive back(reply);
    this->Serialize(back.ar());
    EXPECT_TRUE(back.AtEnd());
    // TRUE reports the delivery only; whether the command itself succeeded is in the fields just
    // loaded.
    return TRUE;
  }
};

class RemoteDeliveryTest : public ::testing::Test {
 protected:
  // The counter is global and outlives a fixture, so each test must start it from 0.
  void SetUp() override { g_deliveries = 0; }
  TempStateDir dir_;
};

}  // namespace

TEST_F(RemoteDeliveryTest, QueryServerStatus) {
  RemotelyDelivered<CAF_QueryServerStatus> status;
  DWORD elapsed = 0xDEADBEEF;
  EXPECT_EQ(status.QueryStatus(&elapsed), 1);
  EXPECT_EQ(g_deliveries, 1);
  // The starting value 0xDEADBEEF is far above 5000, so this also fails if the elapsed time is not
  // written.
  EXPECT_LT(elapsed, 5000u);
}

TEST_F(RemoteDeliveryTest, RegistryCommands) {
  const WCHAR* path = u"Software\\Remote\\Test";
  RemotelyDelivered<CAF_RegCreateKey> create;
  CString className(u"cls");
  DWORD disposition = 0;
  SECURITY_ATTRIBUTES sa{12, nullptr, TRUE};
  EXPECT_EQ(create.CreateKey(HKEY_LOCAL_MACHINE, path, className, 0, KEY_ALL_ACCESS, &sa, &disposition), 1);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  EXPECT_EQ(className, u"cls");
  // The reply holds the inputs too and overwrites them here, so they must survive both trips
  // unchanged.
  EXPECT_EQ(create.m_hRootKey, HKEY_LOCAL_MACHINE);
  EXPECT_EQ(create.m_SecurityAttributes.nLength, 12u);
  EXPECT_EQ(create.m_SecurityAttributes.bInheritHandle, TRUE);
  EXPECT_EQ(create.m_samDesired, KEY_ALL_ACCESS);

  RemotelyDelivered<CAF_RegWriteValue> write;
  const BYTE data[] = {1, 2, 3, 4, 5};
  EXPECT_EQ(write.WriteValue(HKEY_LOCAL_MACHINE, path, u"Blob", REG_BINARY, data, sizeof data), 1);
  // Must hold before the memcmp, which reads this many bytes from the command's buffer.
  ASSERT_EQ(write.m_dwDataSize, sizeof data);
  EXPECT_EQ(std::memcmp(write.GetData(), data, sizeof data), 0);
  EXPECT_EQ(write.m_strValueName, u"Blob");

  BYTE back[8] = {};
  // The size goes in as the capacity, 8, and comes out as the stored length, 5.
  DWORD size = sizeof back, type = 0;
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueEx(key, u"Blob", nullptr, &type, back, &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(size, sizeof data);
  EXPECT_EQ(std::memcmp(back, data, sizeof data), 0);

  RemotelyDelivered<CAF_RegDeleteValue> del;
  EXPECT_EQ(del.DeleteValue(HKEY_LOCAL_MACHINE, path, u"Blob"), 1);
  EXPECT_EQ(del.DeleteValue(HKEY_LOCAL_MACHINE, path, u"Blob"), 0);
  // One create, one write and two deletes; the failed delete was delivered as well.
  EXPECT_EQ(g_deliveries, 4);
}

TEST_F(RemoteDeliveryTest, ManageService) {
  RemotelyDelivered<CAF_ManageService> service;
  EXPECT_EQ(service.ManageService(u"kalVNCSrv", 1), 0);
  EXPECT_EQ(service.m_strServiceName, u"kalVNCSrv");
  EXPECT_EQ(service.m_lOperation, 1);
  EXPECT_EQ(g_deliveries, 1);
}

TEST_F(RemoteDeliveryTest, SetSystemTime) {
  RemotelyDelivered<CAF_SetSystemTime> command;
  // The third field is the day of the week, so this is 14 July 2031, 09:30:00.250.
  SYSTEMTIME t{2031, 7, 0, 14, 9, 30, 0, 250};
  EXPECT_NE(command.SetTime(t), 0);
  EXPECT_EQ(command.m_Time.wYear, 2031);
  EXPECT_EQ(command.m_Time.wMilliseconds, 250);
  SYSTEMTIME now{};
  GetSystemTime(&now);
  EXPECT_EQ(now.wYear, 2031);
  EXPECT_EQ(now.wMonth, 7);
  SYSTEMTIME bad = t;
  bad.wMonth = 13;
  EXPECT_EQ(command.SetTime(bad), 0);
  // The rejected time still comes back in the reply, with its month 13.
  EXPECT_EQ(command.m_Time.wMonth, 13);
}

TEST_F(RemoteDeliveryTest, ProcessCommands) {
  // The process list travels back whole, items and all.
  RemotelyDelivered<CAF_GetAllProcesses> all;
  CProcessList list;
  ASSERT_TRUE(all.GetAllProcesses(list));
  bool self = false;
  // GetNext moves p on before it returns the item, so the loop ends once p is null.
  for (POSITION p = list.GetHeadPosition(); p != nullptr;) {
    CProcessItem* item = list.GetNext(p);
    self = self || (item->m_dwProcessID == GetCurrentProcessId() && item->m_strExeName == u"admin_commands_tests");
  }
  EXPECT_TRUE(self);

  RemotelyDelivered<CAF_CreateProcess> start;
  EXPECT_EQ(start.CreateProcess(u"no_such_program_here", u"second", TRUE), 2);
  EXPECT_EQ(start.m_strSecondText, u"second");

  // The child exits at once and is reaped by waitpid, so its id no longer names a running process
  // when the command gets it. _exit keeps the child from running the test program's exit handlers.
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  RemotelyDelivered<CAF_TerminateProcess> end;
  EXPECT_EQ(end.TerminateProcess(static_cast<DWORD>(dead), 5), 1);
  EXPECT_EQ(end.m_lExitCode, 5);
  EXPECT_EQ(g_deliveries, 3);
}

TEST_F(RemoteDeliveryTest, RegistrationCommands) {
  const GUID cls{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
  RemotelyDelivered<CAF_MvbRegisterApp> app;
  EXPECT_EQ(app.RegisterApp(cls, u"Remote.App", u"\\apps\\remote.exe"), S_OK);
  EXPECT_EQ(app.m_strServerPath, u"\\apps\\remote.exe");
  HKEY key = nullptr;
  // Read straight from the registry: the executor's object made this key, not the caller's.
  EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, u"Remote.App\\CLSID", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);

  RemotelyDelivered<CAF_RegSrv> module;
  EXPECT_EQ(module.Register(u"\\no\\such\\module.dll"), 0);
  RemotelyDelivered<CAF_MvbRegisterTypeLib> typeLib;
  // The cast is needed because HRESULT is signed and 0x80029C4A lies above the signed 32-bit
  // range.
  EXPECT_EQ(typeLib.RegisterTypeLibrary(u"\\no\\such\\lib.tlb"), static_cast<HRESULT>(0x80029C4A));
  EXPECT_EQ(g_deliveries, 3);
}

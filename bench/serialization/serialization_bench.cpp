// Archive throughput: a registry command's round trip, long strings, and a
// process list stored and loaded by class name.
#include <benchmark/benchmark.h>

#include "admin_commands/process_commands.h"
#include "admin_commands/registry_commands.h"
#include "platform/objects/cmemfile.h"

namespace {

// The command is filled once outside the loop; each pass stores and loads it through a new, empty
// file, so the file's growth is timed too.
void RegWriteValueRoundTrip(benchmark::State& state) {
  CAF_RegWriteValue command;
  command.m_hRootKey = HKEY_LOCAL_MACHINE;
  command.m_strKeyPath = u"Software\\Veltrona\\kalVNCSrv";
  command.m_strValueName = u"PasswordViewOnly";
  command.m_dwType = 3;
  command.m_data.assign(8, 0x5A);
  // Set by hand to match the 8 bytes assigned to m_data.
  command.m_dwDataSize = 8;
  for (auto _ : state) {
    CMemFile file;
    {
      // The inner scope ends the storing archive, which flushes its buffer into the file before
      // the rewind and load.
      CArchive ar(&file, CArchive::store);
      ar << static_cast<CObject*>(&command);
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    CObject* loaded = ar.ReadObject(RUNTIME_CLASS(CAF_RegWriteValue));
    benchmark::DoNotOptimize(loaded);
    // ReadObject hands back a new object that the caller owns, so its deletion is part of each
    // timed pass.
    delete loaded;
  }
}
BENCHMARK(RegWriteValueRoundTrip);

void StringRoundTrip(benchmark::State& state) {
  CString text(u'x', static_cast<int>(state.range(0)));
  for (auto _ : state) {
    CMemFile file;
    {
      CArchive ar(&file, CArchive::store);
      ar << text;
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    CString back;
    ar >> back;
    benchmark::DoNotOptimize(back);
  }
  // Two bytes per UTF-16 unit, counted once per round trip: 300 characters give 600 bytes.
  state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(StringRoundTrip)->Arg(300)->Arg(70000);

void ProcessListRoundTrip(benchmark::State& state) {
  CProcessList list;
  for (int i = 0; i < state.range(0); ++i) {
    auto* item = new CProcessItem;
    item->m_strExeName = u"process.exe";
    item->m_strModulePath = u"\\Windows\\process.exe";
    item->m_dwProcessID = static_cast<DWORD>(i);
    list.AddTail(item);
  }
  for (auto _ : state) {
    CMemFile file;
    {
      CArchive ar(&file, CArchive::store);
      list.Serialize(ar);
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    CProcessList back;
    // Serialize fills a list that already exists, so no ReadObject call is needed for the list
    // itself.
    back.Serialize(ar);
    benchmark::DoNotOptimize(back.GetCount());
  }
  // An item stored and loaded counts once, so a pass over 100 adds 100.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ProcessListRoundTrip)->Arg(100);

}  // namespace

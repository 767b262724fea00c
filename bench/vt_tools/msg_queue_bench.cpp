// Message queue throughput: messages put by one producer and accepted by a
// callback on the delivery thread, in batches of 100;
// and a file packet of 64 KiB through an archive and back.
#include <benchmark/benchmark.h>

#include <atomic>

#include "platform/base/afxmt.h"
#include "platform/objects/carchive.h"
#include "platform/objects/cmemfile.h"
#include "vt_tools/backup_file.h"
#include "vt_tools/msg_queue.h"

namespace {

class Note : public CObject {};

struct Batch {
  std::atomic<int> left{0};
  CEvent done{FALSE, FALSE};
};

DWORD Accept(DWORD_PTR data, CObject*) {
  auto* batch = reinterpret_cast<Batch*>(data);
  if (--batch->left == 0) batch->done.SetEvent();
  return 1;
}

void BM_QueueDeliversABatchOf100(benchmark::State& state) {
  Batch batch;
  VT_CMsgQ queue;
  // No limit: the last message of a batch may still be in the queue when the next batch starts.
  queue.Configure(u"bench", reinterpret_cast<DWORD_PTR>(&batch), &Accept, nullptr, static_cast<UINT>(-1));
  for (auto _ : state) {
    batch.left = 100;
    for (int i = 0; i < 100; ++i) queue.Put(new Note);
    batch.done.Lock();
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_QueueDeliversABatchOf100)->UseRealTime();

void BM_PacketOf64KiBThroughAnArchive(benchmark::State& state) {
  VT_CBackupFile packet;
  std::string content(64 * 1024, 'x');
  packet.m_content.Assign(reinterpret_cast<const BYTE*>(content.data()), content.size());
  for (auto _ : state) {
    CMemFile file;
    {
      CArchive ar(&file, CArchive::store);
      packet.Serialize(ar);
    }
    file.SeekToBegin();
    VT_CBackupFile loaded;
    CArchive ar(&file, CArchive::load);
    loaded.Serialize(ar);
    benchmark::DoNotOptimize(loaded.m_content.GetLength());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(content.size()));
}
BENCHMARK(BM_PacketOf64KiBThroughAnArchive);

}  // namespace

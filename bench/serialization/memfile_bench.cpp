// A memory file asked to grow far: the time to size the buffer must not
// depend on the distance (a write at 2^40 once took 31 s, one growth step at
// a time). The heap refuses the size, so only the sizing is measured.
#include <benchmark/benchmark.h>

#include "platform/objects/cexception.h"
#include "platform/objects/cmemfile.h"

namespace {

class RefusingMemFile : public CMemFile {
 public:
  using CMemFile::CMemFile;

 protected:
  BYTE* Alloc(SIZE_T bytes) override { return bytes > 4096 ? nullptr : CMemFile::Alloc(bytes); }
  BYTE* Realloc(BYTE* block, SIZE_T bytes) override { return bytes > 4096 ? nullptr : CMemFile::Realloc(block, bytes); }
};

void FarWriteIsRefused(benchmark::State& state) {
  RefusingMemFile file(1024);
  file.Write("a", 1);
  for (auto _ : state) {
    file.Seek(1ll << state.range(0), CFile::begin);
    try {
      file.Write("b", 1);
    } catch (CMemoryException* e) {
      e->Delete();
    }
  }
}
BENCHMARK(FarWriteIsRefused)->Arg(20)->Arg(40)->Arg(60);

}  // namespace

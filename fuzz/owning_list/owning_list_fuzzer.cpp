// Loads the process list (VT_COwningList<CProcessItem>) from arbitrary bytes,
// into an empty owning list, a non-empty one, or a non-owning one holding an
// element of its own (chosen by the first byte). A list that loads is stored,
// loaded back and compared element by element.
#include <cstdint>
#include <vector>

#include "admin_commands/process_commands.h"
#include "fuzz/fuzz_check.h"
#include "platform/objects/cexception.h"
#include "platform/objects/cmemfile.h"
#include "serialization/owning_list.h"

namespace {

using ProcessList = VT_COwningList<CProcessItem>;

bool Load(const uint8_t* data, size_t size, ProcessList* list) {
  CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size));
  CArchive ar(&file, CArchive::load);
  try {
    list->Serialize(ar);
    return true;
  } catch (CException* e) {
    e->Delete();
    return false;
  }
}

std::vector<uint8_t> Store(ProcessList& list) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    list.Serialize(ar);
    ar.Close();
  }
  return std::vector<uint8_t>(file.GetBuffer(), file.GetBuffer() + file.GetLength());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  int mode = data[0] % 3;
  ++data;
  --size;
  CProcessItem outsider;  // owned by this function, never by a list
  ProcessList list(mode == 2 ? FALSE : TRUE);
  if (mode == 1) list.AddTail(new CProcessItem);
  if (mode == 2) list.AddTail(&outsider);
  bool loaded = Load(data, size, &list);
  if (mode == 2) {
    // A non-owning list that holds an element never takes the owning form.
    FUZZ_CHECK(!list.OwnsElements() && list.GetCount() == 1 && list.GetHead() == &outsider);
    list.RemoveAll();
    return 0;
  }
  if (!loaded) return 0;
  std::vector<uint8_t> stored = Store(list);
  ProcessList back;
  FUZZ_CHECK(Load(stored.data(), stored.size(), &back));
  FUZZ_CHECK(back.GetCount() == list.GetCount());
  FUZZ_CHECK(Store(back) == stored);
  return 0;
}

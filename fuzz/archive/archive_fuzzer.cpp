// Loads objects of every registered serializable class from arbitrary bytes.
//
// The first byte chooses how: below the number of serializable classes it
// names one (in name order) whose body is loaded from the rest, as a caller
// that knows the class does; otherwise the rest is read as an object
// reference, class name and all. A loaded object is stored again and loaded
// back from what was stored, and everything it led to is deleted once.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/object_tree.h"
#include "platform/objects/afxcoll.h"
#include "platform/objects/carchive.h"
#include "platform/objects/cexception.h"
#include "platform/objects/cmemfile.h"

namespace {

std::vector<const CRuntimeClass*> SerializableClasses() {
  std::vector<const CRuntimeClass*> classes;
  AfxForEachClass(
      [](const CRuntimeClass* record, void* context) {
        if (record->IsSerializable()) static_cast<std::vector<const CRuntimeClass*>*>(context)->push_back(record);
      },
      &classes);
  std::sort(classes.begin(), classes.end(), [](const CRuntimeClass* a, const CRuntimeClass* b) {
    return std::strcmp(a->m_lpszClassName, b->m_lpszClassName) < 0;
  });
  return classes;
}

// Loads with `load`; the object, or null when the archive refused the bytes.
template <class Load>
CObject* LoadFrom(const uint8_t* data, size_t size, Load load) {
  CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size));
  CArchive ar(&file, CArchive::load);
  try {
    return load(ar);
  } catch (CException* e) {
    e->Delete();
    return nullptr;
  }
}

std::vector<uint8_t> Store(CObject* object, bool withTag) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    if (withTag) ar.WriteObject(object);
    else object->Serialize(ar);
    ar.Close();
  }
  return std::vector<uint8_t>(file.GetBuffer(), file.GetBuffer() + file.GetLength());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<const CRuntimeClass*> classes = SerializableClasses();
  if (size == 0) return 0;
  const CRuntimeClass* chosen = data[0] < classes.size() ? classes[data[0]] : nullptr;
  ++data;
  --size;
  auto load = [chosen](CArchive& ar) -> CObject* {
    if (chosen == nullptr) return ar.ReadObject(nullptr);
    std::unique_ptr<CObject> object(chosen->CreateObject());
    object->Serialize(ar);
    return object.release();
  };
  CObject* object = LoadFrom(data, size, load);
  if (object == nullptr) return 0;
  // What loaded must store, and load back from what it stored.
  bool tagged = chosen == nullptr;
  std::vector<uint8_t> stored = Store(object, tagged);
  CObject* again = LoadFrom(stored.data(), stored.size(), load);
  FUZZ_CHECK(again != nullptr);
  FUZZ_CHECK(again->GetRuntimeClass() == object->GetRuntimeClass());
  // Maps store in their hash order, which a reload may change: the same size then.
  FUZZ_CHECK(Store(again, tagged).size() == stored.size());
  DeleteObjectTree(again);
  DeleteObjectTree(object);
  return 0;
}

// CProcessItem and the owning list of process items.
#include <gtest/gtest.h>

#include <memory>

#include "admin_commands/process_commands.h"
#include "tests/support/archive_bytes.h"

namespace {

// Fills each field with something other than its default, so that a copy or a load that drops one
// is noticed. MakeItem(7, u"a.exe") gets parent 8 and the path "\Windows\a.exe". The caller owns
// the item until a list takes it over.
CProcessItem* MakeItem(DWORD id, const WCHAR* name) {
  auto* item = new CProcessItem;
  item->m_strExeName = name;
  item->m_strModulePath = CString(u"\\Windows\\") + name;
  item->m_dwProcessID = id;
  item->m_dwParentProcessID = id + 1;
  item->m_dwThreadCount = 3;
  item->m_lBasePriority = 251;
  item->m_strAdditionalText = u"t";
  return item;
}

// Compares field by field. A field added to CProcessItem must be added here and in MakeItem, or
// losing it goes unnoticed.
bool SameFields(const CProcessItem& a, const CProcessItem& b) {
  return a.m_strExeName == b.m_strExeName && a.m_strModulePath == b.m_strModulePath &&
         a.m_dwProcessID == b.m_dwProcessID && a.m_dwParentProcessID == b.m_dwParentProcessID &&
         a.m_dwThreadCount == b.m_dwThreadCount && a.m_lBasePriority == b.m_lBasePriority &&
         a.m_strAdditionalText == b.m_strAdditionalText;
}

}  // namespace

TEST(ProcessItem, FreshCopiedAndAssigned) {
  CProcessItem fresh;
  EXPECT_TRUE(fresh.m_strExeName.IsEmpty());
  EXPECT_TRUE(fresh.m_strModulePath.IsEmpty());
  // The OR of the three numbers is zero only if each of them is zero.
  EXPECT_EQ(fresh.m_dwProcessID | fresh.m_dwParentProcessID | fresh.m_dwThreadCount, 0u);
  EXPECT_EQ(fresh.m_lBasePriority, 0);
  EXPECT_TRUE(fresh.m_strAdditionalText.IsEmpty());

  std::unique_ptr<CProcessItem> item(MakeItem(7, u"a.exe"));
  CProcessItem copy(*item);
  EXPECT_TRUE(SameFields(copy, *item));
  CProcessItem assigned;
  assigned = *item;
  EXPECT_TRUE(SameFields(assigned, *item));
  CProcessItem& same = assigned;  // self-assignment, unseen by the compiler's warning
  assigned = same;
  EXPECT_TRUE(SameFields(assigned, *item));
}

TEST(ProcessList, AssignmentClonesTheItems) {
  // Created on the heap so that it can be deleted before the copy is read.
  auto* source = new CProcessList(TRUE, 10);
  for (DWORD id : {1u, 2u, 3u}) source->AddTail(MakeItem(id, u"p.exe"));
  CProcessList copy;
  copy = *source;
  ASSERT_EQ(copy.GetCount(), 3);
  POSITION ps = source->GetHeadPosition();
  // Both positions advance together, so the copy must also keep the order. The pointers must
  // differ while the fields agree.
  for (POSITION p = copy.GetHeadPosition(); p != nullptr;) {
    CProcessItem* mine = copy.GetNext(p);
    CProcessItem* theirs = source->GetNext(ps);
    EXPECT_NE(mine, theirs);
    EXPECT_TRUE(SameFields(*mine, *theirs));
  }
  // With the source gone, the head and tail can be read only if the copy has items of its own;
  // shared ones would be freed memory by now.
  delete source;
  EXPECT_EQ(copy.GetHead()->m_dwProcessID, 1u);
  EXPECT_EQ(copy.GetTail()->m_strModulePath, u"\\Windows\\p.exe");
}

TEST(ProcessList, ArchiveRoundTripAndGoldenStart) {
  CProcessList list;
  list.AddTail(MakeItem(0x10, u"a.exe"));
  list.AddTail(MakeItem(0x20, u"b.exe"));
  Bytes bytes = StoreBytes([&](CArchive& ar) { list.Serialize(ar); });
  // Version 1, owning, no element class, two elements, marker 0, "CProcessItem" with schema 0.
  Bytes start = Hex("01 00 01 00 02 00 00 FF FF 00 00 0C 00 43 50 72 6F 63 65 73 73 49 74 65 6D 4C 18 01 00");
  // Only the first 29 bytes are fixed here, up to the header of the first item. The fields after
  // them are covered by the round trip below.
  EXPECT_EQ(ToHex(Bytes(bytes.begin(), bytes.begin() + start.size())), ToHex(start));

  CProcessList back;
  LoadArchive in(bytes);
  back.Serialize(in.ar());
  // Bytes left over would mean that loading reads less than storing writes.
  EXPECT_TRUE(in.AtEnd());
  ASSERT_EQ(back.GetCount(), 2);
  EXPECT_TRUE(SameFields(*back.GetHead(), *list.GetHead()));
  EXPECT_TRUE(SameFields(*back.GetTail(), *list.GetTail()));

  // Tries each shorter length, from the empty stream to one byte short. The full length is left
  // out because it loads without an exception.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    CProcessList partial;
    LoadArchive cutIn(Bytes(bytes.begin(), bytes.begin() + cut));
    EXPECT_EQ(ArchiveCause([&] { partial.Serialize(cutIn.ar()); }), CArchiveException::endOfFile);
  }
}

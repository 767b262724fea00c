/*
 * Exercises CMemFile, a file kept in a heap block or in a caller's array. The tests follow the
 * block through its life: growth in rounded steps, zero filling, handover by Detach, and refusal
 * when it cannot grow. A subclass overriding the allocation hooks records each size requested,
 * which shows how the file computes its requests and that a refused one leaves length and buffer
 * as they were.
 */
#include "platform/objects/cmemfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/objects/cexception.h"

TEST(CMemFile, GrowsInStepsOfTheGrowthSize) {
  // With a step of 16, 10 bytes need one step (16) and 20 bytes need two (32). The length counts
  // only the bytes written.
  CMemFile f(16);
  f.Write("0123456789", 10);
  EXPECT_EQ(f.GetBufferSize(), 16u);
  f.Write("0123456789", 10);
  EXPECT_EQ(f.GetBufferSize(), 32u);
  EXPECT_EQ(f.GetLength(), 20u);
  f.SeekToBegin();
  char buf[32] = {};
  EXPECT_EQ(f.Read(buf, 32), 20u);
  EXPECT_EQ(std::string(buf), "01234567890123456789");
}

TEST(CMemFile, WriteAfterSeekPastEndZeroFillsTheGap) {
  CMemFile f;
  // Seeking past the end does not lengthen the file; the write does, giving 4 zero bytes plus 1.
  f.Seek(4, CFile::begin);
  f.Write("x", 1);
  EXPECT_EQ(f.GetLength(), 5u);
  EXPECT_EQ(std::memcmp(f.GetBuffer(), "\0\0\0\0x", 5), 0);
}

TEST(CMemFile, DetachHandsOverTheBufferAndAttachTakesOne) {
  CMemFile f;
  f.Write("abc", 3);
  // After Detach the caller owns the block and must free it; the file is left empty.
  BYTE* data = f.Detach();
  EXPECT_EQ(f.GetLength(), 0u);
  EXPECT_EQ(std::memcmp(data, "abc", 3), 0);
  std::free(data);

  BYTE fixed[4] = {'w', 'x', 'y', 'z'};
  CMemFile g(fixed, 4);  // fixed size, full of data
  EXPECT_EQ(g.GetLength(), 4u);
  char out[4];
  EXPECT_EQ(g.Read(out, 4), 4u);
  g.SeekToBegin();
  g.Write("AB", 2);
  // The file works directly in the caller's array, so the write shows there without a copy.
  EXPECT_EQ(fixed[0], 'A');
  try {
    g.Seek(0, CFile::end);
    // Needs 4 + 8 = 12 bytes where 4 exist. With no growth step the write throws.
    g.Write("overflow", 8);
    FAIL() << "a fixed buffer cannot grow";
  } catch (CMemoryException* e) {
    e->Delete();
  }
  // Detach returns the caller's own array, which is on the stack and must not be freed.
  EXPECT_EQ(g.Detach(), fixed);
}

TEST(CMemFile, SetLengthAndNegativeSeek) {
  CMemFile f;
  f.SetLength(3);
  EXPECT_EQ(f.GetLength(), 3u);
  EXPECT_EQ(std::memcmp(f.GetBuffer(), "\0\0\0", 3), 0);
  f.Seek(3, CFile::begin);
  f.SetLength(1);
  // The position was 3; cutting the length to 1 pulls it back to the new end.
  EXPECT_EQ(f.GetPosition(), 1u);
  try {
    // From position 1 this would land on -1.
    f.Seek(-2, CFile::current);
    FAIL() << "seek before the start";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::badSeek);
    e->Delete();
  }
}

namespace {

// Records the sizes the file asks of the heap, and refuses anything large.
class RecordingMemFile : public CMemFile {
 public:
  using CMemFile::CMemFile;
  std::vector<SIZE_T> requests;

 protected:
  // The size is recorded before the limit is checked, so refused requests appear in the list too.
  BYTE* Alloc(SIZE_T bytes) override { return requests.push_back(bytes), bytes > kLimit ? nullptr : CMemFile::Alloc(bytes); }
  BYTE* Realloc(BYTE* block, SIZE_T bytes) override {
    requests.push_back(bytes);
    return bytes > kLimit ? nullptr : CMemFile::Realloc(block, bytes);
  }
  static constexpr SIZE_T kLimit = 1 << 20;
};

}  // namespace

TEST(CMemFile, AFarWriteAsksOnceForTheRoundedSizeAndFailsWithoutChange) {
  // Each offset asks for the next multiple of the growth step past the end,
  // once; one growth step at a time, the last would take years.
  const struct {
    ULONGLONG offset;
    // For the second case the write ends at 2^62 + 6, which rounds up to 2^62 + 1024.
    SIZE_T asked;
  } cases[] = {
      {1ull << 40, (1ull << 40) + 1024},
      {(1ull << 62) + 5, (1ull << 62) + 1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    RecordingMemFile file(1024);
    file.Write("ab", 2);
    file.Seek(static_cast<LONGLONG>(c.offset), CFile::begin);
    bool refused = false;
    try {
      file.Write("x", 1);
    } catch (CMemoryException* e) {
      e->Delete();
      refused = true;
    }
    EXPECT_TRUE(refused);
    // One request for the first two bytes and one for the far write; growing step by step would
    // leave more entries.
    ASSERT_EQ(file.requests.size(), 2u);
    EXPECT_EQ(file.requests[0], 1024u);
    EXPECT_EQ(file.requests[1], c.asked);
    EXPECT_EQ(file.GetLength(), 2u);
    EXPECT_EQ(file.GetBufferSize(), 1024u);
  }
}

TEST(CMemFile, ASizePastTheAddressRangeIsRefusedBeforeAnyAllocation) {
  RecordingMemFile file(1024);
  file.Write("ab", 2);
  file.Seek(0x7FFFFFFFFFFFFFFFll, CFile::begin);
  bool refused = false;
  try {
    // This is 2^64 - 11. Rounding it up to a multiple of 1024 would wrap around to 0, so it has to
    // be refused before the hooks are called.
    file.SetLength(~0ull - 10);
  } catch (CMemoryException* e) {
    e->Delete();
    refused = true;
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(file.requests.size(), 1u);  // only the first kilobyte
  EXPECT_EQ(file.GetLength(), 2u);
}

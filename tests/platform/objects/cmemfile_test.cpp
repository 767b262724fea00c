#include "platform/objects/cmemfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

TEST(CMemFile, GrowsInStepsOfTheGrowthSize) {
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
  f.Seek(4, CFile::begin);
  f.Write("x", 1);
  EXPECT_EQ(f.GetLength(), 5u);
  EXPECT_EQ(std::memcmp(f.GetBuffer(), "\0\0\0\0x", 5), 0);
}

TEST(CMemFile, DetachHandsOverTheBufferAndAttachTakesOne) {
  CMemFile f;
  f.Write("abc", 3);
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
  EXPECT_EQ(fixed[0], 'A');
  try {
    g.Seek(0, CFile::end);
    g.Write("overflow", 8);
    FAIL() << "a fixed buffer cannot grow";
  } catch (CMemoryException* e) {
    e->Delete();
  }
  EXPECT_EQ(g.Detach(), fixed);
}

TEST(CMemFile, SetLengthAndNegativeSeek) {
  CMemFile f;
  f.SetLength(3);
  EXPECT_EQ(f.GetLength(), 3u);
  EXPECT_EQ(std::memcmp(f.GetBuffer(), "\0\0\0", 3), 0);
  f.Seek(3, CFile::begin);
  f.SetLength(1);
  EXPECT_EQ(f.GetPosition(), 1u);
  try {
    f.Seek(-2, CFile::current);
    FAIL() << "seek before the start";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::badSeek);
    e->Delete();
  }
}

// Helpers for tests that compare archive bytes: store through a fresh
// archive into memory, load from given bytes, write and parse hex.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/objects/cmemfile.h"
#include "platform/objects/carchive.h"

using Bytes = std::vector<BYTE>;

// "4C 18 01 00" -> bytes; spaces are ignored.
inline Bytes Hex(const std::string& text) {
  Bytes out;
  int half = -1;
  for (char c : text) {
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (v < 0) continue;
    if (half < 0) {
      half = v;
    } else {
      out.push_back(static_cast<BYTE>(half * 16 + v));
      half = -1;
    }
  }
  return out;
}

inline std::string ToHex(const Bytes& bytes) {
  std::string out;
  char b[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(b, sizeof b, i == 0 ? "%02X" : " %02X", bytes[i]);
    out += b;
  }
  return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Everything `write` stores into a fresh archive (optionally with a context).
inline Bytes StoreBytes(const std::function<void(CArchive&)>& write, CArchiveContext* context = nullptr) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    ar.m_pDocument = context;
    write(ar);
    ar.Close();
  }
  Bytes out(file.GetBuffer(), file.GetBuffer() + file.GetLength());
  return out;
}

// A loading archive over a private copy of `bytes`.
class LoadArchive {
 public:
  explicit LoadArchive(const Bytes& bytes, CArchiveContext* context = nullptr)
      : data_(bytes), file_(data_.empty() ? nullptr : data_.data(), static_cast<UINT>(data_.size())),
        ar_(&file_, CArchive::load) {
    ar_.m_pDocument = context;
  }
  CArchive& ar() { return ar_; }
  // True when every byte has been consumed.
  BOOL AtEnd() {
    BYTE b;
    return ar_.Read(&b, 1) == 0;
  }

 private:
  Bytes data_;
  CMemFile file_;
  CArchive ar_;
};

// The cause of the CArchiveException that `read` throws, or -1 when it throws none
// (another exception type fails the test through gtest's own handler).
inline int ArchiveCause(const std::function<void()>& read) {
  try {
    read();
  } catch (CArchiveException* e) {
    int cause = e->m_cause;
    e->Delete();
    return cause;
  }
  return -1;
}

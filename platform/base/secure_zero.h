// SecureZeroMemory: clears memory that held a secret. Unlike memset, the
// compiler may not drop these stores when the memory is freed or goes out of
// scope right afterwards.
#pragma once

#include <cstddef>

inline void* SecureZeroMemory(void* destination, size_t length) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(destination);
  while (length-- != 0) *p++ = 0;
  // Also keeps the stores ordered before any following free().
  __asm__ __volatile__("" : : "r"(destination) : "memory");
  return destination;
}

/*
 * Keeps a count and a model for each thread, while one atomic result shared by all threads can
 * override every initialisation.
 */
#include "platform/com_init/coinit.h"

#include <atomic>

namespace {

thread_local int t_count = 0;
thread_local DWORD t_model = 0;
std::atomic<HRESULT> g_forced{S_OK};

}  // namespace

HRESULT CoInitializeEx(LPVOID, DWORD coInit) {
  HRESULT forced = g_forced.load();
  if (forced != S_OK) return forced;
  DWORD model = coInit & COINIT_APARTMENTTHREADED;
  // The model binds only while the count is above zero; afterwards the thread may choose again.
  if (t_count > 0 && model != t_model) return RPC_E_CHANGED_MODE;
  t_model = model;
  return ++t_count == 1 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  if (t_count > 0) --t_count;
}

int CoInitializeCount() { return t_count; }

namespace platform_test {

HRESULT SetCoInitializeFailure(HRESULT result) { return g_forced.exchange(result); }

}  // namespace platform_test

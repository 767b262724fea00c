// Per-thread COM initialisation. The platform has no apartments or
// marshalling: initialising only records, per thread, how often and in which
// model the thread initialised, so that callers pair their calls as on the
// device and a thread that asks for the other model is refused.
#pragma once

#include "platform/base/winerror.h"
#include "platform/base/wintypes.h"

#define COINIT_MULTITHREADED 0x0u
#define COINIT_APARTMENTTHREADED 0x2u
#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106L)

// S_OK for the thread's first initialisation, S_FALSE for a further one in the
// same model, RPC_E_CHANGED_MODE for the other model.
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
// Undoes one successful CoInitializeEx of the calling thread.
void CoUninitialize();
// How many initialisations of the calling thread are outstanding.
int CoInitializeCount();

namespace platform_test {
// Makes every later CoInitializeEx return `result` without initialising
// (S_OK restores normal behaviour); returns the previous setting.
HRESULT SetCoInitializeFailure(HRESULT result);
}  // namespace platform_test

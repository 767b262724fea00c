// The library's trace output: where its routines report what they caught.
// The program writes these reports nowhere; a test can watch them.
#pragma once

#include "platform/base/wintypes.h"

void VT_TraceOutput(LPCWSTR text);

namespace vt_test {
typedef void (*TraceSink)(LPCWSTR text);
// Sends every later report to `sink` (null: nowhere again); returns the previous sink.
TraceSink SetTraceSink(TraceSink sink);
}  // namespace vt_test

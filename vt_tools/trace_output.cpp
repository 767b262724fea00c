/*
 * Passes each report to one process-wide sink, held in an atomic pointer so threads can swap it.
 */
#include "vt_tools/trace_output.h"

#include <atomic>

namespace {

std::atomic<vt_test::TraceSink> g_sink{nullptr};

}  // namespace

void VT_TraceOutput(LPCWSTR text) {
  if (vt_test::TraceSink sink = g_sink.load()) sink(text);
}

namespace vt_test {

TraceSink SetTraceSink(TraceSink sink) { return g_sink.exchange(sink); }

}  // namespace vt_test

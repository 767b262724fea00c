// Feeds arbitrary bytes to the terminal key parser twice: whole, and in
// chunks whose sizes the first byte chooses. Bytes that arrive together or
// split over reads are the same keys, so both must give the same events.
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/terminal/key_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t chunk = static_cast<size_t>(data[0] % 7) + 1;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  TermKeyParser whole;
  std::vector<TermEvent> wholeEvents;
  whole.Feed(bytes, wholeEvents);
  whole.TimePassed(TermKeyParser::kEscapeTimeoutMs, wholeEvents);

  TermKeyParser pieces;
  std::vector<TermEvent> pieceEvents;
  for (size_t at = 0; at < bytes.size(); at += chunk) pieces.Feed(bytes.substr(at, chunk), pieceEvents);
  pieces.TimePassed(TermKeyParser::kEscapeTimeoutMs, pieceEvents);

  FUZZ_CHECK(wholeEvents == pieceEvents);
  return 0;
}

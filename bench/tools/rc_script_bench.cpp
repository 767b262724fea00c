// What the resource-script parser costs on long chains of #define (each
// defined through the one before) and on deeply nested style expressions:
// both should grow linearly with the script.
#include <benchmark/benchmark.h>

#include <string>

#include "tools/rc/rc_script.h"

namespace {

const rc::FileLoader kNoFiles = [](const std::string&, std::string*) { return false; };

void BM_ChainedDefines(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  std::string script = "#define D0 1\n";
  for (int i = 1; i < count; ++i) script += "#define D" + std::to_string(i) + " (D" + std::to_string(i - 1) + " | 0)\n";
  for (auto _ : state) {
    ResourceSet set;
    rc::ParseError error;
    if (!rc::ParseResourceScript(script, "chain.rc", kNoFiles, &set, &error)) state.SkipWithError("refused");
  }
  state.SetComplexityN(count);
}
BENCHMARK(BM_ChainedDefines)->RangeMultiplier(4)->Range(500, 32000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_NestedStyle(benchmark::State& state) {
  int depth = static_cast<int>(state.range(0));
  std::string style;
  for (int i = 0; i < depth; ++i) style += "(NOT ";
  style += "WS_CHILD";
  style += std::string(static_cast<size_t>(depth), ')');
  // Many dialogs with the deepest expression the parser takes.
  std::string script;
  for (int id = 1; id <= 200; ++id)
    script += std::to_string(id) + " DIALOG 0,0,10,10\nSTYLE " + style + "\nBEGIN\nEND\n";
  for (auto _ : state) {
    ResourceSet set;
    rc::ParseError error;
    if (!rc::ParseResourceScript(script, "nested.rc", kNoFiles, &set, &error)) state.SkipWithError("refused");
  }
}
BENCHMARK(BM_NestedStyle)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

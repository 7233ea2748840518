// Speed of every kernel at every feature level the processor has, on the inputs of the
// equality test (tests/support/dsp_check.h).
#include <benchmark/benchmark.h>

#include "tests/support/dsp_check.h"

namespace {

void Run(benchmark::State& state, uint32_t features, const dspcheck::Kernel* k) {
  veld::dsp::DspFunctions d{};
  veld::dsp::DspInit(&d, features);
  std::mt19937 rng(3);
  std::vector<dspcheck::Input> inputs(16);
  for (size_t i = 0; i < inputs.size(); ++i) inputs[i].Fill(rng, static_cast<int>(i));
  std::vector<uint8_t> out;
  out.reserve(64 * 2);
  size_t i = 0;
  for (auto _ : state) {
    out.clear();
    k->run(d, inputs[i++ & 15], &out);
    benchmark::DoNotOptimize(out.data());
  }
}

const int kRegistered = [] {
  for (const dspcheck::Level& level : dspcheck::Levels())
    for (const dspcheck::Kernel& k : dspcheck::Kernels())
      benchmark::RegisterBenchmark((std::string(k.name) + "/" + level.name).c_str(), Run, level.features, &k);
  return 0;
}();

}  // namespace

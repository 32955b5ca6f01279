// Cost of one noise sample, beside a baseline doing comparable plain arithmetic per sample.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/PerlinNoise.h"

namespace {

// Walks the terrain's sampling pattern: a 16 x 16 chunk of columns at the height frequency.
template <class Sample>
void RunColumns(benchmark::State& state, Sample sample) {
    float base = 65534.0f;
    for (auto _ : state) {
        float sum = 0;
        for (int x = 0; x < 16; ++x)
            for (int z = 0; z < 16; ++z)
                sum += sample((base + static_cast<float>(x)) * 0.01f / 3,
                              (base + static_cast<float>(z)) * 0.01f / 3);
        benchmark::DoNotOptimize(sum);
        base += 16.0f;
    }
    state.SetItemsProcessed(state.iterations() * 256);
}

void BM_NoiseBaseline_FloorAndPolynomial(benchmark::State& state) {
    RunColumns(state, [](float x, float y) {
        const float fx = x - std::floor(x);
        const float fy = y - std::floor(y);
        return fx * fx * (3 - 2 * fx) * fy;
    });
}
BENCHMARK(BM_NoiseBaseline_FloorAndPolynomial);

void BM_PerlinNoise(benchmark::State& state) { RunColumns(state, kv::PerlinNoise); }
BENCHMARK(BM_PerlinNoise);

// Both samples the terrain takes per column.
void BM_PerlinNoise_TerrainColumn(benchmark::State& state) {
    RunColumns(state, [](float x, float y) {
        return kv::PerlinNoise(x, y) * 70.1f + kv::PerlinNoise(x * 8.5f, y * 8.5f) * 9.1f;
    });
}
BENCHMARK(BM_PerlinNoise_TerrainColumn);

}  // namespace

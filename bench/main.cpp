/*
 * Runs the registered benchmarks without log echo on stderr; an unrecognized argument ends it with
 * 1.
 */
#include <benchmark/benchmark.h>

#include "platform/Log.h"

int main(int argc, char** argv) {
    kv::Log::SetEchoToStderr(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

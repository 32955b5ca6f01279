/*
 * Turns SIGINT and SIGTERM into a flag that the frame loop polls, so quitting runs in ordinary
 * code, outside the handler.
 */
#include "app/StopSignals.h"

#include <csignal>

namespace kv {
namespace {

volatile std::sig_atomic_t g_stopSignal = 0;

void OnStopSignal(int) { g_stopSignal = 1; }

}  // namespace

void InstallStopSignals() {
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
}

bool StopRequested() { return g_stopSignal != 0; }

void SignalWatch::SampleInput() {
    if (g_stopSignal) rt_.Quit();
}

}  // namespace kv

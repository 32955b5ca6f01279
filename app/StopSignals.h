#pragma once
// SIGINT and SIGTERM end a run cleanly: the runtime quits at the end of the frame, so every
// component still gets its OnQuit.
#include "platform/Runtime.h"

namespace kv {

void InstallStopSignals();
// True once SIGINT or SIGTERM has come.
bool StopRequested();

class SignalWatch final : public FrameService {
public:
    explicit SignalWatch(Runtime& rt) : rt_(rt) {}
    void SampleInput() override;

private:
    Runtime& rt_;
};

}  // namespace kv

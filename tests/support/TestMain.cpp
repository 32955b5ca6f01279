#include <gtest/gtest.h>

#include "platform/Log.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Failures print the captured log lines they check; the rest stays quiet.
    kv::Log::SetEchoToStderr(false);
    return RUN_ALL_TESTS();
}

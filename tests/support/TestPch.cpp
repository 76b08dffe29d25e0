// Holds the precompiled GoogleTest headers every test binary reuses; built
// like a test binary so the compiler accepts the headers for all of them.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The main of every test program: GoogleTest, with windows kept private to the program.

#include "tests/support/PrivateRuntimeDirectory.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new quillon::testing::PrivateRuntimeDirectory);
    return RUN_ALL_TESTS();
}

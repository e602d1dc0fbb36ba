/*
 * Registers the program's class families, then runs the GoogleTest suite.
 */
#include <gtest/gtest.h>

#include "app/families.h"

int main(int argc, char** argv) {
    velmora::RegisterAllFamilies();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

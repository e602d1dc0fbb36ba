#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "app/families.h"

int main(int argc, char** argv) {
    // Never a real display, whoever runs the tests (CTest's test listing included).
    // One screen as large as the largest settings template wants, so that
    // windows placed from the templates fit on it.
    setenv("QT_QPA_PLATFORM",
           "offscreen:configfile=" VELMORA_SOURCE_DIR "/tests/shell/offscreen_screen.json", 1);
    velmora::RegisterAllFamilies();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

#include "application.h"

#include <gtest/gtest.h>

// GUI tests share one application object, as the program does. Listing the tests (which
// CMake does at build time, without a display) needs none.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    kelvo::TApplication application(argc, argv);
    application.Title = "Kelvo";
    application.setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}

#include <QGuiApplication>

#include <gtest/gtest.h>

// The toolbar's pictures, looked for on screen, need the GUI library set up
// in the test itself; the viewer runs as a separate program.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include <gtest/gtest.h>

#include <QApplication>

// The receiver posts Qt events and the reconnect wait is a dialog: the tests
// need the application object and its event loop.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

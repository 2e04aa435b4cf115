/*
 * Answers information-only options without starting Qt; otherwise builds the application, and
 * ExitInstance gives the exit code whether or not InitInstance succeeded.
 */
#include "app/CTarvoApp.h"
#include "app/CommandLine.h"
#include "res/AppIcon.h"

#include <QApplication>

#include <iostream>

int main(int argc, char** argv)
{
    if (const auto code = HandleInformationOptions(argc, argv, std::cout, std::cerr))
        return *code;

    QApplication application(argc, argv);
    QApplication::setWindowIcon(res::AppIcon());
    CTarvoApp app;
    if (app.InitInstance(argc, argv))
        app.Run();
    return app.ExitInstance();
}

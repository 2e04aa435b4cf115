/*
 * Reports the primary screen's bit depth, unless a ScopedScreenDepth has stored an override in the
 * shared static (-1 means none). Returns 0 without a GUI application or screen.
 */
#include "platform/ScreenDepth.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform {

namespace {

constexpr int kNoOverride = -1;

int& Override()
{
    static int depth = kNoOverride;
    return depth;
}

} // namespace

int ScreenColorDepth()
{
    if (Override() != kNoOverride)
        return Override();
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return 0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->depth() : 0;
}

ScopedScreenDepth::ScopedScreenDepth(int depth)
    : m_previous(Override())
{
    Override() = depth;
}

ScopedScreenDepth::~ScopedScreenDepth()
{
    Override() = m_previous;
}

} // namespace platform

#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <utility>

namespace platform {

namespace {

constexpr const char* kCaption = "Tarvo2";

// GUI thread only, like the boxes it stands in for.
MessageResponder& CurrentResponder()
{
    static MessageResponder responder;
    return responder;
}

QMessageBox::Icon ToQtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQtButtons(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    case MessageButtons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

// The answer of a box closed without a choice (Escape, or no screen to show
// it on): the platform's cancel for each set of buttons.
MessageAnswer DismissAnswer(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::YesNo:
        return MessageAnswer::No;
    case MessageButtons::RetryCancel:
        return MessageAnswer::Cancel;
    case MessageButtons::Ok:
        break;
    }
    return MessageAnswer::Ok;
}

MessageAnswer FromQtButton(int button, MessageButtons buttons)
{
    switch (button) {
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    case QMessageBox::Retry:
        return MessageAnswer::Retry;
    case QMessageBox::Cancel:
        return MessageAnswer::Cancel;
    default:
        return DismissAnswer(buttons);
    }
}

} // namespace

MessageAnswer ShowMessage(const std::string& text, MessageIcon icon, MessageButtons buttons)
{
    if (const MessageResponder& responder = CurrentResponder()) {
        const MessageRecord record { kCaption, text, icon, buttons };
        return responder(record);
    }

    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        // No windows yet (or none at all): the user still gets the text.
        std::fprintf(stderr, "%s: %s\n", kCaption, text.c_str());
        return DismissAnswer(buttons);
    }

    QMessageBox box(ToQtIcon(icon), QString::fromUtf8(kCaption), QString::fromStdString(text),
        ToQtButtons(buttons), QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    if (buttons == MessageButtons::YesNo)
        box.setEscapeButton(QMessageBox::No);
    // exec() runs a nested event loop, which goes on delivering posted
    // events such as task signals while the box is open.
    return FromQtButton(box.exec(), buttons);
}

ScopedMessageResponder::ScopedMessageResponder(MessageResponder responder)
    : m_previous(std::exchange(CurrentResponder(), std::move(responder)))
{
}

ScopedMessageResponder::~ScopedMessageResponder()
{
    CurrentResponder() = std::move(m_previous);
}

} // namespace platform

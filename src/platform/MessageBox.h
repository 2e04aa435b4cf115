#pragma once

#include <functional>
#include <string>

namespace platform {

// The icon and the buttons of a message box, and the button that ended it.
enum class MessageIcon { None, Error, Question, Warning, Information };
enum class MessageButtons { Ok, YesNo, RetryCancel };
enum class MessageAnswer { Ok = 1, Cancel = 2, Retry = 4, Yes = 6, No = 7 };

struct MessageRecord {
    std::string caption; // always the application title
    std::string text;    // UTF-8, line breaks as '\n'
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
};

// Shows a modal message box with the caption "Tarvo2" and returns the
// button that closed it. Its loop goes on dispatching posted events, so task
// signals are served while it is open.
MessageAnswer ShowMessage(const std::string& text, MessageIcon icon,
                          MessageButtons buttons = MessageButtons::Ok);

// Tests see every box instead of a window and give the answer. The
// responder runs on the GUI thread where the box would have been shown.
using MessageResponder = std::function<MessageAnswer(const MessageRecord&)>;

class ScopedMessageResponder {
public:
    explicit ScopedMessageResponder(MessageResponder responder);
    ~ScopedMessageResponder();
    ScopedMessageResponder(const ScopedMessageResponder&) = delete;
    ScopedMessageResponder& operator=(const ScopedMessageResponder&) = delete;

private:
    MessageResponder m_previous;
};

} // namespace platform

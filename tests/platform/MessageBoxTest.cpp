/*
 * Checks how platform::ShowMessage hands message boxes to a ScopedMessageResponder, which receives
 * each box as a MessageRecord and returns the answer. Responders nest, and the innermost one
 * answers until its scope ends. With no responder, a box resolves to its dismissal answer.
 */
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;
using platform::MessageRecord;

TEST(MessageBox, ResponderSeesEveryBoxWithTheApplicationCaption)
{
    std::vector<MessageRecord> seen;
    platform::ScopedMessageResponder responder([&](const MessageRecord& record) {
        seen.push_back(record);
        // Answering Yes only for YesNo boxes lets each call's result show that the record reached
        // this responder.
        return record.buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    });
    EXPECT_EQ(platform::ShowMessage("一行目\n二行目", MessageIcon::Error), MessageAnswer::Ok);
    EXPECT_EQ(platform::ShowMessage("?", MessageIcon::Question, MessageButtons::YesNo),
        MessageAnswer::Yes);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].caption, "Tarvo2");
    EXPECT_EQ(seen[0].text, "一行目\n二行目");
    EXPECT_EQ(seen[0].icon, MessageIcon::Error);
    // The first call passed no buttons, so Ok is the default.
    EXPECT_EQ(seen[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(seen[1].icon, MessageIcon::Question);
}

TEST(MessageBox, NestedRespondersRestoreTheOuterOne)
{
    int outer = 0;
    int inner = 0;
    platform::ScopedMessageResponder first([&](const MessageRecord&) {
        ++outer;
        return MessageAnswer::Ok;
    });
    {
        platform::ScopedMessageResponder second([&](const MessageRecord&) {
            ++inner;
            return MessageAnswer::Cancel;
        });
        EXPECT_EQ(platform::ShowMessage("x", MessageIcon::Error, MessageButtons::RetryCancel),
            MessageAnswer::Cancel);
    }
    // second has gone out of scope, so this box reaches first: that gives outer 1 while inner
    // stays at 1.
    platform::ShowMessage("y", MessageIcon::Error);
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(outer, 1);
}

TEST(MessageBox, WithoutWindowsTheBoxIsDismissed)
{
    // No application object: the text goes to the error stream and the box
    // counts as dismissed.
    EXPECT_EQ(platform::ShowMessage("no screen", MessageIcon::Question, MessageButtons::YesNo),
        MessageAnswer::No);
    // Dismissing a YesNo box answers No, and dismissing a RetryCancel box answers Cancel.
    EXPECT_EQ(platform::ShowMessage("no screen", MessageIcon::Error, MessageButtons::RetryCancel),
        MessageAnswer::Cancel);
}

} // namespace

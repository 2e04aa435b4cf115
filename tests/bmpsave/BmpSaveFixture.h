/*
 * Shared setup for the BMP save tests: an application and view over an in-process board with
 * device 0 open and a 6 by 4 colour picture held and shown. SetUp ends by clearing the board's
 * call log, so each test sees only its own calls, and TearDown releases things in reverse order.
 */
#pragma once

#include "app/CTarvoApp.h"
#include "device/DeviceLibrary.h"
#include "inprocess/InProcessBoard.h"
#include "platform/MessageBox.h"
#include "view/CTarvoView.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The application object and its view against a board in this process. The
// view holds board image `m_image` (a small colour picture) as a shown
// image; message boxes are recorded and answered OK.
class BmpSaveFixture : public ::testing::Test {
protected:
    static constexpr int32_t kWidth = 6;
    static constexpr int32_t kHeight = 4;

    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        m_guard.emplace(m_board);
        m_app = std::make_unique<CTarvoApp>();
        m_view = std::make_unique<CTarvoView>();
        m_app->m_hDevice = m_board.OpenIPDev(0, KM_OPEN_MAIN);
        ASSERT_GT(m_app->m_hDevice, 0);
        m_image = AddPicture(0);
        ASSERT_GT(m_image, 0);
        HoldImage(m_image);
        m_view->m_nShownImage = m_image;
        m_responder.emplace([this](const platform::MessageRecord& record) {
            m_messages.push_back(record);
            return platform::MessageAnswer::Ok;
        });
        m_board.ClearCalls();
    }

    void TearDown() override
    {
        m_responder.reset();
        // DropImage runs before the view is reset because it deletes the view's object on the
        // board; once the view is gone it returns early.
        DropImage();
        m_view.reset();
        m_app.reset();
        m_guard.reset();
    }

    // Colour values are 40*x and 60*y, at most 200 and 180 at this size, so the casts never wrap.
    // saveFlag is the flag the save calls later carry.
    int32_t AddPicture(int32_t saveFlag)
    {
        auto pixels = kmsim::ImagePixels::Colour(kWidth, kHeight);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                pixels.SetRgb(x, y, static_cast<uint8_t>(40 * x), static_cast<uint8_t>(60 * y), 9);
        return m_board.AddImage(pixels, 0, saveFlag);
    }

    // The view takes board image `image` as its BMP image object, as a fetch does.
    void HoldImage(int32_t image)
    {
        // Any object already held is deleted first, so repeated calls leave the view with only the
        // newest object.
        DropImage();
        const KmRect rect { 0, 0, kWidth, kHeight };
        KmBmpImgObject* object = nullptr;
        // A failed ASSERT here returns only from HoldImage, not from the calling test.
        ASSERT_EQ(m_board.CreateBMPImgObject(m_app->m_hDevice, &object, image, &rect, 1), 0);
        m_view->m_hImgObj = object;
        m_view->m_pImgInfo = m_board.GetBMPImgInfoEntry(object);
    }

    void DropImage()
    {
        if (!m_view)
            return;
        if (m_view->m_hImgObj)
            m_board.DeleteBMPImgObject(m_view->m_hImgObj);
        m_view->m_hImgObj = nullptr;
        m_view->m_pImgInfo = nullptr;
    }

    std::vector<InProcessBoard::Call> Saves() const
    {
        return m_board.CallsOf(kmsim::Op::SaveBMPFileEX);
    }

    std::string TmpPath() const { return m_tmp.path().toStdString(); }

    // Members are destroyed in reverse order, so the temporary folder and the board outlive the
    // guard, application and view.
    QTemporaryDir m_tmp;
    InProcessBoard m_board;
    std::optional<ScopedDevice> m_guard;
    std::unique_ptr<CTarvoApp> m_app;
    std::unique_ptr<CTarvoView> m_view;
    int32_t m_image = 0;
    std::vector<platform::MessageRecord> m_messages;
    std::optional<platform::ScopedMessageResponder> m_responder;
};

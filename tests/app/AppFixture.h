/*
 * Test fixture that runs one application object against a scripted in-process board. The settings
 * store and runtime folder point at fresh temporary folders, the screen depth is 32 bits, and
 * every message box is recorded and answered Ok. Members are built in declaration order, so the
 * folders and environment are in place before the board, device and application exist, and they go
 * away in reverse order. Helpers start the application with arguments, read back the board's
 * recorded calls, and create or open registry keys.
 */
#pragma once

#include "LauncherEvent.h"
#include "TempDir.h"

#include "app/CTarvoApp.h"
#include "device/DeviceLibrary.h"
#include "inprocess/InProcessBoard.h"
#include "platform/MessageBox.h"
#include "platform/ScreenDepth.h"
#include "platform/SettingsLayout.h"
#include "platform/SettingsStore.h"
#include "res/ResourceModule.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// One application object on a scripted in-process board, with a settings
// store and a runtime folder of its own, and every message box recorded.
class AppFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // These are static because QApplication keeps the argc and argv it is given for its whole
        // life. The one application made here is shared by every suite in the process.
        static int argc = 1;
        static char name[] = "app_tests";
        static char* argv[] = { name, nullptr };
        if (QApplication::instance() == nullptr)
            new QApplication(argc, argv);
    }

    // Restores the built-in resource module in case a test switched away from it.
    void TearDown() override { res::SetActiveModule(res::BuiltInModule()); }

    void UseBoards(const std::vector<int32_t>& boards)
    {
        // The old device goes first, before the board it was made on is replaced.
        m_device.reset();
        m_board = std::make_unique<InProcessBoard>(boards);
        m_device = std::make_unique<ScopedDevice>(*m_board);
    }

    bool Start(const std::vector<std::string>& arguments)
    {
        std::vector<const char*> argv = { "tarvo2" };
        for (const std::string& argument : arguments)
            argv.push_back(argument.c_str());
        argv.push_back(nullptr);
        // argc leaves out the trailing null.
        return m_app->InitInstance(static_cast<int>(argv.size() - 1), argv.data());
    }

    // The calls of the run so far, as "Op(args)" texts.
    std::vector<std::string> CallTexts(kmsim::Op op) const
    {
        std::vector<std::string> texts;
        for (const auto& call : m_board->CallsOf(op))
            texts.push_back(call.Text());
        return texts;
    }

    platform::RegistryKey MachineToolKey()
    {
        return platform::RegistryKey::Create(
            platform::RegistryRoot::LocalMachine, platform::settings::kToolKey)
            .value();
    }
    void Install()
    {
        auto tool = MachineToolKey();
        tool.SetString("Path", "/opt/tarvo2/bin");
        tool.SetString("Exe", "tarvo2");
    }
    std::optional<platform::RegistryKey> BoardKey(
        int board, platform::RegistryRoot root = platform::RegistryRoot::LocalMachine)
    {
        return platform::RegistryKey::Open(root, platform::settings::BoardKey(board));
    }

    // The process id keeps the names apart between test processes running at once.
    std::string EventName() const { return "tarvo2-app-test-" + std::to_string(::getpid()); }

    TempDir m_store;
    ScopedEnv m_storeEnv { "TARVO2_REGISTRY_DIR", m_store.Path().string() };
    TempDir m_runtime;
    ScopedEnv m_runtimeEnv { "XDG_RUNTIME_DIR", m_runtime.Path().string() };
    platform::ScopedScreenDepth m_depth { 32 };

    std::vector<platform::MessageRecord> m_messages;
    platform::ScopedMessageResponder m_responder { [this](const platform::MessageRecord& record) {
        m_messages.push_back(record);
        return platform::MessageAnswer::Ok;
    } };

    std::unique_ptr<InProcessBoard> m_board
        = std::make_unique<InProcessBoard>(std::vector<int32_t> { 0 });
    std::unique_ptr<ScopedDevice> m_device = std::make_unique<ScopedDevice>(*m_board);
    std::unique_ptr<CTarvoApp> m_app = std::make_unique<CTarvoApp>();
};

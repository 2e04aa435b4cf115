/*
 * Runs the registration tool's entry point with argument lists and checks what it writes to the
 * settings store. The fixture points that store at a fresh temporary directory through
 * TARVO2_REGISTRY_DIR. Exit codes seen are 0 for success and help, 2 for unusable arguments, and 1
 * for values too long to store, with messages on the captured error stream.
 */
#include "TempDir.h"

#include "platform/Registration.h"
#include "platform/SettingsLayout.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using platform::RegistryKey;
using platform::RegistryRoot;
namespace settings = platform::settings;

class RegistrationTest : public ::testing::Test {
protected:
    TempDir m_dir;
    // Declared after m_dir because members are built in declaration order and this one reads
    // m_dir's path.
    ScopedEnv m_env { "TARVO2_REGISTRY_DIR", m_dir.Path().string() };
    std::ostringstream m_out;
    std::ostringstream m_errors;

    int Run(std::vector<std::string> arguments)
    {
        return platform::RunRegistrationTool(arguments, m_out, m_errors);
    }
};

TEST_F(RegistrationTest, WritesTheInstallationValues)
{
    ASSERT_EQ(
        Run({ "--path", "/opt/tarvo2/bin", "--exe", "tarvo2", "--lang", "1", "--user", "1" }), 0);
    auto tool = RegistryKey::Open(RegistryRoot::LocalMachine, settings::kToolKey);
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->QueryString(settings::kPath, 256).value(), "/opt/tarvo2/bin");
    EXPECT_EQ(tool->QueryString(settings::kExe, 64).value(), "tarvo2");
    EXPECT_EQ(tool->QueryDword(settings::kLang).value(), 1u);
    auto vendor = RegistryKey::Open(RegistryRoot::LocalMachine, settings::kVendorKey);
    ASSERT_TRUE(vendor);
    EXPECT_EQ(vendor->QueryDword(settings::kUser).value(), 1u);
}

TEST_F(RegistrationTest, LangAndUserOnlyWhenAsked)
{
    // --program is split into its directory for kPath and its file name for kExe: /usr/bin/tarvo2
    // gives /usr/bin and tarvo2.
    ASSERT_EQ(Run({ "--program", "/usr/bin/tarvo2" }), 0);
    auto tool = RegistryKey::Open(RegistryRoot::LocalMachine, settings::kToolKey);
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->QueryString(settings::kPath, 256).value(), "/usr/bin");
    EXPECT_EQ(tool->QueryString(settings::kExe, 64).value(), "tarvo2");
    EXPECT_FALSE(tool->QueryDword(settings::kLang));
    auto vendor = RegistryKey::Open(RegistryRoot::LocalMachine, settings::kVendorKey);
    // Passes whether the vendor key is missing or merely lacks kUser.
    EXPECT_FALSE(vendor && vendor->QueryDword(settings::kUser));
}

TEST_F(RegistrationTest, HelpAndBadArguments)
{
    EXPECT_EQ(Run({ "--help" }), 0);
    EXPECT_NE(m_out.str().find("Usage: tarvo2-register"), std::string::npos);
    EXPECT_EQ(Run({ "--lang" }), 2);
    EXPECT_EQ(Run({ "--lang", "one" }), 2);
    EXPECT_EQ(Run({ "--bogus", "1" }), 2);
    // Values that would not fit the program's buffers are not written.
    EXPECT_EQ(Run({ "--path", std::string(256, 'p'), "--exe", "tarvo2" }), 1);
    // A 256-character path or 64-character name could not be read back through QueryString with
    // the sizes 256 and 64, which include the terminator.
    EXPECT_EQ(Run({ "--path", "/opt", "--exe", std::string(64, 'e') }), 1);
    // None of the failed runs created the tool key.
    EXPECT_FALSE(RegistryKey::Open(RegistryRoot::LocalMachine, settings::kToolKey));
    EXPECT_FALSE(m_errors.str().empty());
}

} // namespace

/*
 * Checks platform::NamedEvent against a semaphore owned by LauncherEvent. Open only attaches to an
 * existing semaphore and never creates one, and Set posts it once. SemaphoreName turns an
 * acceptable name into its slash-prefixed form and refuses the rest.
 */
#include "LauncherEvent.h"

#include "platform/NamedEvent.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

#include <string>

namespace {

std::string UniqueName()
{
    // The process id keeps concurrently running test processes from sharing a semaphore name.
    return "tarvo2-test-event-" + std::to_string(::getpid());
}

TEST(NamedEvent, SetPostsTheLaunchersSemaphore)
{
    LauncherEvent launcher(UniqueName());
    ASSERT_TRUE(launcher.Valid());
    auto event = platform::NamedEvent::Open(UniqueName());
    ASSERT_TRUE(event);
    EXPECT_EQ(launcher.Count(), 0);
    EXPECT_TRUE(event->Set());
    EXPECT_EQ(launcher.Count(), 1);
}

TEST(NamedEvent, AMissingEventIsNotCreated)
{
    const std::string name = UniqueName() + "-missing";
    EXPECT_FALSE(platform::NamedEvent::Open(name));
    // Opening without O_CREAT gives SEM_FAILED unless Open left a semaphore behind.
    sem_t* created = sem_open(("/" + name).c_str(), 0);
    EXPECT_EQ(created, SEM_FAILED);
}

TEST(NamedEvent, NamesThatCannotBeSemaphoresAreRefused)
{
    // Refused: an empty name, a slash anywhere, dot names, and 252 characters, which is 253 with
    // the slash; 251 characters still pass.
    const std::string bad[] = { "", "a/b", "/abs", ".", "..", std::string(252, 'e') };
    for (const std::string& name : bad) {
        EXPECT_FALSE(platform::NamedEvent::SemaphoreName(name)) << name;
        EXPECT_FALSE(platform::NamedEvent::Open(name)) << name;
    }
    EXPECT_EQ(
        platform::NamedEvent::SemaphoreName(std::string(251, 'e')), "/" + std::string(251, 'e'));
    EXPECT_EQ(platform::NamedEvent::SemaphoreName("TarvoEvent3"), "/TarvoEvent3");
}

} // namespace

/*
 * Checks a named single-instance guard, the runtime-folder fallback and the window beacon. A
 * second Create with the same name sees the first guard until its owner releases it or its process
 * dies. Bad names get no guard. The beacon raises the running copy only for a well-formed request
 * on its own title. Each fixture test points XDG_RUNTIME_DIR at a fresh TempDir. BeaconThread
 * plays the running copy by serving a WindowBeacon from its own event loop on a second thread,
 * while the test body acts as the copy that asks.
 */
#include "TempDir.h"

#include "platform/RuntimeDirectory.h"
#include "platform/SingleInstanceGuard.h"
#include "platform/WindowBeacon.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocalSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <future>

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QCoreApplication keeps references to argc and argv, so they must stay valid for its
        // lifetime; static storage lasts the whole run.
        static int argc = 1;
        static char name[] = "platform_tests";
        static char* argv[] = { name, nullptr };
        // The application is made once per process and never deleted, so another suite in the same
        // binary may already have created it.
        if (QCoreApplication::instance() == nullptr)
            new QCoreApplication(argc, argv);
    }

    TempDir m_dir;
    // Members are built in order, so the folder exists before the variable points at it. They are
    // destroyed in reverse, so the variable is restored before the folder is removed.
    ScopedEnv m_runtime { "XDG_RUNTIME_DIR", m_dir.Path().string() };
};

TEST_F(SingleInstanceTest, SecondGuardForTheSameBoardFindsTheFirst)
{
    auto first = platform::SingleInstanceGuard::Create("TarvoMutex3");
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->AlreadyExists());

    auto second = platform::SingleInstanceGuard::Create("TarvoMutex3");
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->AlreadyExists());
    second->Release(); // owns nothing: the first keeps its guard
    // The result is a temporary destroyed at the end of the statement, so this probe leaves no
    // guard behind.
    EXPECT_TRUE(platform::SingleInstanceGuard::Create("TarvoMutex3")->AlreadyExists());

    auto otherBoard = platform::SingleInstanceGuard::Create("TarvoMutex4");
    ASSERT_TRUE(otherBoard);
    EXPECT_FALSE(otherBoard->AlreadyExists());

    first->Release();
    // Once the owner has released, the name is free and a new guard owns it again.
    auto third = platform::SingleInstanceGuard::Create("TarvoMutex3");
    EXPECT_FALSE(third->AlreadyExists());
}

TEST_F(SingleInstanceTest, TheSystemDropsTheGuardOfADeadProcess)
{
    // The pipe makes the parent wait until the child has created its guard; without it the parent
    // could check before the guard exists.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto guard = platform::SingleInstanceGuard::Create("TarvoMutex5");
        // The child sends '1' only when it got a guard that it owns.
        const char owned = guard && !guard->AlreadyExists() ? '1' : '0';
        // The byte count is not checked here; if the write is lost, the parent's read does not
        // return 1 and the test fails. pause() then keeps the child holding its guard until the
        // SIGKILL.
        [[maybe_unused]] auto n = ::write(ready[1], &owned, 1);
        ::pause();
        ::_exit(0);
    }
    char owned = 0;
    ASSERT_EQ(::read(ready[0], &owned, 1), 1);
    EXPECT_EQ(owned, '1');
    // While the child is alive, a guard made in the parent sees the child's guard.
    EXPECT_TRUE(platform::SingleInstanceGuard::Create("TarvoMutex5")->AlreadyExists());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // SIGKILL gives the child no chance to release, and waitpid ensures it is gone, so this checks
    // that the guard is dropped with the process.
    EXPECT_FALSE(platform::SingleInstanceGuard::Create("TarvoMutex5")->AlreadyExists());
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST_F(SingleInstanceTest, BadNamesGetNoGuard)
{
    // Both an empty name and a name with a parent-folder step yield a null guard.
    EXPECT_FALSE(platform::SingleInstanceGuard::Create(""));
    EXPECT_FALSE(platform::SingleInstanceGuard::Create("../x"));
}

TEST(RuntimeDirectory, FallbackFolderIsPrivate)
{
    // The variable is set to an empty string, not unset, and the plain TEST has no TempDir.
    ScopedEnv noRuntime("XDG_RUNTIME_DIR", "");
    const auto directory = platform::RuntimeDirectory();
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ(directory, "/tmp/tarvo2-" + std::to_string(::getuid()));
    struct stat info { };
    // lstat reports a symbolic link itself, not its target, so a link at this path fails the mode
    // check.
    ASSERT_EQ(::lstat(directory.c_str(), &info), 0);
    // Only the permission bits are compared: owner read, write and search, nothing for group or
    // others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// The running copy serves the beacon from its own thread here, as it would
// from its own process, since the asking side blocks.
class BeaconThread {
public:
    // Blocks until the worker thread reports whether the beacon listens. The lambda touches the
    // local promise only before get() returns, so its reference does not outlive the constructor.
    explicit BeaconThread(const std::string& title)
    {
        std::promise<bool> listening;
        auto started = listening.get_future();
        m_thread.reset(QThread::create([this, title, &listening] {
            // The beacon and the loop live on the worker thread's stack; each raise request bumps
            // the atomic counter the test reads.
            platform::WindowBeacon beacon(title, [this] { ++m_raised; });
            QEventLoop loop;
            // m_loop is published before the promise is set, so it is normally non-null by the
            // time the constructor returns.
            m_loop = &loop;
            listening.set_value(beacon.IsListening());
            loop.exec();
        }));
        m_thread->start();
        m_listening = started.get();
    }
    ~BeaconThread()
    {
        while (m_loop == nullptr)
            QThread::msleep(1);
        // The quit is queued so that it runs in the worker's own loop thread; wait() then joins
        // the thread. This works even when the beacon failed to listen, because the loop runs
        // either way.
        QMetaObject::invokeMethod(m_loop.load(), &QEventLoop::quit, Qt::QueuedConnection);
        m_thread->wait();
    }
    bool Listening() const { return m_listening; }
    int Raised() const { return m_raised; }

private:
    std::unique_ptr<QThread> m_thread;
    // Atomic because the worker writes it and the destructor on the test thread reads it.
    std::atomic<QEventLoop*> m_loop { nullptr };
    // Atomic because the beacon's callback increments it on the worker thread while the test reads
    // it.
    std::atomic<int> m_raised { 0 };
    bool m_listening = false;
};

TEST_F(SingleInstanceTest, BeaconBringsTheRunningWindowToTheFront)
{
    // Before any beacon serves this title, asking fails.
    EXPECT_FALSE(platform::BringWindowToFront("Tarvo2 [BOARD#3]", 200));
    BeaconThread running("Tarvo2 [BOARD#3]");
    ASSERT_TRUE(running.Listening());
    // Uses the default second argument, unlike the failing calls above and below.
    EXPECT_TRUE(platform::BringWindowToFront("Tarvo2 [BOARD#3]"));
    EXPECT_EQ(running.Raised(), 1);
    // Another title is another socket.
    EXPECT_FALSE(platform::BringWindowToFront("Tarvo2 [BOARD#4]", 200));
    EXPECT_EQ(running.Raised(), 1);
}

TEST_F(SingleInstanceTest, BeaconIgnoresWhatIsNotARequest)
{
    // Each junk message below is sent on its own connection.
    BeaconThread running("Tarvo2");
    ASSERT_TRUE(running.Listening());
    // The messages are: a request naming another title, a long run of one byte, and three zero
    // bytes.
    const QByteArray junk[] = {
        QByteArray("tarvo2-raise\nTarvo2 [BOARD#1]\n"),
        QByteArray(4096, 'x'),
        QByteArray("\0\0\0", 3),
    };
    for (const QByteArray& message : junk) {
        QLocalSocket socket;
        socket.connectToServer(platform::BeaconSocketPath("Tarvo2"));
        ASSERT_TRUE(socket.waitForConnected(1000));
        socket.write(message);
        socket.waitForBytesWritten(1000);
        // The beacon hangs up without an answer.
        socket.waitForReadyRead(300);
        // Nothing is read back from the beacon after any of these messages.
        EXPECT_TRUE(socket.readAll().isEmpty());
    }
    EXPECT_EQ(running.Raised(), 0);
    // After the junk, a real request is still served and counted once.
    EXPECT_TRUE(platform::BringWindowToFront("Tarvo2"));
    EXPECT_EQ(running.Raised(), 1);
}

} // namespace

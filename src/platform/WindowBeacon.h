#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QLocalServer;
class QLocalSocket;

namespace platform {

// How a second copy of the program finds the first: the running copy listens
// on a local socket in the per-user runtime folder, named after its window
// title, and brings its window to the front when asked.
//
// Threading: a beacon lives on the thread that created it and serves
// requests from that thread's event loop.
class WindowBeacon : public QObject {
    Q_OBJECT
public:
    WindowBeacon(
        const std::string& title, std::function<void()> bringToFront, QObject* parent = nullptr);
    ~WindowBeacon() override;

    bool IsListening() const;

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);

    std::unique_ptr<QLocalServer> m_server;
    QByteArray m_request;
    std::function<void()> m_bringToFront;
};

// Asks the copy whose window has this title to come to the front. True when
// such a copy answered; false when none listens or it did not answer within
// `timeoutMs`.
bool BringWindowToFront(const std::string& title, int timeoutMs = 1000);

// The socket's path for a title; empty without a runtime folder.
QString BeaconSocketPath(const std::string& title);

} // namespace platform

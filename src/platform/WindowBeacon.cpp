#include "platform/WindowBeacon.h"

#include "platform/RuntimeDirectory.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

namespace platform {

namespace {

constexpr const char* kRequestPrefix = "tarvo2-raise\n";
constexpr const char* kAnswer = "ok\n";
// A request is the prefix, the title and a line break; anything longer is
// not one of ours.
constexpr qsizetype kMaxRequest = 512;
constexpr int kClientTimeoutMs = 2000;

QByteArray RequestFor(const std::string& title)
{
    return QByteArray(kRequestPrefix) + QByteArray::fromStdString(title) + '\n';
}

} // namespace

QString BeaconSocketPath(const std::string& title)
{
    const std::filesystem::path directory = RuntimeDirectory();
    if (directory.empty())
        return {};
    // The title may hold spaces and brackets; its hash makes a short, plain
    // file name that stays within the socket path limit.
    const QByteArray hash
        = QCryptographicHash::hash(QByteArray::fromStdString(title), QCryptographicHash::Sha256)
              .toHex()
              .left(24);
    return QString::fromStdString(directory.string()) + QStringLiteral("/tarvo2-window-")
        + QString::fromLatin1(hash) + QStringLiteral(".sock");
}

WindowBeacon::WindowBeacon(
    const std::string& title, std::function<void()> bringToFront, QObject* parent)
    : QObject(parent)
    , m_server(std::make_unique<QLocalServer>())
    , m_request(RequestFor(title))
    , m_bringToFront(std::move(bringToFront))
{
    const QString path = BeaconSocketPath(title);
    if (path.isEmpty())
        return;
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the holder of the board's guard creates a beacon, so a socket
    // left at this path belongs to a copy that died.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path))
        return;
    connect(m_server.get(), &QLocalServer::newConnection, this, &WindowBeacon::OnNewConnection);
}

WindowBeacon::~WindowBeacon()
{
    if (m_server->isListening())
        m_server->close();
}

bool WindowBeacon::IsListening() const
{
    return m_server->isListening();
}

void WindowBeacon::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        // A client that says nothing is dropped.
        QTimer::singleShot(kClientTimeoutMs, socket, [socket] { socket->abort(); });
    }
}

void WindowBeacon::OnReadyRead(QLocalSocket* socket)
{
    if (socket->bytesAvailable() > kMaxRequest) {
        socket->abort();
        return;
    }
    const QByteArray received = socket->peek(kMaxRequest + 1);
    if (received.size() < m_request.size() && m_request.startsWith(received))
        return; // the rest is still on its way
    socket->readAll();
    if (received == m_request) {
        if (m_bringToFront)
            m_bringToFront();
        socket->write(kAnswer);
        socket->flush();
        socket->disconnectFromServer();
    } else {
        socket->abort();
    }
}

bool BringWindowToFront(const std::string& title, int timeoutMs)
{
    const QString path = BeaconSocketPath(title);
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(RequestFor(title));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray answer;
    while (answer.size() < static_cast<qsizetype>(qstrlen(kAnswer))) {
        if (!socket.waitForReadyRead(timeoutMs))
            break;
        answer += socket.read(16);
    }
    return answer == kAnswer;
}

} // namespace platform

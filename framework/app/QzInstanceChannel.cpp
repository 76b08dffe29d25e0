#include "framework/app/QzInstanceChannel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <cerrno>

namespace {

constexpr char kActivate[] = "activate";
constexpr char kSocketPrefix[] = "velmora-pixenta-instance-";
constexpr char kFallbackPrefix[] = "velmora-pixenta-runtime-";
// A socket's path must fit a socket address (108 bytes with its zero).
constexpr int kMaxSocketPath = 107;
// Display names longer than this are shortened to a digest of themselves.
constexpr int kMaxKeyLength = 40;
constexpr int kConnectMs = 1000;
constexpr int kWriteMs = 2000;

// A real folder (no link) of ours that nobody else may enter or write.
bool IsPrivateFolder(const QByteArray& path) {
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// What sits at path: nothing, a socket of ours, or something else.
enum class Entry { None, OwnSocket, Foreign };

Entry EntryAt(const QByteArray& path) {
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) return errno == ENOENT ? Entry::None : Entry::Foreign;
    return S_ISSOCK(st.st_mode) && st.st_uid == ::getuid() ? Entry::OwnSocket : Entry::Foreign;
}

bool IsPlainName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

}  // namespace

QzInstanceChannel::QzInstanceChannel(Handler handler)
    : handler_(std::move(handler)), alive_(std::make_shared<bool>(true)) {}

QzInstanceChannel::~QzInstanceChannel() {
    *alive_ = false;
    Close();
}

QString QzInstanceChannel::PrivateFolder() {
    // The session's runtime folder when it has one. One that is not ours, or
    // that others may enter, is refused rather than replaced: the session is
    // set up wrongly, and a guessable folder elsewhere is no better.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        if (runtime.startsWith('/') && IsPrivateFolder(runtime))
            return QString::fromLocal8Bit(runtime);
        return QString();
    }
    // Without one: a folder of ours under the temporary folder. A folder of
    // that name that is not ours, or that others may enter, is refused.
    const QString folder = QDir::tempPath() + QLatin1Char('/') + QLatin1String(kFallbackPrefix) +
                           QString::number(::getuid());
    const QByteArray bytes = QFile::encodeName(folder);
    if (::mkdir(bytes.constData(), 0700) != 0 && errno != EEXIST) return QString();
    return IsPrivateFolder(bytes) ? folder : QString();
}

QString QzInstanceChannel::DisplayKey() {
    QString platform = QGuiApplication::platformName();
    if (platform.isEmpty()) platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty()) {
        display = qEnvironmentVariable("DISPLAY");
        // ":0" and ":0.1" are the same display; only the screen differs.
        static const QRegularExpression screen(QStringLiteral("^(.*:\\d+)\\.\\d+$"));
        const QRegularExpressionMatch m = screen.match(display);
        if (m.hasMatch()) display = m.captured(1);
    }
    if (display.isEmpty()) display = qEnvironmentVariable("XDG_SESSION_ID");
    QString key = platform + QLatin1Char('-') + display;
    for (QChar& c : key) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                           c == QLatin1Char('.') || c == QLatin1Char('-');
        if (!plain) c = QLatin1Char('_');
    }
    if (key.size() > kMaxKeyLength)
        key = QString::fromLatin1(
            QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
    return key;
}

QString QzInstanceChannel::DefaultName() { return QLatin1String(kSocketPrefix) + DisplayKey(); }

long QzInstanceChannel::PeerUid(long long descriptor) {
    if (descriptor < 0) return -1;
    struct ucred credentials {
    };
    socklen_t size = sizeof credentials;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) !=
            0 ||
        size != sizeof credentials)
        return -1;
    return static_cast<long>(credentials.uid);
}

QByteArray QzInstanceChannel::EncodeRequest(const QString& path) {
    // The path travels percent-encoded, so that a name with a line break in
    // it stays one path.
    QByteArray request(kActivate);
    request += '\n';
    request += path.toUtf8().toPercentEncoding("/");
    request += '\n';
    return request;
}

QzInstanceChannel::Start QzInstanceChannel::Begin(const QString& name,
                                                  const std::function<QString()>& pathToHand) {
    Close();
    const QString folder = PrivateFolder();
    if (folder.isEmpty() || !IsPlainName(name)) return Start::Alone;
    const QString socketPath = folder + QLatin1Char('/') + name;
    const QByteArray socketBytes = QFile::encodeName(socketPath);
    if (socketBytes.size() > kMaxSocketPath) return Start::Alone;
    const uid_t us = ::getuid();
    // Two tries: a first instance that is just starting may take the name
    // between our look and our own listen.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Entry entry = EntryAt(socketBytes);
        if (entry == Entry::Foreign) return Start::Alone;
        if (entry == Entry::OwnSocket) {
            QLocalSocket socket;
            socket.connectToServer(socketPath);
            if (socket.waitForConnected(kConnectMs)) {
                // Only a program of ours hears which file we open.
                if (PeerUid(socket.socketDescriptor()) != static_cast<long>(us)) {
                    socket.abort();
                    return Start::Alone;
                }
                socket.write(EncodeRequest(pathToHand ? pathToHand() : QString()));
                socket.waitForBytesWritten(kWriteMs);
                socket.disconnectFromServer();
                if (socket.state() != QLocalSocket::UnconnectedState)
                    socket.waitForDisconnected(kConnectMs);
                return Start::HandedOver;
            }
            // Left by a program that ended without closing it: nobody
            // listens there, and it is ours to remove.
            if (EntryAt(socketBytes) == Entry::OwnSocket) ::unlink(socketBytes.constData());
        }
        auto* server = new QLocalServer;
        server->setSocketOptions(QLocalServer::UserAccessOption);
        if (server->listen(socketPath)) {
            server_ = server;
            QObject::connect(server_, &QLocalServer::newConnection, server_, [this] { Accept(); });
            return Start::Listening;
        }
        delete server;
    }
    return Start::Alone;
}

void QzInstanceChannel::Close() {
    pending_.clear();
    if (!server_) return;
    server_->close();
    delete server_;
    server_ = nullptr;
}

QString QzInstanceChannel::SocketPath() const {
    return server_ ? server_->fullServerName() : QString();
}

void QzInstanceChannel::Accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (PeerUid(socket->socketDescriptor()) != static_cast<long>(::getuid())) {
            // Not ours: nothing it sends is read.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto received = std::make_shared<QByteArray>();
        QObject::connect(socket, &QLocalSocket::readyRead, socket,
                         [this, socket, received] { Read(socket, *received); });
        if (socket->bytesAvailable() > 0) Read(socket, *received);
    }
}

void QzInstanceChannel::Read(QLocalSocket* socket, QByteArray& received) {
    received += socket->read(kMaxRequestBytes + 1 - received.size());
    if (received.size() > kMaxRequestBytes) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    const int first = received.indexOf('\n');
    const int end = first < 0 ? -1 : received.indexOf('\n', first + 1);
    if (end < 0) return;
    const QList<QByteArray> lines = received.left(end).split('\n');
    // The whole request is here: the connection has nothing more to say.
    socket->disconnectFromServer();
    if (lines.size() != 2 || lines[0] != kActivate) return;
    pending_.push_back(QString::fromUtf8(QByteArray::fromPercentEncoding(lines[1])));
    // Handled from the event loop, with no socket on the stack.
    QMetaObject::invokeMethod(
        server_, [this] { Deliver(); }, Qt::QueuedConnection);
}

void QzInstanceChannel::Deliver() {
    // A request that runs an event loop of its own (a message, a progress
    // window) lets later requests arrive; they wait for it.
    if (delivering_) return;
    delivering_ = true;
    const std::shared_ptr<bool> alive = alive_;
    while (*alive && !pending_.empty()) {
        const QString path = pending_.front();
        pending_.pop_front();
        if (handler_) handler_(path);
    }
    if (*alive) delivering_ = false;
}

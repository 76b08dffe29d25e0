// One running program per user and display. The first start listens on a
// local socket in a folder that only the user may enter; a later start hands
// its request ("activate" and at most one path) to it and ends.
//
// Nothing another user made is trusted on either side: the folder must be a
// real folder of ours that nobody else may enter ($XDG_RUNTIME_DIR, or a 0700
// folder of ours under the temporary folder when the session has none), the
// socket found there must be a socket of ours, and the process at the other
// end of every connection must run as us. A start that finds anything else
// runs on its own, without the channel, rather than hand its paths to a
// stranger or quit in its favour.
//
// Requests are handled one at a time from the event loop, never inside the
// socket's own signal: what a request opens may show dialogs and pump events,
// and the connection that brought it may be gone by then.
#pragma once

#include <QByteArray>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

class QzInstanceChannel
{
public:
    // Receives each request's path (empty: only "come to the front").
    using Handler = std::function<void(const QString& path)>;

    enum class Start {
        HandedOver,  // a running instance of ours took the request: this start ends
        Listening,   // this start is the first; later ones reach it
        Alone,       // no channel could be had safely: this start runs on its own
    };

    explicit QzInstanceChannel(Handler handler);
    ~QzInstanceChannel();
    QzInstanceChannel(const QzInstanceChannel&) = delete;
    QzInstanceChannel& operator=(const QzInstanceChannel&) = delete;

    // Hands the path pathToHand gives (asked only then; none: no path) to the
    // instance listening on the socket name in the private folder, or listens
    // there itself. A name that is not a plain file name, or no private
    // folder, gives Alone.
    Start Begin(const QString& name, const std::function<QString()>& pathToHand);
    // Stops listening; requests not yet handled are dropped.
    void Close();
    // The socket's path while listening, else empty.
    QString SocketPath() const;

    // The folder the socket lives in; empty when no private one can be had.
    static QString PrivateFolder();
    // The socket's name for this user's program on the display it shows on.
    static QString DefaultName();
    // The display the program shows itself on, as a file-name part: the
    // platform and the Wayland or X display (without the screen number).
    static QString DisplayKey();
    // The user id of the process at the other end of a connected local
    // socket; -1 when it cannot be told.
    static long PeerUid(long long descriptor);
    // The request a later start sends for path.
    static QByteArray EncodeRequest(const QString& path);

    // A request longer than this is not one of ours: the connection is dropped.
    static constexpr int kMaxRequestBytes = 64 * 1024;

private:
    void Accept();
    // Reads what the connection brought; a whole request is queued and the
    // connection closed.
    void Read(QLocalSocket* socket, QByteArray& received);
    void Deliver();

    Handler handler_;
    QLocalServer* server_ = nullptr;  // owned
    std::deque<QString> pending_;
    bool delivering_ = false;
    // Cleared when the channel goes, so that a handler running a nested event
    // loop does not come back into a deleted channel.
    std::shared_ptr<bool> alive_;
};

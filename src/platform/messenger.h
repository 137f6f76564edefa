#pragma once
// The inter-application messenger: copies of this program on one desktop
// announce themselves on the D-Bus session bus, keep track of each other by
// heartbeats, and exchange short messages and data blocks.
//
// Wire form: interface "org.kernwick.AppMessenger"; each messenger has its
// own object path "/org/kernwick/AppMessenger/<Id>/<n>", and a peer is its
// connection's unique name plus that path.
//   broadcast signals  Message(x), Heartbeat(x Id), Subscribe(x Id),
//                      Resubscribe(x Id), Unsubscribe(x Id)
//   method calls       Message(x) -> i, Terminate(),
//                      Error(s), ErrorA(ay), Record(ay), String(s),
//                      StringA(ay), Update(s), UpdateA(ay) -> i
// Replies are 0 when handled. The "A" forms carry Windows-1252 bytes.
//
// A worker thread only sends heartbeats, so they keep coming while the
// user-interface thread is busy; everything else runs on the thread that
// made the messenger. Without a session bus the messenger does nothing.
#include <QByteArray>
#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class QDBusMessage;
class QTimer;

inline constexpr const char *kMessengerInterface = "org.kernwick.AppMessenger";

// A record larger than this is refused before it is sent: the bus would
// drop the connection over it.
inline constexpr qsizetype kMaxMessengerRecordBytes = 32 * 1024 * 1024;

class TzkAppMessenger : public QObject
{
    Q_OBJECT
public:
    // A peer: the connection's unique bus name and the messenger's path.
    struct Window
    {
        QString service;
        QString path;
        bool operator==(const Window &) const = default;
    };

    // Works on the session bus, or on the connection given (tests).
    explicit TzkAppMessenger(QObject *parent = nullptr);
    TzkAppMessenger(const QDBusConnection &connection, QObject *parent);
    ~TzkAppMessenger() override;

    // ---- Properties (set before zkInitialize) ----------------------------
    qint64 Id = 0;
    bool Listen = false;
    bool Subscribe = true;
    bool Singleton = false;
    bool HeartbeatOn = true;
    int HeartbeatInterval = 1000;        // ms between heartbeats
    int ThreadInterval = 100;            // ms the worker sleeps between checks
    bool HeartbeatMonitorOn = true;      // keep the peer table (with Listen)
    int HeartbeatMonitorInterval = 1000; // ms between checks of the table
    int HeartbeatTimeoutThreshold = 2000; // ms of silence that drop a peer

    // ---- Events ------------------------------------------------------------
    std::function<void(qint64 message, const Window &sender)> OnReceiveMessage;
    std::function<void(qint64 id)> OnHeartbeat;
    std::function<void(qint64 id)> OnHeartbeatTimeout;
    std::function<void(qint64 id, const Window &sender)> OnSubscribe;
    std::function<void(qint64 id, const Window &sender)> OnUnsubscribe;
    // Allow starts true; false keeps the program running.
    std::function<void(bool &allow, TzkAppMessenger &messenger)> OnTerminate;
    std::function<void(const QString &text, const Window &sender)> OnError;
    std::function<void(const QString &text, const Window &sender)> OnErrorA;
    std::function<void(const QByteArray &data, const Window &sender)> OnReceiveRecord;
    std::function<void(const QString &text, const Window &sender)> OnReceiveString;
    std::function<void(const QString &text, const Window &sender)> OnReceiveStringA;
    std::function<void(const QString &text, const Window &sender)> OnUpdate;
    std::function<void(const QString &text, const Window &sender)> OnUpdateA;

    // What an allowed terminate request does: the program's own shutdown,
    // with its save questions (the main block sets it); unset, the
    // application quits.
    std::function<void()> terminateApplication;
    // The Unix user of a connection (tests replace it); nothing when the
    // bus does not say.
    std::function<std::optional<uint>(const QString &service)> connectionUid;

    // Starts: registers the object, listens, subscribes, starts the
    // heartbeats. Once; does nothing without a bus.
    void zkInitialize();
    bool connected() const;
    // This messenger as its peers see it (empty without a bus).
    Window Handle() const;
    // The Ids in the peer table, ascending.
    std::vector<qint64> peers() const;

    // ---- Sending ---------------------------------------------------------------
    bool zkBroadcastMessage(qint64 message);
    bool zkPostMessage(const Window &window, qint64 message);
    bool zkSendMessage(const Window &window, qint64 message);
    bool zkSendError(const Window &window, const QString &text);
    bool zkSendErrorA(const Window &window, const QString &text);
    bool zkSendString(const Window &window, const QString &text);
    bool zkSendStringA(const Window &window, const QString &text);
    bool zkSendUpdate(const Window &window, const QString &text);
    bool zkSendUpdateA(const Window &window, const QString &text);
    bool zkSendRecord(const Window &window, const QByteArray &data);
    bool zkSendSubscriptionRequest();
    // Asks a peer to end (what a Singleton answers a same-Id subscription).
    bool zkSendTerminate(const Window &window);

    // ---- Incoming (the bus calls these; public for the adaptor) ----------------
    int receiveCall(const QString &member, const QVariant &argument, const QDBusMessage &message);
    void receiveTerminate(const QDBusMessage &message);

private slots:
    void onMessage(qint64 value, const QDBusMessage &message);
    void onHeartbeat(qint64 id, const QDBusMessage &message);
    void onSubscribe(qint64 id, const QDBusMessage &message);
    void onResubscribe(qint64 id, const QDBusMessage &message);
    void onUnsubscribe(qint64 id, const QDBusMessage &message);
    void checkPeers();

private:
    bool isOwn(const QDBusMessage &message) const;
    bool broadcast(const char *signal, qint64 value);
    bool call(const Window &window, const char *member, const QVariant &argument);
    void stopWorker();
    void runTerminate();

    QDBusConnection m_connection;
    QString m_path;
    bool m_initialized = false;
    bool m_registered = false;
    bool m_terminating = false;
    QObject *m_adaptor = nullptr;
    QTimer *m_monitor = nullptr;

    mutable std::mutex m_lock; // the peer table
    std::map<qint64, std::chrono::steady_clock::time_point> m_peers;

    std::thread m_worker;
    std::atomic<bool> m_stop{false};
};

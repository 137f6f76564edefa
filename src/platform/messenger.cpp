/*
 * Lets copies of the program find each other on the D-Bus session bus and swap small messages.
 * Until zkInitialize has run with a live bus, the senders return false and the destructor has
 * nothing to announce. Outgoing traffic takes two routes: signals to everyone through broadcast,
 * and method calls to one peer, either awaited through call or just queued. Incoming signals reach
 * the on... slots, which drop this messenger's own, while calls come through the adaptor into
 * receiveCall and receiveTerminate. Heartbeats received fill m_peers and checkPeers empties it
 * again; m_lock guards that table, and the worker thread does not touch it.
 */
#include "platform/messenger.h"

#include "platform/codepage.h"
#include "platform/messenger_adaptor.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QTimer>

#include <unistd.h>

namespace {

// Converts by way of UTF-8, the form codepage::encode is given here; only the bytes of its result
// are kept.
QByteArray ansiBytes(const QString &text)
{
    return QByteArray::fromStdString(codepage::encode(text.toStdString()).bytes);
}

// The view is built with an explicit size, so a zero byte inside the data does not cut the text
// short.
QString fromAnsi(const QByteArray &bytes)
{
    return QString::fromStdString(codepage::decode(std::string_view(bytes.constData(), std::size_t(bytes.size()))));
}

// Counts through the whole process, so two messengers with the same Id still get different object
// paths. isOwn relies on that to tell them apart on a shared connection.
std::atomic<int> instanceCount{0};

} // namespace

TzkAppMessenger::TzkAppMessenger(QObject *parent) : TzkAppMessenger(QDBusConnection::sessionBus(), parent) {}

TzkAppMessenger::TzkAppMessenger(const QDBusConnection &connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
}

// Takes things down in the reverse sense of zkInitialize: the worker, the peer timer, the bus
// object, and last the farewell. The Unsubscribe must go out while m_initialized still holds, as
// broadcast checks it.
TzkAppMessenger::~TzkAppMessenger()
{
    // Comes before the early return because the worker reads m_stop through this, and because
    // destroying a std::thread that is still joinable ends the process.
    stopWorker();
    if (!m_initialized || !connected())
        return;
    if (m_monitor)
        m_monitor->stop();
    if (m_registered)
        m_connection.unregisterObject(m_path);
    broadcast("Unsubscribe", Id);
    // The connection has no flush: a blocking call behind the signal
    // returns only once the signal has left, so that it reaches the peers
    // even when the process ends right away.
    const QDBusMessage getId = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
    // The answer is not looked at; the two seconds only bound how long a bus that does not respond
    // can hold up the exit.
    m_connection.call(getId, QDBus::Block, 2000);
}

bool TzkAppMessenger::connected() const
{
    return m_connection.isConnected();
}

// The order matters: m_initialized and m_path are set before the first broadcast, which needs
// both, and the object and signal handlers are in place before Subscribe goes out, so that a
// Terminate sent in answer finds something to call.
void TzkAppMessenger::zkInitialize()
{
    if (m_initialized || !connected())
        return;
    m_initialized = true;
    // With Id 7, the second messenger initialized in this process gets
    // "/org/kernwick/AppMessenger/7/2".
    m_path = QStringLiteral("/org/kernwick/AppMessenger/%1/%2").arg(Id).arg(++instanceCount);
    const QString iface = QLatin1String(kMessengerInterface);
    if (Listen) {
        if (HeartbeatMonitorOn) {
            m_monitor = new QTimer(this);
            connect(m_monitor, &QTimer::timeout, this, &TzkAppMessenger::checkPeers);
            m_monitor->start(HeartbeatMonitorInterval);
        }
        m_adaptor = new MessengerAdaptor(this);
        // Only slots marked scriptable are exported. The result is kept so that the destructor
        // unregisters the path only if it was really taken.
        m_registered = m_connection.registerObject(m_path, m_adaptor, QDBusConnection::ExportScriptableSlots);
        const struct
        {
            const char *signal;
            const char *slot;
        } signals_[] = {
            {"Message", SLOT(onMessage(qlonglong, QDBusMessage))},
            {"Heartbeat", SLOT(onHeartbeat(qlonglong, QDBusMessage))},
            {"Subscribe", SLOT(onSubscribe(qlonglong, QDBusMessage))},
            {"Resubscribe", SLOT(onResubscribe(qlonglong, QDBusMessage))},
            {"Unsubscribe", SLOT(onUnsubscribe(qlonglong, QDBusMessage))},
        };
        // Empty service and path match this interface's signals from any sender. That includes the
        // signals sent from here, which is why the handlers begin with isOwn.
        for (const auto &s : signals_)
            m_connection.connect(QString(), QString(), iface, QLatin1String(s.signal), this, s.slot);
    } else {
        // Without listening no heartbeat arrives, so there is no table to keep.
        HeartbeatMonitorOn = false;
    }
    if (Subscribe)
        broadcast("Subscribe", Id);
    if (HeartbeatOn) {
        m_stop = false;
        // The thread works on copies of the connection, path, Id and intervals, so changing those
        // properties later does not affect a running worker. Only m_stop is read through this, and
        // it is atomic.
        m_worker = std::thread([connection = m_connection, path = m_path, id = Id, interval = HeartbeatInterval,
                                sleep = ThreadInterval, this] {
            using Clock = std::chrono::steady_clock;
            // Counting from now puts the first heartbeat one full interval after the start, so a
            // new messenger enters its peers' tables only then.
            Clock::time_point last = Clock::now();
            while (!m_stop) {
                // With the defaults, checks come about every 100 ms, so beats leave roughly 1000
                // to 1100 ms apart. An interval close to the peers' timeout threshold would make
                // them drop this messenger between beats.
                if (Clock::now() - last > std::chrono::milliseconds(interval)) {
                    QDBusMessage signal =
                        QDBusMessage::createSignal(path, QLatin1String(kMessengerInterface), QStringLiteral("Heartbeat"));
                    signal << qlonglong(id);
                    QDBusConnection(connection).send(signal);
                    last = Clock::now();
                }
                // At least 1 ms, so that a zero or negative ThreadInterval does not turn the loop
                // into a busy one. This sleep is also roughly how long stopWorker has to wait.
                std::this_thread::sleep_for(std::chrono::milliseconds(std::max(1, sleep)));
            }
        });
    }
}

// May be called when no worker was ever started: an empty thread is not joinable.
void TzkAppMessenger::stopWorker()
{
    m_stop = true;
    if (m_worker.joinable())
        m_worker.join();
}

// Empty without Listen as well, since no object is then registered that a peer could call.
TzkAppMessenger::Window TzkAppMessenger::Handle() const
{
    if (!m_initialized || !Listen)
        return {};
    return {m_connection.baseService(), m_path};
}

// Hands out a copy made under the lock, so the caller can walk the Ids while the table changes.
std::vector<qint64> TzkAppMessenger::peers() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<qint64> ids;
    for (const auto &entry : m_peers)
        ids.push_back(entry.first);
    return ids;
}

// ---- Sending -------------------------------------------------------------------------

bool TzkAppMessenger::broadcast(const char *signal, qint64 value)
{
    // Before zkInitialize m_path is empty, and a signal cannot be sent without an object path.
    if (!m_initialized || !connected())
        return false;
    QDBusMessage message =
        QDBusMessage::createSignal(m_path, QLatin1String(kMessengerInterface), QLatin1String(signal));
    message << qlonglong(value);
    // True means the signal was queued on the connection, not that anyone received it.
    return m_connection.send(message);
}

// The awaited route behind the zkSend... methods that carry data. An error reply, a timeout and a
// reply without arguments all give false, as does a first argument that converts to something
// other than 0.
bool TzkAppMessenger::call(const Window &window, const char *member, const QVariant &argument)
{
    if (!m_initialized || !connected() || window.service.isEmpty() || window.path.isEmpty())
        return false;
    QDBusMessage message = QDBusMessage::createMethodCall(window.service, window.path,
                                                          QLatin1String(kMessengerInterface), QLatin1String(member));
    message << argument;
    // Blocks without running the event loop, so the calling thread handles no other events until
    // the peer answers or the call times out.
    const QDBusMessage reply = m_connection.call(message, QDBus::Block);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
           && reply.arguments().first().toInt() == 0;
}

bool TzkAppMessenger::zkBroadcastMessage(qint64 message)
{
    return broadcast("Message", message);
}

// Reaches the same member as zkSendMessage but returns at once; true says only that the call was
// queued.
bool TzkAppMessenger::zkPostMessage(const Window &window, qint64 message)
{
    if (!m_initialized || !connected() || window.service.isEmpty())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(window.service, window.path,
                                                       QLatin1String(kMessengerInterface), QStringLiteral("Message"));
    call << qlonglong(message);
    // Posted: the reply is not awaited.
    return m_connection.send(call);
}

bool TzkAppMessenger::zkSendMessage(const Window &window, qint64 message)
{
    // Wrapped as qlonglong so that it travels as a 64-bit integer, the type the adaptor's Message
    // slot takes.
    return call(window, "Message", QVariant::fromValue(qlonglong(message)));
}

bool TzkAppMessenger::zkSendError(const Window &window, const QString &text)
{
    return call(window, "Error", text);
}

bool TzkAppMessenger::zkSendErrorA(const Window &window, const QString &text)
{
    // A QByteArray goes out as a byte array rather than a D-Bus string, so the encoded bytes need
    // not be valid UTF-8.
    return call(window, "ErrorA", ansiBytes(text));
}

bool TzkAppMessenger::zkSendString(const Window &window, const QString &text)
{
    return call(window, "String", text);
}

bool TzkAppMessenger::zkSendStringA(const Window &window, const QString &text)
{
    return call(window, "StringA", ansiBytes(text));
}

bool TzkAppMessenger::zkSendUpdate(const Window &window, const QString &text)
{
    return call(window, "Update", text);
}

bool TzkAppMessenger::zkSendUpdateA(const Window &window, const QString &text)
{
    return call(window, "UpdateA", ansiBytes(text));
}

bool TzkAppMessenger::zkSendRecord(const Window &window, const QByteArray &data)
{
    // The limit itself still passes: 33,554,432 bytes are sent, one more returns false without
    // contacting the peer.
    if (data.size() > kMaxMessengerRecordBytes)
        return false;
    return call(window, "Record", data);
}

// Peers with Subscribe set answer from onResubscribe with a Subscribe of their own, which arrives
// here in onSubscribe if this messenger listens.
bool TzkAppMessenger::zkSendSubscriptionRequest()
{
    return broadcast("Resubscribe", Id);
}

// Does not wait for an answer, and cannot tell whether the peer agreed to end.
bool TzkAppMessenger::zkSendTerminate(const Window &window)
{
    if (!m_initialized || !connected() || window.service.isEmpty())
        return false;
    const QDBusMessage call = QDBusMessage::createMethodCall(
        window.service, window.path, QLatin1String(kMessengerInterface), QStringLiteral("Terminate"));
    return m_connection.send(call);
}

// ---- Receiving ------------------------------------------------------------------------

bool TzkAppMessenger::isOwn(const QDBusMessage &message) const
{
    // Both parts are needed: messengers on one connection share the bus name, and the path alone
    // could recur in another process that uses the same Id and count.
    return message.service() == m_connection.baseService() && message.path() == m_path;
}

// Shared end of the adaptor's data slots, choosing the handler by member name. It returns 0
// whether or not a handler is set, so the sender's true means that the call was delivered.
int TzkAppMessenger::receiveCall(const QString &member, const QVariant &argument, const QDBusMessage &message)
{
    // The path in a method call is that of the object called, not of the caller, so it is left
    // empty. The sending method call() refuses such a Window, so it identifies the sender but
    // cannot be used for an awaited reply.
    const Window sender{message.service(), QString()};
    // Both conversions are lambdas so that only the chosen branch pays for one, and only when its
    // handler is set.
    const auto text = [&] { return argument.toString(); };
    const auto ansi = [&] { return fromAnsi(argument.toByteArray()); };
    if (member == QLatin1String("Message")) {
        if (OnReceiveMessage)
            OnReceiveMessage(argument.toLongLong(), sender);
    } else if (member == QLatin1String("Error")) {
        if (OnError)
            OnError(text(), sender);
    } else if (member == QLatin1String("ErrorA")) {
        if (OnErrorA)
            OnErrorA(ansi(), sender);
    } else if (member == QLatin1String("Record")) {
        if (OnReceiveRecord)
            OnReceiveRecord(argument.toByteArray(), sender);
    } else if (member == QLatin1String("String")) {
        if (OnReceiveString)
            OnReceiveString(text(), sender);
    } else if (member == QLatin1String("StringA")) {
        if (OnReceiveStringA)
            OnReceiveStringA(ansi(), sender);
    } else if (member == QLatin1String("Update")) {
        if (OnUpdate)
            OnUpdate(text(), sender);
    } else if (member == QLatin1String("UpdateA")) {
        if (OnUpdateA)
            OnUpdateA(ansi(), sender);
    }
    return 0;
}

void TzkAppMessenger::receiveTerminate(const QDBusMessage &message)
{
    // Only a program of the same user may end this one, and only once at a
    // time: the shutdown's own questions may still be open.
    if (m_terminating)
        return;
    // Stays empty when neither the hook nor the bus names a user, and an empty value is refused
    // below.
    std::optional<uint> uid;
    if (connectionUid) {
        uid = connectionUid(message.service());
    } else if (QDBusConnectionInterface *bus = m_connection.interface()) {
        const QDBusReply<uint> reply = bus->serviceUid(message.service());
        if (reply.isValid())
            uid = reply.value();
    }
    if (!uid || *uid != ::getuid())
        return;
    // Set before the call is queued, so a second request arriving before runTerminate runs is
    // already ignored.
    m_terminating = true;
    // After the reply has gone: the shutdown may ask questions.
    QTimer::singleShot(0, this, &TzkAppMessenger::runTerminate);
}

// m_terminating stays set while the handlers run, even if they open dialogs that process events.
// Clearing it at the end lets a refused request be made again later.
void TzkAppMessenger::runTerminate()
{
    bool allow = true;
    if (OnTerminate)
        OnTerminate(allow, *this);
    if (allow) {
        if (terminateApplication)
            terminateApplication();
        else
            QCoreApplication::quit();
    }
    m_terminating = false;
}

// Unlike in receiveCall, the path of a signal is the sender's own object, so the Window passed on
// is complete and can be answered.
void TzkAppMessenger::onMessage(qlonglong value, const QDBusMessage &message)
{
    if (isOwn(message))
        return;
    if (OnReceiveMessage)
        OnReceiveMessage(value, {message.service(), message.path()});
}

// This is the only place that adds peers; a Subscribe alone does not put one into the table.
void TzkAppMessenger::onHeartbeat(qlonglong id, const QDBusMessage &message)
{
    if (isOwn(message))
        return;
    if (HeartbeatMonitorOn) {
        // The lock ends with this block, before OnHeartbeat runs: m_lock is not recursive, and a
        // handler calling peers() would otherwise deadlock.
        std::lock_guard<std::mutex> guard(m_lock);
        // Keyed by Id alone, so two peers with the same Id share one entry, which lasts as long as
        // either keeps beating. The steady clock keeps changes of the system time from dropping
        // peers.
        m_peers[id] = std::chrono::steady_clock::now();
    }
    if (OnHeartbeat)
        OnHeartbeat(id);
}

void TzkAppMessenger::onResubscribe(qlonglong, const QDBusMessage &message)
{
    if (isOwn(message))
        return;
    // The answer is a broadcast, so the other listening peers see this subscription again too, not
    // just the one that asked.
    if (Subscribe)
        broadcast("Subscribe", Id);
}

void TzkAppMessenger::onSubscribe(qlonglong id, const QDBusMessage &message)
{
    if (isOwn(message))
        return;
    const Window sender{message.service(), message.path()};
    // The messenger already running tells the newcomer to end and does not report it to
    // OnSubscribe. The newcomer can receive that call only if it listens, since otherwise it has
    // registered no object.
    if (Singleton && id == Id) {
        zkSendTerminate(sender);
        return;
    }
    if (OnSubscribe)
        OnSubscribe(id, sender);
}

void TzkAppMessenger::onUnsubscribe(qlonglong id, const QDBusMessage &message)
{
    if (isOwn(message))
        return;
    if (HeartbeatMonitorOn) {
        std::lock_guard<std::mutex> guard(m_lock);
        // Removing the entry now keeps checkPeers from reporting a timeout for a peer that said
        // goodbye. An Id that is not in the table is no error.
        m_peers.erase(id);
    }
    if (OnUnsubscribe)
        OnUnsubscribe(id, {message.service(), message.path()});
}

// Runs from the timer on the messenger's thread. Expired Ids are collected under the lock and
// reported after it; one that beats again later is simply entered anew by onHeartbeat.
void TzkAppMessenger::checkPeers()
{
    std::vector<qint64> dropped;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto now = std::chrono::steady_clock::now();
        const auto threshold = std::chrono::milliseconds(HeartbeatTimeoutThreshold);
        for (auto it = m_peers.begin(); it != m_peers.end();) {
            // With the default threshold a peer silent for exactly 2000 ms stays. As checks come
            // every 1000 ms, a lost peer is normally reported two to three seconds after its last
            // beat.
            if (now - it->second > threshold) {
                dropped.push_back(it->first);
                it = m_peers.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Outside the lock: a handler may look at the table.
    if (OnHeartbeatTimeout)
        for (qint64 id : dropped)
            OnHeartbeatTimeout(id);
}


// The messenger on a private session bus started for each test, with
// stand-in peers in their own processes (messenger_peer.cpp). Events are
// awaited with generous limits; nothing is asserted on time.
#include "platform/messenger.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace {

// Runs this thread's event loop until the condition holds, so D-Bus signals and process output are
// handled during the wait. The condition is tested before the time, so one that already holds
// succeeds whatever the limit. Handlers run inside this call and may themselves wait, which can
// stretch it beyond ms.
bool waitFor(const std::function<bool()> &condition, int ms = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// The condition never holds, so this handles events for the whole time; a plain sleep would leave
// them queued.
void idle(int ms)
{
    waitFor([] { return false; }, ms);
}

// Gives each test a bus daemon of its own, one connection to it and a list of the peer processes
// started. Programs on the desktop's real session bus can therefore neither disturb a test nor be
// reached by one.
class MessengerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed: no session bus for the messenger tests";
        // With --nofork the daemon stays our direct child, so killing m_daemon really ends it. The
        // address it chose comes as a line on standard output, and that is also the sign that it
        // is ready.
        m_daemon.start(daemon, {"--session", "--nofork", "--print-address=1"});
        if (!m_daemon.waitForStarted(10000) || !waitFor([this] { return m_daemon.canReadLine(); }, 10000))
            GTEST_SKIP() << "dbus-daemon could not be started: " << m_daemon.errorString().toStdString();
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        // Qt keeps connections in a table for the whole process, under their names. A counter
        // gives each test a new name, so none gets back a connection to an earlier test's daemon.
        static int n = 0;
        m_name = QStringLiteral("messenger-test-%1").arg(++n);
        m_connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, m_name));
        ASSERT_TRUE(m_connection->isConnected()) << m_address.toStdString();
    }

    // Runs even when SetUp skipped or failed half way, hence the checks on the name and the daemon
    // state. Peers go first, then our connection, and the daemon last, as the others depend on it.
    void TearDown() override
    {
        for (auto &p : m_peers) {
            p->kill();
            p->waitForFinished(5000);
        }
        m_peers.clear();
        m_connection.reset();
        if (!m_name.isEmpty())
            QDBusConnection::disconnectFromBus(m_name);
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }

    // A messenger on the private bus with short intervals.
    std::unique_ptr<TzkAppMessenger> messenger(qint64 id)
    {
        auto m = std::make_unique<TzkAppMessenger>(*m_connection, nullptr);
        m->Id = id;
        m->Listen = true;
        m->HeartbeatInterval = 100;
        m->ThreadInterval = 20;
        m->HeartbeatMonitorInterval = 100;
        // Ten times the heartbeat interval of 100 ms, so a few late heartbeats on a loaded machine
        // do not make a live peer look silent.
        m->HeartbeatTimeoutThreshold = 1000;
        return m;
    }

    // Starts a stand-in peer and waits until it listens; its window.
    TzkAppMessenger::Window peer(const QStringList &args, QProcess **process = nullptr)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", m_address);
        p->setProcessEnvironment(env);
        p->start(TOLVARA_MESSENGER_PEER, args);
        EXPECT_TRUE(p->waitForStarted(10000));
        const bool ready = waitFor([&p] { return p->canReadLine(); });
        EXPECT_TRUE(ready) << p->readAllStandardError().toStdString();
        // The line is "ready SERVICE PATH", so words 1 and 2 make up the window. For a missing
        // word value() gives an empty string rather than reading past the end of the list.
        const QStringList words = QString::fromUtf8(p->readLine()).trimmed().split(' ');
        // The process object stays where it is when its unique_ptr moves into m_peers, so the
        // pointer handed out is good until TearDown clears the list.
        if (process)
            *process = p.get();
        m_peers.push_back(std::move(p));
        return {words.value(1), words.value(2)};
    }

    QProcess m_daemon;
    QString m_address;
    QString m_name;
    std::unique_ptr<QDBusConnection> m_connection;
    std::vector<std::unique_ptr<QProcess>> m_peers;
};

TEST_F(MessengerTest, OwnBroadcastsAreIgnored)
{
    auto m = messenger(6677);
    // One counter serves all three events: the messenger must recognise its own heartbeats,
    // message and subscription request when the bus delivers them back.
    int heard = 0;
    m->OnHeartbeat = [&heard](qint64) { ++heard; };
    m->OnSubscribe = [&heard](qint64, const TzkAppMessenger::Window &) { ++heard; };
    m->OnReceiveMessage = [&heard](qint64, const TzkAppMessenger::Window &) { ++heard; };
    m->zkInitialize();
    EXPECT_TRUE(m->zkBroadcastMessage(7));
    EXPECT_TRUE(m->zkSendSubscriptionRequest());
    idle(800);  // some heartbeats went out meanwhile
    EXPECT_EQ(heard, 0);
    EXPECT_TRUE(m->peers().empty());
}

TEST_F(MessengerTest, HeartbeatsGoOnWhileTheProgramIsBusy)
{
    QProcess *listener = nullptr;
    peer({"11", "beat"}, &listener);
    auto m = messenger(77);
    m->zkInitialize();
    // The user-interface thread does not come back for 1.5 s; heartbeats
    // every 0.1 s come from the worker all the same.
    QThread::msleep(1500);
    // What the listener heard meanwhile waits in its output; a few more
    // may come while it is read.
    int heard = 0;
    // The condition returns false on purpose: this drains the listener's output for a fixed 200
    // ms. Each line that matches adds 1 to the count.
    waitFor([&] {
        while (listener->canReadLine())
            heard += listener->readLine().trimmed() == "heartbeat 77";
        return false;
    }, 200);
    // About 15 heartbeats fit into 1.5 s; asking for 5 leaves room for a slow machine. Without the
    // worker there would be next to none, as the event loop stood still.
    EXPECT_GE(heard, 5);
}

TEST_F(MessengerTest, SilentPeerIsDroppedAndUnsubscribeRemovesAtOnce)
{
    auto m = messenger(6677);
    std::vector<qint64> timedOut, unsubscribed;
    m->OnHeartbeatTimeout = [&timedOut](qint64 id) { timedOut.push_back(id); };
    m->OnUnsubscribe = [&unsubscribed](qint64 id, const TzkAppMessenger::Window &) { unsubscribed.push_back(id); };
    m->zkInitialize();
    QProcess *silent = nullptr;
    peer({"11", "beat"});
    peer({"12", "beat"}, &silent);
    // Both peers must be known before one is killed, since a peer that was never heard cannot time
    // out.
    ASSERT_TRUE(waitFor([&m] { return m->peers() == std::vector<qint64>{11, 12}; }));
    // Killed, the peer sends nothing more, not even its goodbye.
    silent->kill();
    ASSERT_TRUE(waitFor([&m] { return m->peers() == std::vector<qint64>{11}; }));
    EXPECT_EQ(timedOut, std::vector<qint64>{12});

    // A peer that ends normally says so on its way out, although its
    // process ends right after.
    m->HeartbeatTimeoutThreshold = 600000;
    peer({"13", "quit-after", "300"});
    ASSERT_TRUE(waitFor([&unsubscribed] { return unsubscribed == std::vector<qint64>{13}; }));
    EXPECT_EQ(m->peers(), std::vector<qint64>{11});
}

TEST_F(MessengerTest, ResubscribeIsAnsweredAndSingletonEndsASameIdPeer)
{
    auto m = messenger(6677);
    std::vector<qint64> subscribed;
    m->OnSubscribe = [&subscribed](qint64 id, const TzkAppMessenger::Window &) { subscribed.push_back(id); };
    m->zkInitialize();
    peer({"42", "beat"});
    ASSERT_TRUE(waitFor([&subscribed] { return subscribed == std::vector<qint64>{42}; }));
    // Empties the list so that the next wait can be met only by the answer to the new request, not
    // by the subscription from the start.
    subscribed.clear();
    m->zkSendSubscriptionRequest();
    ASSERT_TRUE(waitFor([&subscribed] { return subscribed == std::vector<qint64>{42}; }));

    auto single = messenger(5);
    single->Singleton = true;
    single->zkInitialize();
    QProcess *same = nullptr;
    peer({"5", "beat"}, &same);
    ASSERT_TRUE(waitFor([same] { return same->state() == QProcess::NotRunning; }));
    // A normal exit with code 0 shows that the peer was asked to end and left its event loop,
    // rather than being killed.
    EXPECT_EQ(same->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(same->exitCode(), 0);
}

TEST_F(MessengerTest, TerminateRunsTheShutdownOnceAndOnlyForTheSameUser)
{
    auto m = messenger(3333);
    int shutdowns = 0;
    m->terminateApplication = [&shutdowns] {
        ++shutdowns;
        // The save questions stay open a while; the user then cancels.
        idle(1500);
    };
    m->zkInitialize();
    const TzkAppMessenger::Window self = m->Handle();
    // The peer sends its three requests at 0, 50 and 100 ms and quits at 250 ms. The first starts
    // a shutdown that handles events for 1500 ms, so the other two arrive while it is still
    // running and must not start another.
    QProcess *asker = nullptr;
    peer({"1", "terminate", self.service, self.path, "3"}, &asker);
    ASSERT_TRUE(waitFor([asker] { return asker->state() == QProcess::NotRunning; }));
    // Longer than one shutdown, so a request that had wrongly been queued would have time to run
    // and raise the count.
    idle(1600);
    EXPECT_EQ(shutdowns, 1);

    // Cancelled, the program goes on and honours the next request.
    peer({"1", "terminate", self.service, self.path, "1"});
    ASSERT_TRUE(waitFor([&shutdowns] { return shutdowns == 2; }));

    // OnTerminate may refuse; another user's request is never honoured.
    m->OnTerminate = [](bool &allow, TzkAppMessenger &) { allow = false; };
    peer({"1", "terminate", self.service, self.path, "1"}, &asker);
    ASSERT_TRUE(waitFor([asker] { return asker->state() == QProcess::NotRunning; }));
    // Lifts the refusal again, so that the next request can be stopped only by the user check.
    m->OnTerminate = nullptr;
    // Reports a user number one above our own, which makes the request look foreign without a
    // second account.
    m->connectionUid = [](const QString &) { return std::optional<uint>(::getuid() + 1); };
    peer({"1", "terminate", self.service, self.path, "1"}, &asker);
    ASSERT_TRUE(waitFor([asker] { return asker->state() == QProcess::NotRunning; }));
    // Leaves time for a request still on its way; the count is meaningful only once it has been
    // dealt with.
    idle(300);
    EXPECT_EQ(shutdowns, 2);
}

TEST_F(MessengerTest, CallsCarryTextsAndRecords)
{
    auto receiver = messenger(1);
    // These are filled on the receiver's thread and read here only after that thread has ended, so
    // they need no lock.
    QStringList got;
    QByteArray record;
    receiver->OnReceiveString = [&got](const QString &t, const TzkAppMessenger::Window &) { got << "S:" + t; };
    receiver->OnReceiveStringA = [&got](const QString &t, const TzkAppMessenger::Window &) { got << "A:" + t; };
    receiver->OnUpdateA = [&got](const QString &t, const TzkAppMessenger::Window &) { got << "U:" + t; };
    receiver->OnReceiveMessage = [&got](qint64 v, const TzkAppMessenger::Window &) { got << "M:" + QString::number(v); };
    receiver->OnReceiveRecord = [&record](const QByteArray &d, const TzkAppMessenger::Window &) { record = d; };
    receiver->zkInitialize();
    // The sender on a connection of its own, as another program would be.
    const QString other = m_name + "-sender";
    {
        TzkAppMessenger sender(QDBusConnection::connectToBus(m_address, other), nullptr);
        sender.Id = 2;
        sender.HeartbeatOn = false;
        sender.zkInitialize();
        const TzkAppMessenger::Window to = receiver->Handle();
        // The calls block until the receiver answers, so it answers on a
        // thread of its own here.
        QThread thread;
        // An object handles its events on the thread it belongs to. Left on this thread, the
        // receiver could not answer while the sender blocks it, and the calls would wait for each
        // other.
        receiver->moveToThread(&thread);
        thread.start();
        EXPECT_TRUE(sender.zkSendString(to, QString::fromUtf8("Zoë")));
        EXPECT_TRUE(sender.zkSendStringA(to, QString::fromUtf8("€uro")));
        EXPECT_TRUE(sender.zkSendUpdateA(to, "u"));
        EXPECT_TRUE(sender.zkSendMessage(to, 77));
        EXPECT_TRUE(sender.zkSendRecord(to, QByteArray("\x00\x01\x02", 3)));
        // One byte above the limit, so the sender must refuse it; the record compared at the end
        // is still the three-byte one.
        EXPECT_FALSE(sender.zkSendRecord(to, QByteArray(kMaxMessengerRecordBytes + 1, 'x')));
        EXPECT_FALSE(sender.zkSendString({to.service, "/no/such/path"}, "x"));
        // Qt lets an object be moved only from the thread it currently belongs to, so the move is
        // run there. The blocking call makes sure it is done before the thread is told to quit,
        // and the receiver can then be destroyed here.
        QMetaObject::invokeMethod(receiver.get(), [&] { receiver->moveToThread(qApp->thread()); },
                                  Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    // Comes after the inner block, so the sender is already destroyed when its connection is
    // closed.
    QDBusConnection::disconnectFromBus(other);
    EXPECT_EQ(got, QStringList({QString::fromUtf8("S:Zoë"), QString::fromUtf8("A:€uro"), "U:u", "M:77"}));
    // The record begins with a zero byte, so its length is given explicitly; this shows that
    // binary data arrives whole.
    EXPECT_EQ(record, QByteArray("\x00\x01\x02", 3));
}

TEST(MessengerWithoutBus, DoesNothingAndSaysNothing)
{
    const QString name = "messenger-no-bus";
    {
        TzkAppMessenger m(QDBusConnection::connectToBus(QString("unix:path=/nonexistent/bus"), name), nullptr);
        m.Listen = true;
        m.zkInitialize();
        EXPECT_FALSE(m.connected());
        EXPECT_FALSE(m.zkBroadcastMessage(1));
        // The peer program prints its ready line only when the service name is not empty, which is
        // why its output below must be empty too.
        EXPECT_TRUE(m.Handle().service.isEmpty());
    }
    QDBusConnection::disconnectFromBus(name);

    // A whole program without a bus runs and prints nothing.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    env.remove("DISPLAY");
    p.setProcessEnvironment(env);
    p.start(TOLVARA_MESSENGER_PEER, {"1", "quit-after", "200"});
    ASSERT_TRUE(p.waitForFinished(15000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardOutput(), QByteArray());
    EXPECT_EQ(p.readAllStandardError(), QByteArray());
}

} // namespace

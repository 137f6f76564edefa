// A stand-in peer for the messenger tests, run in its own process on the
// test's private bus:
//   tolvara_messenger_peer ID beat                 heartbeats until ended
//   tolvara_messenger_peer ID quit-after MS        ends itself after MS
//   tolvara_messenger_peer ID terminate SERVICE PATH N
//                                                  asks a peer N times to end
// It prints "ready SERVICE PATH" once it listens, then "heartbeat ID" for
// each heartbeat it hears.
#include "platform/messenger.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    TzkAppMessenger messenger;
    messenger.Id = args[1].toLongLong();
    messenger.Listen = true;
    messenger.HeartbeatInterval = 100;
    messenger.ThreadInterval = 20;
    messenger.HeartbeatMonitorInterval = 100;
    messenger.OnHeartbeat = [](qint64 id) {
        std::printf("heartbeat %lld\n", static_cast<long long>(id));
        std::fflush(stdout);
    };
    messenger.zkInitialize();
    const TzkAppMessenger::Window self = messenger.Handle();
    if (!self.service.isEmpty()) {
        std::printf("ready %s %s\n", qPrintable(self.service), qPrintable(self.path));
        std::fflush(stdout);
    }
    const QString mode = args[2];
    if (mode == QLatin1String("quit-after")) {
        QTimer::singleShot(args.value(3).toInt(), &app, &QCoreApplication::quit);
    } else if (mode == QLatin1String("terminate")) {
        const TzkAppMessenger::Window target{args.value(3), args.value(4)};
        const int times = args.value(5).toInt();
        for (int i = 0; i < times; ++i)
            QTimer::singleShot(50 * i, &app, [&messenger, target] { messenger.zkSendTerminate(target); });
        QTimer::singleShot(50 * times + 100, &app, &QCoreApplication::quit);
    }
    return app.exec();
}

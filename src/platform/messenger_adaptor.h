#pragma once
// The object the messenger registers on the bus (internal to the
// messenger): one method per kind of request, each handed to the messenger
// with the message that carried it.
#include "platform/messenger.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QVariant>

class MessengerAdaptor : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kernwick.AppMessenger")
public:
    explicit MessengerAdaptor(TzkAppMessenger *messenger) : QObject(messenger), m_messenger(messenger) {}

public slots:
    Q_SCRIPTABLE int Message(qlonglong value) { return forward("Message", value); }
    Q_SCRIPTABLE void Terminate() { m_messenger->receiveTerminate(message()); }
    Q_SCRIPTABLE int Error(const QString &text) { return forward("Error", text); }
    Q_SCRIPTABLE int ErrorA(const QByteArray &bytes) { return forward("ErrorA", bytes); }
    Q_SCRIPTABLE int Record(const QByteArray &data) { return forward("Record", data); }
    Q_SCRIPTABLE int String(const QString &text) { return forward("String", text); }
    Q_SCRIPTABLE int StringA(const QByteArray &bytes) { return forward("StringA", bytes); }
    Q_SCRIPTABLE int Update(const QString &text) { return forward("Update", text); }
    Q_SCRIPTABLE int UpdateA(const QByteArray &bytes) { return forward("UpdateA", bytes); }

private:
    int forward(const char *member, const QVariant &argument)
    {
        return m_messenger->receiveCall(QLatin1String(member), argument, message());
    }
    TzkAppMessenger *m_messenger;
};


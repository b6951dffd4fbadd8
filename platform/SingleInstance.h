#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// Keeps one console per user. The first start owns a local socket; a later
// start finds it, asks the running console to bring its window back and ends.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // The per-user name: "TarvethVantrel" and the user id.
    static QString defaultName();

    explicit SingleInstance(const QString &name = defaultName(), QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class Result {
        First, // this process now guards the name
        HandedOver, // another instance runs and was asked to raise its window
        Failed // the guard could neither be reached nor created
    };

    // Decides which of the two this process is. Safe against two starts racing.
    Result claim();
    QString errorString() const { return m_errorString; }
    // The socket path in use (in the user's private runtime folder).
    QString serverPath() const;

signals:
    // A later start asked this instance to restore and raise its window.
    void raiseRequested();

private:
    bool askRunningInstance();
    void acceptConnections();

    QString m_name;
    QLocalServer *m_server = nullptr;
    QString m_errorString;
};

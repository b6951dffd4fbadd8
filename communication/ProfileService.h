#pragma once

#include "BackgroundErrors.h"
#include "SnmpTextObject.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

class MainWindowContext;
class QTimer;
class RepeatTimerEvent;
class RepeatTimerList;
class SnmpConversation;
struct SnmpAnswer;
class TDMod;

// The printer side of profiles, over the main manager: reading one printer's
// profile-settable values into a newly stored profile, and writing a profile
// to a list of printers, one set request per beat of the apply timer.
//
// The timers belong to the main window; this class drives them and handles
// their events. The answers arrive through the conversation's dispatcher.
class ProfileService : public QObject
{
    Q_OBJECT

public:
    static constexpr int ReadTimeOutMs = 4000;
    static constexpr int ApplyIntervalMs = 250;

    // Sends and takes its answers through the conversation, keeps profiles
    // in the data module and reports to the window; a read without answer
    // and refused set requests go the background work's way.
    ProfileService(SnmpConversation &conversation, TDMod &dataModule, MainWindowContext &window,
                   BackgroundErrors &errors, RepeatTimerList &profileTimerList, RepeatTimerEvent &profileTimerEvent,
                   QTimer &profileTimeOutTimer, QObject *parent = nullptr);
    ~ProfileService() override;

    // Asks the current printer of the grid for every profile-settable object.
    // The newest profile (the last row of Profiles, just stored by the caller)
    // receives the answer, all its values and the printer's link in one
    // transaction; without an answer within 4 s, or when the answer cannot
    // be stored whole, it is deleted again.
    void SendProfileReadRequest();

    // Writes profile profileId to the printers at addresses, in this order,
    // one every 250 ms. Disables the main window until the last request left.
    // Does nothing for an empty list.
    void ApplyProfile(int profileId, const QStringList &addresses);

    // Timer handlers.
    void ProfileTimerEventTimer();
    void ProfileTimeOutTimerTimer();

    // Error-free answers.
    void ProfileReadAnswer(const SnmpAnswer &answer);
    void ProfileWriteAnswer(const SnmpAnswer &answer);

    // Links the printer at the dotted address to the profile.
    void AssignProfile(const QString &address, int profileId);

    bool readPending() const;
    bool applying() const;
    int applyProfileId() const { return m_applyProfileId; }

signals:
    // A profile read ended: with every value stored, or by the time-out or a
    // failed store (the profile is gone then).
    void profileReadFinished(bool stored);
    // The last set request of an apply went out.
    void applyFinished();
    // A set request of an apply went out to address (tick 1 to n).
    void setRequestSent(int tick, const QString &address);

private:
    // Every detail of the answer and the printer's link, or nothing: throws
    // DbError after rolling back.
    void storeReadProfile(const QList<QPair<QString, QString>> &answered, const QString &sourceAddress);
    void endRead();
    void deleteReadProfile();

    SnmpConversation &m_conversation;
    TDMod &m_dataModule;
    MainWindowContext &m_window;
    // A read without answer and refused set requests.
    BackgroundWork m_errors;
    RepeatTimerList &m_timerList;
    RepeatTimerEvent &m_timerEvent;
    QTimer &m_timeOutTimer;

    int m_readProfileId = -1;
    QString m_readAddress;

    int m_applyProfileId = -1;
    QList<SnmpTextObject> m_applyObjects;
    QString m_applyCommunity;
    QStringList m_applyAddresses;
    // The profile last sent to each address whose answer is still due.
    QHash<QString, int> m_sentProfile;
};

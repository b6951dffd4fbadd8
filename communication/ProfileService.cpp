#include "ProfileService.h"

#include "MainWindowContext.h"
#include "PrinterGridRefresh.h"
#include "PrinterWriteBatch.h"
#include "SnmpConversation.h"
#include "SnmpObjects.h"

#include "Database.h"
#include "Dataset.h"
#include "DbError.h"
#include "PrinterList.h"
#include "PrinterStore.h"
#include "RepeatTimer.h"
#include "SnmpError.h"
#include "SnmpManager.h"
#include "frmDMod.h"
#include "tokenize.h"

#include <QScopeGuard>
#include <QTimer>

#include <optional>

namespace {

using SnmpObjects::IntegerType;

int percentOf(qint64 done, qint64 total)
{
    return total > 0 ? int(done * 100 / total) : 0;
}

} // namespace

ProfileService::ProfileService(SnmpConversation &conversation, TDMod &dataModule, MainWindowContext &window,
                               BackgroundErrors &errors, RepeatTimerList &profileTimerList,
                               RepeatTimerEvent &profileTimerEvent, QTimer &profileTimeOutTimer, QObject *parent)
    : QObject(parent)
    , m_conversation(conversation)
    , m_dataModule(dataModule)
    , m_window(window)
    , m_errors(errors, BackgroundErrors::PrinterWork)
    , m_timerList(profileTimerList)
    , m_timerEvent(profileTimerEvent)
    , m_timeOutTimer(profileTimeOutTimer)
{
    // A coarse timer may end the read up to 5 % early.
    m_timeOutTimer.setTimerType(Qt::PreciseTimer);
    m_timerEvent.setInterval(ApplyIntervalMs);
    m_timerEvent.setCycled(false);

    connect(&m_timerEvent, &RepeatTimerEvent::timer, this, &ProfileService::ProfileTimerEventTimer);
    connect(&m_timeOutTimer, &QTimer::timeout, this, &ProfileService::ProfileTimeOutTimerTimer);

    connect(&m_conversation, &SnmpConversation::profileReadAnswer, this, &ProfileService::ProfileReadAnswer);
    connect(&m_conversation, &SnmpConversation::profileWriteAnswer, this, &ProfileService::ProfileWriteAnswer);
}

ProfileService::~ProfileService() = default;

bool ProfileService::readPending() const
{
    return m_timeOutTimer.isActive();
}

bool ProfileService::applying() const
{
    return m_timerList.isActive() && m_timerEvent.isEnabled();
}

void ProfileService::SendProfileReadRequest()
{
    Dataset *setables = m_dataModule.ProfileSetables;
    Dataset *profiles = m_dataModule.Profiles;

    // The caller has just stored the new profile; the newest is the last row.
    // Keeping its key makes the answer and the time-out act on exactly it.
    profiles->last();
    m_readProfileId = profiles->isEmpty() ? -1 : profiles->value(QStringLiteral("ProfileID")).toInt();

    try {
        SnmpRequest request;
        const int count = setables->recordCount();
        for (int row = 0; row < count; ++row)
            request.addObject(setables->value(row, QStringLiteral("OID")).toString());
        request.target = m_dataModule.PrinterInfo->value(QStringLiteral("IPAddr")).toString();
        m_readAddress = request.target;
        request.community = m_dataModule.CmtyNamesTable->value(QStringLiteral("ReadName")).toString();
        request.requestId = SnmpRequestKind::ProfileRead;
        m_conversation.send(request);
    } catch (const SnmpError &) {
        // No request left, so no answer and no time-out will come: the new
        // profile would stay behind empty.
        deleteReadProfile();
        throw;
    }

    m_timeOutTimer.start(ReadTimeOutMs);
}

void ProfileService::ProfileReadAnswer(const SnmpAnswer &answer)
{
    // Only one answer is taken, none after the time-out gave up. The manager
    // has already matched it to the read by its wire identifier and taken it
    // only from the printer asked.
    if (!m_timeOutTimer.isActive())
        return;
    m_timeOutTimer.stop();

    QList<QPair<QString, QString>> answered;
    const int count = answer.objectCount();
    answered.reserve(count);
    for (int i = 1; i <= count; ++i)
        answered.append({answer.oidAt(i), answer.valueAt(i)});
    const QString sourceAddress = answer.sourceAddress;

    std::optional<DbError> refused;
    {
        // Whatever fails while storing, the window must not stay disabled;
        // it is back before the error's box.
        bool stored = false;
        auto finish = qScopeGuard([this, &stored]() {
            endRead();
            emit profileReadFinished(stored);
        });
        try {
            storeReadProfile(answered, sourceAddress);
            stored = true;
        } catch (const DbError &error) {
            // A profile holding part of a printer's settings could be applied
            // to a fleet as if whole: the read leaves no profile at all.
            try {
                deleteReadProfile();
            } catch (const DbError &removal) {
                m_errors.errors().log(
                    QStringLiteral("Profile Read Error - the unfinished profile could not be removed: ")
                    + removal.text());
            }
            refused = error;
        }
        if (stored)
            RefreshPrinterGrid(m_dataModule);
    }
    if (refused)
        m_errors.failed(*refused, sourceAddress);
}

void ProfileService::storeReadProfile(const QList<QPair<QString, QString>> &answered, const QString &sourceAddress)
{
    const int profileId = m_readProfileId;
    Dataset *details = m_dataModule.ProfileDetails;
    Dataset *setables = m_dataModule.ProfileSetables;
    Database *database = details->database();

    // Status writes batched so far are stored first, so the transaction
    // below holds this profile and nothing else.
    m_conversation.writeBatch().commit();
    const bool own = !database->inTransaction();
    if (own)
        database->beginTransaction();
    try {
        for (int i = 0; i < answered.size(); ++i) {
            // An object the catalogue does not mark settable has no OIDID to
            // store under; the request never asks for one.
            const QVariant oidId = setables->lookup(QStringLiteral("OID"), answered[i].first, QStringLiteral("OIDID"));
            if (!oidId.isNull()) {
                details->append();
                details->setValue(QStringLiteral("ProfileID"), profileId);
                details->setValue(QStringLiteral("OidID"), oidId);
                details->setValue(QStringLiteral("ProfileValue"), answered[i].second);
                details->post();
            }
            m_window.setProgress(percentOf(i + 1, answered.size()));
        }
        AssignProfile(sourceAddress, profileId);
        if (own)
            database->commit();
    } catch (const DbError &) {
        if (details->state() == Dataset::State::Insert)
            details->cancel();
        if (own && database->inTransaction()) {
            try {
                database->rollback();
            } catch (const DbError &) {
                // The connection no longer counts the transaction as open.
            }
        }
        // The rows posted before the failure are gone from the file.
        if (details->isOpen())
            details->requery();
        throw;
    }
}

void ProfileService::ProfileTimeOutTimerTimer()
{
    m_timeOutTimer.stop();
    auto finish = qScopeGuard([this]() {
        m_window.setStateText(QStringLiteral("Idle"));
        m_window.setMainEnabled(true);
        emit profileReadFinished(false);
    });

    deleteReadProfile();

    const QString text = QStringLiteral("Printer Not Responding");
    m_errors.failed(text, QStringLiteral("Profile Read Error - %1 : %2").arg(m_readAddress, text));
}

void ProfileService::deleteReadProfile()
{
    Dataset *profiles = m_dataModule.Profiles;
    const int profileId = m_readProfileId;
    m_readProfileId = -1;
    if (profileId >= 0 && profiles->locate(QStringLiteral("ProfileID"), profileId))
        profiles->remove(); // ProfilesBeforeDelete unlinks its printers first
}

void ProfileService::endRead()
{
    m_readProfileId = -1;
    m_window.setStateText(QStringLiteral("Idle"));
    m_window.setProgress(0);
    m_window.setMainEnabled(true);
}

void ProfileService::ApplyProfile(int profileId, const QStringList &addresses)
{
    if (addresses.isEmpty())
        return;

    m_applyProfileId = profileId;

    // The apply keeps its own copy of objects, community and targets: other
    // requests and answers pass through the shared manager between beats.
    QList<SnmpTextObject> objects;
    Dataset *setList = m_dataModule.ProfileSetList;
    setList->setParameter(QStringLiteral("ProID"), profileId);
    setList->open();
    {
        auto closeList = qScopeGuard([setList]() { setList->close(); });
        for (int row = 0; row < setList->recordCount(); ++row) {
            objects.append({setList->value(row, QStringLiteral("OID")).toString(),
                            setList->value(row, QStringLiteral("ObjectType")).toInt(),
                            setList->value(row, QStringLiteral("ProfileValue")).toString()});
        }
    }
    objects.append(SnmpObjects::saveCommand());
    objects.append(SnmpObjects::restartCommand());
    m_applyObjects = objects;
    m_applyCommunity = m_dataModule.CmtyNamesTable->value(QStringLiteral("WriteName")).toString();
    m_applyAddresses = addresses;

    m_window.setMainEnabled(false);
    m_window.setStateText(QStringLiteral("Applying Profiles"));

    m_timerEvent.setRepeatCount(m_applyAddresses.size());
    // Switching the event on afresh restarts its count at 0.
    m_timerEvent.setEnabled(false);
    m_timerEvent.setEnabled(true);
    m_timerList.setActive(true);
}

void ProfileService::ProfileTimerEventTimer()
{
    const int tick = m_timerEvent.count();
    const int total = m_applyAddresses.size();
    if (tick < 1 || tick > total)
        return;
    const bool last = tick == total;
    const QString address = m_applyAddresses.at(tick - 1);

    // A refused request (a bad address, say) must not skip the bookkeeping:
    // the last tick always gives the window back.
    std::optional<SnmpError> refused;
    try {
        SnmpRequest request;
        for (const SnmpTextObject &object : std::as_const(m_applyObjects))
            request.addObject(object);
        request.community = m_applyCommunity;
        request.target = address;
        request.requestId = SnmpRequestKind::ProfileWrite;
        request.action = SnmpRequest::Set;
        m_conversation.send(request);
    } catch (const SnmpError &error) {
        refused = error;
    }
    if (!refused) {
        m_sentProfile.insert(address, m_applyProfileId);
        emit setRequestSent(tick, address);
    }

    m_window.setProgress(percentOf(tick, total));
    if (last) {
        m_window.setProgress(0);
        m_timerList.setActive(false);
        m_window.setStateText(QStringLiteral("Idle"));
        m_window.setMainEnabled(true);
        emit applyFinished();
    }
    if (refused)
        m_errors.failed(*refused, address);
}

void ProfileService::ProfileWriteAnswer(const SnmpAnswer &answer)
{
    const QString sourceAddress = answer.sourceAddress;
    // An answer belongs to the profile its printer was sent, whatever the
    // panel shows by now and whichever apply ran since. An answer from an
    // address that was sent nothing, or answered already, links nothing.
    const auto sent = m_sentProfile.constFind(sourceAddress);
    if (sent == m_sentProfile.cend())
        return;
    const int profileId = sent.value();
    m_sentProfile.erase(sent);
    AssignProfile(sourceAddress, profileId);
    // A thousand answers cost a few re-reads of the list, not a thousand.
    m_conversation.gridRefresh().requestAll();
}

void ProfileService::AssignProfile(const QString &address, int profileId)
{
    QStringList bytes;
    SplitStringInto(address, QStringLiteral("."), bytes, true);
    if (bytes.size() != 4)
        return;
    PrinterStore::IpBytes ipBytes{};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        ipBytes[i] = bytes.at(i).toInt(&ok);
        if (!ok)
            return;
    }
    PrinterStore::assignProfile(m_dataModule, ipBytes, profileId);
}

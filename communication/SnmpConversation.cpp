/*
 * Turns the SNMP manager's answers into printer inventory changes and log lines. Each answer
 * reaches MainSnmpGetResponse through the answered connection. Identity answers from printers are
 * parsed and fitted to the column widths; they then update a stored printer or insert a new one
 * inside a write batch. Profile and status answers are re-emitted as signals, and error answers
 * are written to the main window's log. Database failures end in reportStoreError or
 * reportInsertError: both commit what the batch still holds and release the cursor hold.
 * m_locateWindow decides whether the grid is refreshed now or left for a full re-read, and the
 * manager is either owned or borrowed.
 */
#include "SnmpConversation.h"

#include "CursorFollowHold.h"
#include "DateTime.h"
#include "DbError.h"
#include "MainWindowContext.h"
#include "PrinterGridRefresh.h"
#include "PrinterIdentityStore.h"
#include "PrinterWriteBatch.h"
#include "BerTypes.h"
#include "SnmpManager.h"
#include "frmDMod.h"
#include "tokenize.h"

#include <QDateTime>

namespace {

PrinterIdentityStore::Identity identityOf(const SnmpConversation::IdentityAnswer &answer)
{
    return {answer.key,  answer.name,     answer.location,
            answer.type, answer.firmware, {answer.ipBytes[0], answer.ipBytes[1], answer.ipBytes[2], answer.ipBytes[3]}};
}

QString addressText(const SnmpConversation::IdentityAnswer &answer)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(answer.ipBytes[0])
        .arg(answer.ipBytes[1])
        .arg(answer.ipBytes[2])
        .arg(answer.ipBytes[3]);
}

QString oneBlankIsEmpty(const QString &text)
{
    // Only a single blank is emptied; "  " or " x" pass through unchanged.
    return text == QLatin1String(" ") ? QString(QLatin1String("")) : text;
}

const QString DuplicateAddressText = QStringLiteral("Attempt To Add Printer With\n\rDuplicate IP Address Failed.");

QString errorTime()
{
    return dateTimeText(QDateTime::currentDateTime());
}

} // namespace

SnmpConversation::SnmpConversation(TDMod &dataModule, MainWindowContext &window, BackgroundErrors &errors,
                                   quint16 agentPort, QObject *parent)
    : QObject(parent)
    , m_dataModule(dataModule)
    , m_window(window)
    , m_answerErrors(errors, BackgroundErrors::PrinterWork)
    , m_storeErrors(errors, BackgroundErrors::PrinterWork, BackgroundWork::Repeats::LogOnly)
    , m_ownManager(std::make_unique<SnmpManager>())
    , m_manager(m_ownManager.get())
    , m_gridRefresh(new PrinterGridRefresh(dataModule, errors, this))
    , m_writeBatch(new PrinterWriteBatch(dataModule, this))
    , m_identityStore(std::make_unique<PrinterIdentityStore>(dataModule))
    , m_cursorHold(new CursorFollowHold(this))
{
    // Only the owned manager gets the agent port here; a borrowed one keeps whatever port it was
    // given.
    m_manager->setAgentPort(agentPort);
    connectManager();
}

SnmpConversation::SnmpConversation(TDMod &dataModule, MainWindowContext &window, BackgroundErrors &errors,
                                   SnmpManager &manager, QObject *parent)
    : QObject(parent)
    , m_dataModule(dataModule)
    , m_window(window)
    , m_answerErrors(errors, BackgroundErrors::PrinterWork)
    , m_storeErrors(errors, BackgroundErrors::PrinterWork, BackgroundWork::Repeats::LogOnly)
    , m_manager(&manager)
    , m_gridRefresh(new PrinterGridRefresh(dataModule, errors, this))
    , m_writeBatch(new PrinterWriteBatch(dataModule, this))
    , m_identityStore(std::make_unique<PrinterIdentityStore>(dataModule))
    , m_cursorHold(new CursorFollowHold(this))
{
    connectManager();
}

void SnmpConversation::connectManager()
{
    // A failed commit has no single answer to blame, so it is reported without an address.
    connect(m_writeBatch, &PrinterWriteBatch::commitFailed, this,
            [this](const DbError &error) { reportStoreError(error, QString()); });
    // Stored again: the next store error is news.
    connect(m_writeBatch, &PrinterWriteBatch::stored, this, [this] { m_storeErrors.succeeded(); });
    // Built once and reused: SendIdentityRequest overwrites community, target and broadcast before
    // each send. The OID order fixes which values handleIdentityAnswer reads as name, location and
    // description.
    m_identityRequest = std::make_unique<SnmpRequest>();
    m_identityRequest->requestId = SnmpRequestKind::Identity;
    m_identityRequest->setOids(
        {QString::fromLatin1(SnmpObjects::SysObjectID), QString::fromLatin1(SnmpObjects::SysName),
         QString::fromLatin1(SnmpObjects::SysLocation), QString::fromLatin1(SnmpObjects::SysDescr)});
    connect(m_manager, &SnmpManager::answered, this, [this](const SnmpAnswer &answer) {
        // Whatever an answer's handling throws ends in the error box of
        // the background work, never in the socket's event. A database
        // error may have cost the batch its other writes: they are counted.
        m_answerErrors.guarded(answer.sourceAddress, [&] {
            // Database errors are caught here so they go through reportStoreError, which commits
            // and counts the batch; anything else ends in the guarded error box.
            try {
                MainSnmpGetResponse(answer);
            } catch (const DbError &error) {
                reportStoreError(error, answer.sourceAddress);
            }
        });
    });
}

SnmpConversation::~SnmpConversation() = default;

QString SnmpConversation::trimmed(const QString &text)
{
    int begin = 0;
    int end = int(text.size());
    // Every character up to 0x20 is stripped from both ends, spaces and control characters alike;
    // other blanks such as U+00A0 stay. " V1.2\r" gives "V1.2", and an all-blank text gives an
    // empty one.
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

QString SnmpConversation::readCommunity() const
{
    // Taken from the community table's current row; a closed table gives an empty community.
    if (!m_dataModule.CmtyNamesTable->isOpen())
        return QString();
    return m_dataModule.CmtyNamesTable->value(QStringLiteral("ReadName")).toString();
}

SnmpManager &SnmpConversation::manager()
{
    return *m_manager;
}

void SnmpConversation::send(const SnmpRequest &request)
{
    m_manager->send(request);
}

PrinterGridRefresh &SnmpConversation::gridRefresh()
{
    return *m_gridRefresh;
}

PrinterWriteBatch &SnmpConversation::writeBatch()
{
    return *m_writeBatch;
}

void SnmpConversation::SendIdentityRequest(const QString &address, Reach reach)
{
    m_identityRequest->community = readCommunity();
    m_identityRequest->target = address;
    // Any reach other than Broadcast clears the flag a previous broadcast left set.
    m_identityRequest->broadcast = reach == Broadcast;
    m_manager->send(*m_identityRequest);
}

void SnmpConversation::MainSnmpGetResponse(const SnmpAnswer &answer)
{
    const int requestId = answer.requestId;
    const int errorStatus = answer.errorStatus;
    const int errorIndex = answer.errorIndex;
    const QString &sourceAddress = answer.sourceAddress;

    // The identifier of the object an error answer names; an index the
    // answer does not hold names nothing rather than raising.
    const auto namedObject = [&answer, errorIndex]() { return answer.oidAt(errorIndex); };

    // An answer without objects has no first value, so it is not a printer's.
    const bool fromPrinter = answer.objectCount() >= 1
                             && answer.valueAt(1) == QLatin1String(SnmpObjects::PrinterSysObjectID);

    // Set when the printer branch has logged the error, so the catch-all below does not log the
    // same answer twice.
    bool logged = false;
    if (fromPrinter) {
        // Identity answers are taken only from printers. An identity error from any other device
        // is neither handled nor logged as an object error, since the catch-all below skips
        // Identity.
        if (errorStatus == ber::NoError && requestId == SnmpRequestKind::Identity) {
            handleIdentityAnswer(answer);
        } else if (errorStatus != ber::NoError && errorIndex != 0) {
            LogSnmpError(requestId, errorStatus, namedObject(), sourceAddress);
            logged = true;
        }
    }

    // Profile and status answers are forwarded whoever sent them. Status passes the second value
    // and the raw bytes of the first.
    if (errorStatus == ber::NoError) {
        switch (requestId) {
        case SnmpRequestKind::ProfileRead:
            emit profileReadAnswer(answer);
            break;
        case SnmpRequestKind::ProfileWrite:
            emit profileWriteAnswer(answer);
            break;
        case SnmpRequestKind::Status:
            emit statusAnswer(answer.valueAt(2), answer.bytesAt(1));
            break;
        default:
            break;
        }
    }

    // A Status answer with noSuchName at index 2, for example, is logged in the printer branch and
    // skipped here when a printer sent it; from another device it is logged here.
    if (errorStatus != ber::NoError && errorIndex != 0 && requestId != SnmpRequestKind::Identity && !logged) {
        LogSnmpError(requestId, errorStatus, namedObject(), sourceAddress);
    }

    // A general error that names no object is read as refused access, and the log line asks to
    // check the community name.
    if (errorStatus == ber::GenErr && errorIndex == 0)
        LogSnmpNoAccess(requestId, sourceAddress);
}

SnmpConversation::IdentityAnswer SnmpConversation::parseIdentityAnswer(const QString &sysName,
                                                                       const QString &sysLocation,
                                                                       const QString &description,
                                                                       const QString &sourceAddress, bool *ok)
{
    IdentityAnswer answer;
    *ok = false;
    QStringList pieces;
    SplitStringInto(description, QStringLiteral(","), pieces, true);
    // The description must split into exactly four comma pieces. Otherwise ok stays false, and the
    // caller ignores the partly filled answer.
    if (pieces.size() != 4)
        return answer;
    QStringList bytes;
    // The source must be four dot-separated parts, each parsed with toInt into ipBytes.
    SplitStringInto(sourceAddress, QStringLiteral("."), bytes, true);
    if (bytes.size() != 4)
        return answer;
    for (int i = 0; i < 4; ++i) {
        bool number = false;
        answer.ipBytes[i] = bytes.at(i).toInt(&number);
        if (!number)
            return answer;
    }
    // For the description "T, x, 1.2, K9" the key is "K9", the type "T" as it stands and the
    // firmware "1.2"; piece 2 is not used.
    answer.key = trimmed(pieces.at(3));
    answer.name = sysName;
    answer.location = sysLocation;
    answer.type = pieces.at(0);
    answer.firmware = trimmed(pieces.at(2));
    *ok = true;
    return answer;
}

void SnmpConversation::handleIdentityAnswer(const SnmpAnswer &received)
{
    // Values 2 to 4 are sysName, sysLocation and sysDescr, in the order the identity request asks
    // for them, so an answer with fewer than four objects is ignored.
    if (received.objectCount() < 4)
        return;
    const QString sourceAddress = received.sourceAddress;
    bool ok = false;
    IdentityAnswer answer = parseIdentityAnswer(received.valueAt(2), received.valueAt(3), received.valueAt(4),
                                                sourceAddress, &ok);
    // Without PrintersDB the answer is dropped and nothing is stored.
    if (!ok || !m_dataModule.PrintersDB)
        return;
    // Fitting runs before the batch opens, so a cut is logged even when the store then fails.
    fitToColumns(answer, sourceAddress);

    Dataset *printers = m_dataModule.PrinterInfo;
    try {
        // Begun before any write, so a failure below can be committed or counted by
        // reportStoreError.
        m_writeBatch->begin();
        // A filtered grid hides stored printers, so the database says whether the
        // key is known; a known printer is updated, never inserted a second time.
        const bool known = m_identityStore->isStored(answer.key);
        // The answered printer becomes the current one (a new key is in no row
        // yet); the grid shows where the answers of this turn left the cursor.
        if (printers->isOpen())
            m_cursorHold->hold(*printers);
        if (known && printers->isOpen())
            printers->locate(QStringLiteral("PrinterID"), answer.key);

        if (known) {
            updatePrinter(answer);
        } else {
            insertPrinter(answer);
        }
    } catch (const DbError &error) {
        reportStoreError(error, sourceAddress);
    }
}

void SnmpConversation::fitToColumns(IdentityAnswer &answer, const QString &address)
{
    using Store = PrinterIdentityStore;
    // No field has more characters than UTF-16 units: the usual answer ends here.
    if (answer.name.size() <= Store::NameWidth && answer.location.size() <= Store::LocationWidth
        && answer.type.size() <= Store::TypeWidth && answer.firmware.size() <= Store::FirmwareWidth) {
        // An answer that fits makes the next cut news again.
        m_cutsLogged.remove(answer.key);
        return;
    }
    // A key longer than its column is refused with the whole answer: nothing is stored cut.
    if (!Store::keyFits(answer.key))
        return;
    // Cutting happens only here: some field is too long and the key fits.
    QStringList cut;
    const PrinterIdentityStore::Identity identity = PrinterIdentityStore::fitted(identityOf(answer), &cut);
    if (cut.isEmpty()) {
        m_cutsLogged.remove(answer.key);
        return;
    }
    // The hash is taken from the uncut fields before they are overwritten, so identical overlong
    // answers from one printer compare equal.
    const size_t answered = qHashMulti(0, answer.name, answer.location, answer.type, answer.firmware);
    answer.name = identity.name;
    answer.location = identity.location;
    answer.type = identity.type;
    answer.firmware = identity.firmware;
    const auto logged = m_cutsLogged.constFind(answer.key);
    // The same overlong answer from a key is logged only once. A different overlong answer logs
    // again, and one that fits clears the entry.
    if (logged != m_cutsLogged.cend() && *logged == answered)
        return;
    m_cutsLogged.insert(answer.key, answered);
    m_window.AddLogLine(QStringLiteral("Inventory Warning - %1 : longer than the inventory holds, stored cut: %2 %3")
                            .arg(address, cut.join(QStringLiteral(", ")), errorTime()));
    m_window.setErrorsLogged(true);
}

void SnmpConversation::insertPrinter(const IdentityAnswer &answer)
{
    Dataset *printers = m_dataModule.PrinterInfo;
    // A closed printer list stores nothing and emits no signal.
    if (!printers->isOpen())
        return;
    // Within a locate's window the identity store writes the row directly, and the grid waits for
    // the re-read at the window's end. Outside it, the row is appended through the dataset.
    if (m_locateWindow) {
        PrinterIdentityStore::Identity identity = identityOf(answer);
        identity.name = oneBlankIsEmpty(identity.name);
        identity.location = oneBlankIsEmpty(identity.location);
        try {
            m_identityStore->insertNew(identity);
        } catch (const DbError &error) {
            reportInsertError(error, addressText(answer));
            return;
        }
        emit printerIdentified(answer.key, true);
        return;
    }
    try {
        printers->append();
        printers->setValue(QStringLiteral("IPByte1"), answer.ipBytes[0]);
        printers->setValue(QStringLiteral("IPByte2"), answer.ipBytes[1]);
        printers->setValue(QStringLiteral("IPByte3"), answer.ipBytes[2]);
        printers->setValue(QStringLiteral("IPByte4"), answer.ipBytes[3]);
        printers->setValue(QStringLiteral("PrinterName"), oneBlankIsEmpty(answer.name));
        printers->setValue(QStringLiteral("PrinterLocation"), oneBlankIsEmpty(answer.location));
        printers->setValue(QStringLiteral("PrinterType"), answer.type);
        printers->setValue(QStringLiteral("FirmwareVersion"), answer.firmware);
        printers->setValue(QStringLiteral("PrinterID"), answer.key);
        printers->setValue(QStringLiteral("PrinterStatus"), QStringLiteral("Ready"));
        printers->setValue(QStringLiteral("New"), true);
        printers->post();
    } catch (const DbError &error) {
        // Back to browsing before the box: the answers and timers that run
        // while it is open find the printer list usable.
        if (printers->state() == Dataset::State::Insert)
            printers->cancel();
        reportInsertError(error, addressText(answer));
        return;
    }
    // Emitted with true only after the post succeeded; a failed insert emits nothing.
    emit printerIdentified(answer.key, true);
}

void SnmpConversation::reportInsertError(const DbError &error, const QString &address)
{
    // The duplicate case is recognised by the database message text alone; any other error is a
    // general store error.
    if (!error.text().contains(QLatin1String("duplicate values"))) {
        reportStoreError(error, address);
        return;
    }
    // Commits and releases as reportStoreError does, but the box shows the fixed duplicate-address
    // text and no lost writes are counted.
    m_writeBatch->commit();
    m_cursorHold->release();
    m_answerErrors.failed(DuplicateAddressText, QStringLiteral("Database Error - %1 : %2").arg(address, error.text()));
}

void SnmpConversation::reportStoreError(const DbError &error, const QString &address)
{
    // What the batch held before the failure is stored now, or counted lost
    // when the engine rolled it back with the failed write.
    try {
        // A second failure is swallowed, so the report below is always made.
        m_writeBatch->commit();
    } catch (const DbError &) {
        // The same cause, most likely; its writes are counted lost.
    }
    m_cursorHold->release();
    QString line = address.isEmpty() ? QStringLiteral("Database Error - %1").arg(error.text())
                                     : QStringLiteral("Database Error - %1 : %2").arg(address, error.text());
    // Two writes rolled back with the failure, for example, append " : 2 answers of its batch not
    // stored" to the line.
    const int lost = m_writeBatch->takeLostWrites();
    if (lost > 0) {
        line += QStringLiteral(" : %1 answers of its batch not stored").arg(lost);
        // The list shows what is stored; within a locate's window it is re-read at the end.
        Dataset *printers = m_dataModule.PrinterInfo;
        // The requery runs under its own guard, so a failure there cannot stop this report.
        if (!m_locateWindow && printers && printers->isOpen())
            m_answerErrors.guarded(QString(), [printers] { printers->requery(); });
    }
    m_window.setErrorsLogged(true);
    // Goes through m_storeErrors, whose succeeded() on each stored batch makes the next failure
    // news again.
    m_storeErrors.failed(error.text(), line);
}

void SnmpConversation::updatePrinter(const IdentityAnswer &answer)
{
    m_identityStore->updateIdentity(identityOf(answer));
    // Within a locate's window the list is re-read whole at its end.
    if (!m_locateWindow)
        m_gridRefresh->requestRow(answer.key);
    // false marks an already known printer, as against true from insertPrinter.
    emit printerIdentified(answer.key, false);
}

QString SnmpConversation::errorContextText(int requestId)
{
    switch (requestId) {
    case SnmpRequestKind::Identity:
        return QStringLiteral("Get error during Loacate or Update");
    case SnmpRequestKind::ProfileRead:
        return QStringLiteral("Get erorr during Profile Retrival");
    case SnmpRequestKind::ProfileWrite:
        return QStringLiteral("Set error during Profile Application");
    case SnmpRequestKind::Status:
        return QStringLiteral("Get error during Status Update");
    default:
        // Request kinds without a text of their own still get a context naming their id.
        return QStringLiteral("Error in answer to request %1").arg(requestId);
    }
}

QString SnmpConversation::errorStatusName(int errorStatus)
{
    switch (errorStatus) {
    case ber::TooBig:
        return QStringLiteral("(tooBig)");
    case ber::NoSuchName:
        return QStringLiteral("(noSuchName)");
    case ber::BadValue:
        return QStringLiteral("(badValue)");
    case ber::ReadOnly:
        return QStringLiteral("(readOnly)");
    case ber::GenErr:
        return QStringLiteral("(GeneralError)");
    default:
        return QStringLiteral("(Unkown)");
    }
}

QString SnmpConversation::noAccessHint(int requestId)
{
    switch (requestId) {
    case SnmpRequestKind::Identity:
        return QStringLiteral("Unable to perform 'GET'. Please check read commnunity name");
    case SnmpRequestKind::ProfileRead:
        return QStringLiteral("Unable to 'GET' profile data. Please check read commnunity name");
    case SnmpRequestKind::ProfileWrite:
        return QStringLiteral("Unable to perform profile 'SET'. Please check write commnunity name");
    case SnmpRequestKind::Status:
        return QStringLiteral("Unable to 'GET' status. Please check read commnunity name");
    default:
        // Other request kinds get an empty hint, and the no-access line is still logged.
        return QString();
    }
}

void SnmpConversation::LogSnmpError(int requestId, int errorStatus, const QString &oid, const QString &address)
{
    QString objectText;
    // The object is described from the catalogue when it is open and knows the OID, otherwise by
    // the OID itself.
    if (m_dataModule.OIDTable->isOpen())
        objectText = m_dataModule.OIDTable->lookup(QStringLiteral("OID"), oid, QStringLiteral("OIDDesc")).toString();
    if (objectText.isEmpty())
        objectText = oid;
    // The line reads like "SNMP Error - <address> : <context> - (noSuchName) : <object> <time>".
    const QString line = QStringLiteral("SNMP Error - %1 : %2 - %3 : %4 %5")
                             .arg(address, errorContextText(requestId), errorStatusName(errorStatus), objectText,
                                  errorTime());
    m_window.AddLogLine(line);
    // Each logged object error also sets the window's errors-logged mark.
    m_window.setErrorsLogged(true);
}

void SnmpConversation::LogSnmpNoAccess(int requestId, const QString &address)
{
    const QString line = QStringLiteral("SNMP Error - %1: %2: %3").arg(address, noAccessHint(requestId), errorTime());
    m_window.AddLogLine(line);
    m_window.setErrorsLogged(true);
}

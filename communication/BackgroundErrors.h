#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <exception>

class MainWindowContext;
class Prompter;

// The error boxes of the console's background work: SNMP answers, traps,
// notification mail, the status and identity batches and profile reads and
// applies. A box runs a nested event loop in which all that work goes on
// and may fail again, so while one of these boxes is open a further failure
// opens no box of its own: it is counted, and when the box closes one box per
// kind of work says how many more failed and what the last error was. At most
// one of these boxes is open at a time, whatever the error rate and whichever
// work fails: one cause (a locked or damaged database) fails several kinds
// of work at once, and stacking its box once per kind would tell the
// operator nothing more. Every failure is a line of the error log, with the
// time in the form of the other lines.
class BackgroundErrors : public QObject
{
    Q_OBJECT
public:
    // What the box after an open one says of the failures of one kind of work.
    struct Kind {
        QString title; // begins every box of this kind; may be empty
        QString oneMore; // "1 more ... failed"
        QString manyMore; // the same for %1 of them
    };
    static const Kind NotificationMail;
    static const Kind PrinterWork;

    // Lines go to the window's error log, boxes to the prompter.
    BackgroundErrors(MainWindowContext &window, Prompter &prompter, QObject *parent = nullptr);
    ~BackgroundErrors() override;

    // Adds `line` to the error log, followed by the time.
    void log(const QString &line);
    // One failure: logs `line`, then shows kind.title and errorText in an
    // error box, or counts them for the box that follows the one open.
    void report(const Kind &kind, const QString &errorText, const QString &line);
    // One of these boxes is open.
    bool boxOpen() const { return m_open; }

signals:
    // The last box of a run closed: none of these is open any more.
    void boxesClosed();

private:
    struct Pending {
        const Kind *kind;
        int count;
        QString lastError;
    };
    static QString followUpText(const Pending &pending);

    MainWindowContext &m_window;
    Prompter &m_prompter;
    bool m_open = false;
    // Counted while a box was open, in the order their kinds first failed.
    QList<Pending> m_pending;
};

// One kind of background work as it reports its failures. Work that keeps
// writing through a lasting fault (a full disk under a stream of answers)
// may treat an error the operator has been told of as no news: with
// Repeats::LogOnly the same error again, with no box open, is only logged
// until the work succeeds or starts afresh, so the fault costs one box and
// its follow-up, not one box per click of OK.
class BackgroundWork
{
public:
    enum class Repeats { Box, LogOnly };

    BackgroundWork(BackgroundErrors &errors, const BackgroundErrors::Kind &kind, Repeats repeats = Repeats::Box);

    // One failure: see BackgroundErrors::report.
    void failed(const QString &errorText, const QString &line);
    // A thrown error as a failure, its line naming the error's kind and
    // `about` (the address concerned) when given.
    void failed(const std::exception &error, const QString &about = QString());
    // Runs work; what it throws is a failure of this work. False when
    // something was thrown.
    template <typename Work> bool guarded(const QString &about, Work &&work)
    {
        try {
            work();
            return true;
        } catch (const std::exception &error) {
            failed(error, about);
        } catch (...) {
            failedUnknown(about);
        }
        return false;
    }
    // The work went well, or starts afresh: its next error is news again.
    void succeeded() { m_shown.clear(); }

    BackgroundErrors &errors() const { return m_errors; }

private:
    void failedUnknown(const QString &about);

    BackgroundErrors &m_errors;
    const BackgroundErrors::Kind &m_kind;
    const Repeats m_repeats;
    QString m_shown;
};

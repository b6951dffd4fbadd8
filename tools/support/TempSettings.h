#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

class QLockFile;

// A private settings file for one test: $VANTREL_SETTINGS points at it for
// the object's lifetime (the previous value comes back afterwards). The trap
// port starts at a free port of its own (above 1024, outside the range the
// system hands out, held against the other tests of the run by a lock file)
// so that a main window can be built without privileges.
//
//   TempSettings settings;
//   settings.setValue("Schedule", "Enabled", 5);
//   settings.writeRaw("[Schedule]\nDate=not binary\n");   // hand-made file
class TempSettings
{
public:
    TempSettings();
    ~TempSettings();

    QString filePath() const;
    // Stores a value the way the console stores it.
    void setValue(const QString &group, const QString &name, const QVariant &value) const;
    // Reads a value back as stored, fresh from the file.
    QVariant value(const QString &group, const QString &name) const;
    bool contains(const QString &group, const QString &name) const;
    // Replaces the whole file with this text (plus the trap port unless it sets one).
    void writeRaw(const QByteArray &text) const;
    // The free trap port the file starts with.
    quint16 trapPort() const { return m_trapPort; }

private:
    void reserveTrapPort();

    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious;
    std::unique_ptr<QLockFile> m_portLock;
    quint16 m_trapPort = 0;
};

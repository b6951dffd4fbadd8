#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

// A private settings file for one test: $VANTREL_SETTINGS points at it for
// the object's lifetime (the previous value comes back afterwards). The trap
// port starts at 0 (any free port) so that a main window can be built
// without privileges.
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
    // Replaces the whole file with this text (plus TrapPort=0 unless it sets one).
    void writeRaw(const QByteArray &text) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious;
};

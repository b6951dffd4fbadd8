#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <optional>

class Dataset;

// A detail dataset's link to its master: the master's field whose current
// value the detail's field must hold, and the key the detail's visible rows
// were last built for. On the master's side, the details that follow it.
class DatasetLink
{
public:
    explicit DatasetLink(Dataset *self)
        : m_self(self)
    {
    }

    // Leaves the previous master's details and joins the new one's (none).
    void setMaster(Dataset *master, const QString &masterField, const QString &detailField);
    Dataset *master() const { return m_master; }
    QString detailField() const { return m_detailField; }
    // The master's current value of its field; none without a current row
    // (or without the field).
    std::optional<QVariant> masterValue() const;

    // The visible rows were built for key, or for nothing known.
    void follow(const QVariant &key);
    void forget() { m_valid = false; }
    // Whether the visible rows were built for key.
    bool follows(const QVariant &key) const;
    // Whether a row whose detail field holds value belongs with them.
    bool admits(const QVariant &value) const;

    // The details bring their rows in step with the master's current row.
    void moveDetails() const;

private:
    Dataset *m_self;
    QPointer<Dataset> m_master;
    QString m_masterField;
    QString m_detailField;
    QString m_key; // the key text the rows were built for; null for a null key
    bool m_valid = false;
    QList<QPointer<Dataset>> m_details;
};

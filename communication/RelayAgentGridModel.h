#pragma once

#include <QIdentityProxyModel>
#include <QString>

// The relay-agent grid's view of the agent query: titles for the columns the
// grid shows. The source's header gives the field names.
class RelayAgentGridModel : public QIdentityProxyModel
{
    Q_OBJECT
public:
    struct Column {
        const char *field;
        const char *title;
    };

    explicit RelayAgentGridModel(QObject *parent = nullptr);

    // The grid's columns, left to right.
    static const QList<Column> &columns();
    // The source column of a field, -1 when the query has none.
    int sectionOf(const QString &field) const;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString fieldName(int section) const;
};

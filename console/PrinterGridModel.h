#pragma once

#include <QIdentityProxyModel>
#include <QStringList>

// The printer grid's view of the printer query: column titles for the fields
// the grid shows. Which fields are shown, and in what order, is columns().
class PrinterGridModel : public QIdentityProxyModel
{
    Q_OBJECT
public:
    struct Column {
        const char *field;
        const char *title;
        int width; // 0: the grid's default
    };

    explicit PrinterGridModel(QObject *parent = nullptr);

    // The grid's columns, left to right.
    static const QList<Column> &columns();
    // The query's field shown in source column `section`.
    QString fieldName(int section) const;
    // The source column of a field, -1 when the query has none.
    int sectionOf(const QString &field) const;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
};

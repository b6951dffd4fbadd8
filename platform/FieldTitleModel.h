#pragma once

#include <QHash>
#include <QIdentityProxyModel>

// A dataset model with column titles of our choosing, for grids that show a
// few fields under captions of their own ("Recipient Name"). The source's
// header gives the field names; a field without a title shows its name.
class FieldTitleModel : public QIdentityProxyModel
{
    Q_OBJECT
public:
    explicit FieldTitleModel(QObject *parent = nullptr);

    // Title of the source column whose header is `field`.
    void setTitle(const QString &field, const QString &title);
    // The query's field shown in source column `section`.
    QString fieldName(int section) const;
    // The source column showing `field`, -1 when there is none.
    int sectionOf(const QString &field) const;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QHash<QString, QString> m_titles;
};

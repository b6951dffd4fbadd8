#pragma once

#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>

class Dataset;

// A line edit bound to one field of a dataset's current row: it shows the
// row's value, follows the cursor, and typing puts the row into edit state
// with the typed text (stored when the owner posts the row).
class DataLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DataLineEdit(QWidget *parent = nullptr);
    ~DataLineEdit() override;

    // Binds to `field` of `dataset`; nullptr unbinds. Shows the value at once.
    void bind(Dataset *dataset, const QString &field);
    Dataset *dataset() const { return m_dataset; }
    QString field() const { return m_field; }

    // Shows the current row's value (empty without an open row).
    void refresh();

private:
    void onTextEdited(const QString &text);
    void disconnectDataset();

    QPointer<Dataset> m_dataset;
    QString m_field;
    QList<QMetaObject::Connection> m_connections;
    bool m_writing = false;
};

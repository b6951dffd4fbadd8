#pragma once

#include <QComboBox>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QVariant>

class Dataset;

// A combo that picks one profile: its value is a ProfileID (or nothing), it
// lists the ProfileName of every row of the profile dataset and follows the
// dataset's changes. While it has no value it shows "(none)".
class ProfileLookupCombo : public QComboBox
{
    Q_OBJECT
public:
    static constexpr const char *NoneText = "(none)";

    explicit ProfileLookupCombo(QWidget *parent = nullptr);
    ~ProfileLookupCombo() override;

    // Lists the rows of `profiles` (fields ProfileID, ProfileName).
    void bind(Dataset *profiles);
    Dataset *dataset() const { return m_dataset; }

    // The chosen ProfileID; null while nothing is chosen.
    QVariant keyValue() const { return m_key; }
    void setKeyValue(const QVariant &key);
    void resetValue() { setKeyValue(QVariant()); }

    // What the combo shows: the chosen profile's name, or "(none)".
    QString displayText() const;

    // Re-reads the names from the dataset, keeping the value when its row is
    // still there.
    void reload();

signals:
    // The value changed, by the operator or by the program.
    void valueChanged();

protected:
    void changeEvent(QEvent *event) override;

private:
    void showNoneAsValue();
    void onActivated(int index);
    void showKey();
    void unbind();

    QPointer<Dataset> m_dataset;
    QList<QMetaObject::Connection> m_connections;
    QVariant m_key;
    bool m_reloading = false;
};

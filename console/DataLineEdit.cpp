/*
 * Binds a line edit to one field of a dataset. bind drops the previous dataset's connections and
 * subscribes to the current-row, reset, state and row signals, each of which calls refresh. Typing
 * goes through onTextEdited to setValue on the current row. m_writing blocks refresh while that
 * write makes the dataset signal back, so the typed text and the caret are not reset.
 */
#include "DataLineEdit.h"

#include "Dataset.h"

DataLineEdit::DataLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, &DataLineEdit::onTextEdited);
}

DataLineEdit::~DataLineEdit()
{
    // Connections are dropped explicitly so no dataset signal reaches the edit as it is destroyed.
    disconnectDataset();
}

void DataLineEdit::disconnectDataset()
{
    for (const QMetaObject::Connection &c : m_connections)
        disconnect(c);
    m_connections.clear();
}

void DataLineEdit::bind(Dataset *dataset, const QString &field)
{
    disconnectDataset();
    m_dataset = dataset;
    m_field = field;
    if (dataset) {
        auto follow = [this] { refresh(); };
        m_connections << connect(dataset, &Dataset::currentChanged, this, follow)
                      << connect(dataset, &Dataset::rowsReset, this, follow)
                      << connect(dataset, &Dataset::stateChanged, this, follow)
                      << connect(dataset, &Dataset::rowChanged, this, [this](int row) {
                             // Only changes to the current record refresh the edit.
                             if (m_dataset && row == m_dataset->recNo())
                                 refresh();
                         });
    }
    refresh();
}

void DataLineEdit::refresh()
{
    if (m_writing)
        return;
    QString text;
    // A value is shown only with a current record or during an insert; otherwise the edit is
    // empty.
    if (m_dataset && m_dataset->isOpen() && (m_dataset->recNo() >= 0 || m_dataset->state() == Dataset::State::Insert))
        text = m_dataset->value(m_field).toString();
    // Leave the caret alone when nothing changed.
    if (text != QLineEdit::text())
        setText(text);
}

void DataLineEdit::onTextEdited(const QString &text)
{
    if (!m_dataset || !m_dataset->isOpen())
        return;
    m_writing = true;
    try {
        // Typing into an empty dataset starts a new row, as bound controls do.
        if (m_dataset->state() == Dataset::State::Browse && m_dataset->isEmpty())
            m_dataset->append();
        m_dataset->setValue(m_field, text);
    } catch (...) {
        // The flag is reset before rethrowing; otherwise every later refresh would be skipped.
        m_writing = false;
        throw;
    }
    m_writing = false;
}

#pragma once

#include <QAbstractTableModel>
#include <QStringList>

class Dataset;

// A table model over a dataset's visible rows (filter, sort and master link
// applied), one column per field in fieldNames() order, headers the field
// names. setData edits the dataset's row (putting it into Edit state); storing
// or discarding stays with the dataset's post() and cancel(), so submit()
// does not post. The dataset drives every notification: a reset on open,
// close, requery, filter and sort; precise inserts and removals; dataChanged
// for the one row whose values changed.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DatasetModel(Dataset *dataset);

    Dataset *dataset() const { return m_dataset; }
    // The column of a field (case-insensitive), -1 when there is none.
    int column(const QString &field) const;
    QString field(int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool submit() override;

    // Holds a reset of the model (none without one) open for a scope; resets
    // nest, the views hear of the outermost.
    class Reset
    {
    public:
        explicit Reset(DatasetModel *model)
            : m_model(model)
        {
            if (m_model)
                m_model->beginDatasetReset();
        }
        ~Reset()
        {
            if (m_model)
                m_model->endDatasetReset();
        }
        Q_DISABLE_COPY_MOVE(Reset)

    private:
        DatasetModel *m_model;
    };

private:
    friend class Dataset;
    void beginDatasetReset();
    void endDatasetReset();
    void beginRowInsert(int row);
    void endRowInsert();
    void beginRowRemove(int row);
    void endRowRemove();
    void rowValuesChanged(int row);
    // Many rows' values changed (positions ascending) in the named fields:
    // one change per range of neighbours, over the columns of those fields.
    void rowsValuesChanged(const QVector<int> &rows, const QStringList &fields);

    Dataset *m_dataset;
    QStringList m_fields;
    int m_resetDepth = 0;
};

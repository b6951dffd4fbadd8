#pragma once

#include "Dataset.h"

// Holds a dataset's controls still for a scope: the views follow only where
// the dataset stands at the end, however the scope ends.
class DisabledControls
{
public:
    explicit DisabledControls(Dataset &dataset)
        : m_dataset(dataset)
    {
        m_dataset.disableControls();
    }
    ~DisabledControls() { m_dataset.enableControls(); }
    DisabledControls(const DisabledControls &) = delete;
    DisabledControls &operator=(const DisabledControls &) = delete;

private:
    Dataset &m_dataset;
};

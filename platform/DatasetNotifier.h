#pragma once

class Dataset;
class DatasetLink;

// Tells a dataset's listeners what changed: its afterScroll handler, its
// details and its signals (the model hears first, from the dataset). While
// the dataset's controls are disabled it keeps only what they missed, and
// tells them in one step once the controls are enabled again.
class DatasetNotifier
{
public:
    DatasetNotifier(Dataset &dataset, const DatasetLink &link);

    void disable() { ++m_disabled; }
    void enable();
    bool disabled() const { return m_disabled > 0; }

    void reset(); // the visible rows were built again and the cursor placed
    void current(); // the cursor moved
    void rowChanged(int row); // a visible row's values changed
    void inserted(int row);
    void removed(int row);

private:
    // Runs afterScroll and moves the details; false (and pending set) while
    // the controls are disabled.
    bool followScroll(bool &pending);

    Dataset &m_dataset;
    const DatasetLink &m_link;
    int m_disabled = 0;
    bool m_pendingReset = false;
    bool m_pendingCurrent = false;
};

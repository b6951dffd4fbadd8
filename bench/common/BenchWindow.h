#pragma once

#include "MainWindowContext.h"

// The main window as far as a benchmark needs one: it is told everything
// and keeps nothing.
class BenchWindow : public MainWindowContext
{
public:
    bool errorsLogged() const override { return false; }
    void setErrorsLogged(bool) override {}
    QString fromName() const override { return QString(); }
    void setStateText(const QString &) override {}
    void setProgress(int) override {}
    void setFilterText(const QString &) override {}
    void setMainEnabled(bool) override {}
};

/*
 * Declares the Prompter that shows real Qt message, input and file dialogs; tests install their
 * own prompter in its place.
 */
#pragma once

#include "Prompter.h"

// The production prompter: real QMessageBox, QInputDialog and QFileDialog.
class QtPrompter : public Prompter
{
public:
    int message(Kind kind, const QString &text, int buttons, const QString &caption, Button defaultButton) override;
    bool inputQuery(const QString &caption, const QString &prompt, QString &value) override;
    QString openFileName(const FileDialog &dialog) override;
    QString saveFileName(const FileDialog &dialog) override;
};

/*
 * Shows the prompter's boxes with Qt's standard dialogs, each parented to the active window.
 * message() translates the button flags into QMessageBox buttons and maps the pressed one back.
 * The file dialogs turn the FileDialog fields into QFileDialog settings and return the first
 * chosen path.
 */
#include "QtPrompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

int QtPrompter::message(Kind kind, const QString &text, int buttons, const QString &caption, Button defaultButton)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (kind) {
    case Kind::Error:
        icon = QMessageBox::Critical;
        break;
    case Kind::Warning:
        icon = QMessageBox::Warning;
        break;
    case Kind::Information:
        icon = QMessageBox::Information;
        break;
    case Kind::Confirmation:
        icon = QMessageBox::Question;
        break;
    case Kind::Plain:
        break;
    }
    QMessageBox box(icon, caption.isEmpty() ? QApplication::applicationName() : caption, text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    // Buttons are added in this order whatever the order of the flags, and the same table maps the
    // pressed button back to its flag.
    const struct {
        int ours;
        QMessageBox::StandardButton qt;
    } map[] = {
        {Yes, QMessageBox::Yes},       {No, QMessageBox::No},       {Ok, QMessageBox::Ok},
        {Cancel, QMessageBox::Cancel}, {Abort, QMessageBox::Abort}, {Retry, QMessageBox::Retry},
        {Ignore, QMessageBox::Ignore},
    };
    for (const auto &m : map) {
        if (buttons & m.ours) {
            box.addButton(m.qt);
            // A default that is not among the requested buttons is ignored, which leaves the
            // choice to the box.
            if (m.ours == defaultButton)
                box.setDefaultButton(m.qt);
        }
    }
    // A box asked for with no buttons still gets OK, so it can be closed.
    if (buttons == NoButton)
        box.addButton(QMessageBox::Ok);
    const int pressed = box.exec();
    for (const auto &m : map)
        if (pressed == m.qt)
            return m.ours;
    // A result that matches no mapped button counts as Cancel when Cancel was offered, else as Ok.
    // With Yes|No, that answer is Ok, a flag the caller did not offer.
    return (buttons & Cancel) ? Cancel : Ok;
}

bool QtPrompter::inputQuery(const QString &caption, const QString &prompt, QString &value)
{
    bool ok = false;
    // On cancel, ok stays false and value keeps its start text.
    const QString text = QInputDialog::getText(QApplication::activeWindow(), caption, prompt, QLineEdit::Normal, value,
                                               &ok);
    if (ok)
        value = text;
    return ok;
}

QString QtPrompter::openFileName(const FileDialog &dialog)
{
    QFileDialog fd(QApplication::activeWindow(), dialog.caption, dialog.directory, qtFileFilter(dialog.filter));
    fd.setAcceptMode(QFileDialog::AcceptOpen);
    // Only an existing file can be chosen.
    fd.setFileMode(QFileDialog::ExistingFile);
    if (!dialog.defaultSuffix.isEmpty())
        fd.setDefaultSuffix(dialog.defaultSuffix);
    if (!dialog.fileName.isEmpty())
        fd.selectFile(dialog.fileName);
    // Cancelling, or accepting without a selection, gives an empty string.
    return fd.exec() == QDialog::Accepted && !fd.selectedFiles().isEmpty() ? fd.selectedFiles().first() : QString();
}

QString QtPrompter::saveFileName(const FileDialog &dialog)
{
    QFileDialog fd(QApplication::activeWindow(), dialog.caption, dialog.directory, qtFileFilter(dialog.filter));
    fd.setAcceptMode(QFileDialog::AcceptSave);
    if (!dialog.overwritePrompt)
        fd.setOption(QFileDialog::DontConfirmOverwrite);
    if (!dialog.defaultSuffix.isEmpty())
        fd.setDefaultSuffix(dialog.defaultSuffix);
    if (!dialog.fileName.isEmpty())
        fd.selectFile(dialog.fileName);
    return fd.exec() == QDialog::Accepted && !fd.selectedFiles().isEmpty() ? fd.selectedFiles().first() : QString();
}

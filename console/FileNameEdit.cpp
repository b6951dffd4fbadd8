/*
 * Combines a line edit with a browse button. fileName reads the text either as an existing path or
 * as a command line whose first item is taken. browse seeds the prompter's open dialog with the
 * initial directory, the filter and the current fileName, writes a choice back with native
 * separators and always emits afterDialog.
 */
#include "FileNameEdit.h"

#include "Prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

FileNameEdit::FileNameEdit(QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
    , m_button(new QToolButton(this))
    , m_initialDir(QDir::rootPath())
    , m_filter(QStringLiteral("All Files (*)"))
{
    m_edit->setObjectName(QStringLiteral("FilenameEditText"));
    m_button->setObjectName(QStringLiteral("FilenameEditBrowse"));
    m_button->setText(QStringLiteral("..."));
    m_button->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    setFocusProxy(m_edit);

    connect(m_edit, &QLineEdit::textChanged, this, &FileNameEdit::textChanged);
    connect(m_button, &QToolButton::clicked, this, &FileNameEdit::browse);
}

QString FileNameEdit::text() const
{
    return m_edit->text();
}

void FileNameEdit::setText(const QString &text)
{
    m_edit->setText(text);
}

QString FileNameEdit::fileName() const
{
    const QString current = text();
    // Text naming an existing entry is returned whole, even with blanks or quotes in it.
    if (!current.isEmpty() && QFileInfo::exists(current))
        return current;
    return firstCommandLineItem(current);
}

QString FileNameEdit::firstCommandLineItem(const QString &text)
{
    int pos = 0;
    // Every character up to the space is a blank: `  "C:\Program Files\x.exe" -a` gives
    // `C:\Program Files\x.exe`, and an unclosed quote takes the rest of the text.
    while (pos < text.size() && text.at(pos) <= QLatin1Char(' '))
        ++pos;
    QString item;
    bool quoted = false;
    for (; pos < text.size(); ++pos) {
        const QChar c = text.at(pos);
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c <= QLatin1Char(' '))
            break;
        else
            item.append(c);
    }
    return item;
}

void FileNameEdit::browse()
{
    Prompter::FileDialog dialog;
    dialog.directory = m_initialDir;
    dialog.filter = m_filter;
    dialog.fileName = fileName();
    const QString chosen = Prompter::current().openFileName(dialog);
    // setText goes through the line edit, so textChanged is emitted through the connection made in
    // the constructor.
    if (!chosen.isEmpty())
        setText(QDir::toNativeSeparators(chosen));
    emit afterDialog(!chosen.isEmpty());
}

#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class QToolButton;

// A one-line edit for a file name with a browse button. The browse dialog
// goes through the prompter and starts in `initialDir`.
class FileNameEdit : public QWidget
{
    Q_OBJECT
public:
    explicit FileNameEdit(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);

    // The file the edit names: its text when an entry of that name exists,
    // otherwise the first item of the text read as a command line (blanks
    // separate items, double quotes group one and are dropped).
    QString fileName() const;
    static QString firstCommandLineItem(const QString &text);

    QString initialDir() const { return m_initialDir; }
    void setInitialDir(const QString &dir) { m_initialDir = dir; }
    QString filter() const { return m_filter; }
    void setFilter(const QString &filter) { m_filter = filter; }

    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *browseButton() const { return m_button; }

    // Opens the browse dialog; a chosen file becomes the text.
    void browse();

signals:
    // The text changed: typed, chosen in the dialog or set by the program.
    void textChanged(const QString &text);
    // The browse dialog closed; chosen is false when it was cancelled.
    void afterDialog(bool chosen);

private:
    QLineEdit *m_edit;
    QToolButton *m_button;
    QString m_initialDir;
    QString m_filter;
};

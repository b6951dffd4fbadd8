#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The about box: the picture and text shipped beside the program, the web
// site and support address of the settings group "About", the versions of
// the program and of the report library, and the system information tool.
// It closes only through OK.
class TAboutForm : public QDialog
{
    Q_OBJECT
public:
    // appDir: the program's folder, with a trailing separator; the picture,
    // the text and the report library are looked up there.
    explicit TAboutForm(const QString &appDir, QWidget *parent = nullptr);
    ~TAboutForm() override;

    QLabel *Image1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QLabel *WebLabel = nullptr;
    QLabel *TechSupLabel = nullptr;
    QLabel *RVersionLabel = nullptr;
    QLabel *VersionLabel = nullptr;
    QLabel *CopyrightLabel = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnSysInfo = nullptr;

    // The web site as a link the box opens: http or https only; invalid
    // for anything else.
    static QUrl webSiteUrl(const QString &text);
    // A mail to the address, the address kept whole (no added headers).
    static QUrl supportMailUrl(const QString &address);

public slots:
    void WebLabelClick();
    void TechSupLabelClick();
    void btnSysInfoClick();
    // Escape and close requests do nothing.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void readRegistry();
    void WebLabelMouseEnter(QLabel *label);
    void WebLabelMouseLeave(QLabel *label);

    QString m_appDir;
    QString m_version;
};

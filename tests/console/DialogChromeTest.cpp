#include "DialogChrome.h"
#include "HelpRouter.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

class DialogChromeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char *page : {"index.html", "keywords.html", "topic42.html"}) {
            QFile file(m_dir.filePath(QLatin1String(page)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("<html></html>");
        }
        m_router = std::make_unique<HelpRouter>(m_dir.filePath(QStringLiteral("index.html")));
        m_router->openPage = [this](const QUrl &page) { m_pages << page.fileName(); };
        m_router->watchApplication();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<HelpRouter> m_router;
    QStringList m_pages;
};

struct Dialog : QDialog
{
    explicit Dialog(int context)
    {
        auto *layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        layout->addWidget(edit);
        if (context)
            DialogChrome::setHelpContext(this, context);
        box = DialogChrome::addButtonBox(this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                                                   | QDialogButtonBox::Help);
    }
    QLineEdit *edit = nullptr;
    QDialogButtonBox *box = nullptr;
};

} // namespace

TEST_F(DialogChromeTest, HelpButtonAndF1ShowTheWindowsContext)
{
    Dialog dialog(42);
    dialog.show();
    dialog.box->button(QDialogButtonBox::Help)->click();
    QTest::keyClick(dialog.edit, Qt::Key_F1);
    EXPECT_EQ(m_pages, QStringList({"topic42.html", "topic42.html"}));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.edit->text(), QString());
}

TEST_F(DialogChromeTest, AWindowWithoutContextShowsNothing)
{
    Dialog dialog(0);
    dialog.show();
    dialog.box->button(QDialogButtonBox::Help)->click();
    QTest::keyClick(dialog.edit, Qt::Key_F1);
    EXPECT_TRUE(m_pages.isEmpty());
}

TEST_F(DialogChromeTest, ANestedContextWinsOverTheWindows)
{
    Dialog dialog(42);
    DialogChrome::setHelpContext(dialog.edit, 7);
    EXPECT_EQ(DialogChrome::helpContext(dialog.edit), 7);
    EXPECT_EQ(DialogChrome::helpContext(dialog.box), 42);
    QTest::keyClick(dialog.edit, Qt::Key_F1);
    EXPECT_EQ(m_pages, QStringList({"index.html"}));
}

TEST_F(DialogChromeTest, OkAcceptsAndCancelRejects)
{
    for (auto [button, result] : {std::pair{QDialogButtonBox::Ok, QDialog::Accepted},
                                  std::pair{QDialogButtonBox::Cancel, QDialog::Rejected}}) {
        Dialog dialog(42);
        dialog.show();
        dialog.setResult(-1);
        dialog.box->button(button)->click();
        EXPECT_EQ(dialog.result(), int(result));
        EXPECT_FALSE(dialog.isVisible());
    }
}

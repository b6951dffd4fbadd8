#include "StatusPanels.h"
#include "PlainText.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include <stdexcept>

TEST(StatusPanels, TextAndGaugePanelsKeepTheirValuesAndWidths)
{
    StatusPanels bar;
    EXPECT_EQ(bar.addTextPanel(150, QStringLiteral("Idle")), 0);
    EXPECT_EQ(bar.addGaugePanel(100, 0), 1);
    EXPECT_EQ(bar.addTextPanel(225, QStringLiteral("No Filter")), 2);
    ASSERT_EQ(bar.panelCount(), 3);
    EXPECT_EQ(bar.panelWidth(0), 150);
    EXPECT_EQ(bar.panelWidth(1), 100);
    EXPECT_EQ(bar.panelWidth(2), 225);
    EXPECT_FALSE(bar.isGauge(0));
    EXPECT_TRUE(bar.isGauge(1));

    bar.setPanelText(0, QStringLiteral("Locating Printers"));
    EXPECT_EQ(bar.panelText(0), QStringLiteral("Locating Printers"));
    EXPECT_EQ(bar.panelText(2), QStringLiteral("No Filter"));

    const struct {
        int in;
        int out;
    } gauges[] = {{0, 0}, {37, 37}, {100, 100}, {140, 100}, {-3, 0}};
    for (const auto &g : gauges) {
        bar.setGauge(1, g.in);
        EXPECT_EQ(bar.gauge(1), g.out) << g.in;
    }
    EXPECT_THROW(bar.setPanelText(3, QStringLiteral("x")), std::out_of_range);
}

TEST(StatusPanels, MovingGaugeRunsOnlyWhileEnabled)
{
    StatusPanels bar;
    bar.addTextPanel(150);
    const int index = bar.addMovingGaugePanel(100);
    auto *gauge = bar.findChild<QProgressBar *>();
    ASSERT_NE(gauge, nullptr);
    // Starts stopped: disabled, with a range that does not animate.
    EXPECT_FALSE(bar.isPanelEnabled(index));
    EXPECT_FALSE(bar.isMoving(index));
    EXPECT_EQ(gauge->maximum(), 100);

    bar.setPanelEnabled(index, true);
    EXPECT_TRUE(bar.isMoving(index));
    EXPECT_EQ(gauge->maximum(), 0);

    bar.setPanelEnabled(index, false);
    EXPECT_FALSE(bar.isMoving(index));
    EXPECT_EQ(gauge->maximum(), 100);

    // A disabled window around the bar does not stop a running gauge.
    QWidget window;
    bar.setParent(&window);
    bar.setPanelEnabled(index, true);
    window.setEnabled(false);
    EXPECT_TRUE(bar.isMoving(index));
    bar.setParent(nullptr);

    // A plain gauge and a text panel can be switched too, but never move.
    bar.setPanelEnabled(0, false);
    EXPECT_FALSE(bar.isPanelEnabled(0));
    EXPECT_FALSE(bar.isMoving(0));
}

// Panels show names and server replies, which may hold anything: a tag in
// them is shown, never obeyed.
TEST(StatusPanels, TextPanelsShowTheirTextAsItIs)
{
    StatusPanels bar;
    bar.addTextPanel(225, QStringLiteral("<i>Idle"));
    bar.addTextPanel(225);
    bar.resize(500, 30);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    for (const QString &text : {QStringLiteral("/tmp/<b>fw.bin"), QStringLiteral("550 <font color=red>x</font>")}) {
        bar.setPanelText(1, text);
        const QList<QLabel *> labels = bar.findChildren<QLabel *>();
        ASSERT_EQ(labels.size(), 2);
        for (QLabel *label : labels)
            EXPECT_TRUE(showsPlainText(*label)) << label->text().toStdString();
        EXPECT_EQ(bar.panelText(1), text);
    }
}

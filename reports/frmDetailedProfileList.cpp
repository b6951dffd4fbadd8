/*
 * Builds the detailed profile report: the constructor opens the query for all profiles,
 * filterByProfilePrefix swaps in a query limited to a name prefix, and definition() puts each
 * profile's settings under a header that repeats on each new page.
 */
#include "frmDetailedProfileList.h"

#include "SqlTexts.h"

using namespace Report;

TDetailedProfileListForm::TDetailedProfileListForm(TCoreForm &core)
    : TReportForm(core)
{
    openDataset(SqlTexts::ReportProfileListDetailed);
}

QString TDetailedProfileListForm::likePrefix(const QString &prefix)
{
    QString pattern;
    pattern.reserve(prefix.size() + 2);
    // A backslash goes before each backslash, % and _, so "a_b" becomes "a\_b" and then "a\_b%";
    // an empty prefix gives "%", which matches every name.
    for (const QChar c : prefix) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    return pattern + QLatin1Char('%');
}

void TDetailedProfileListForm::filterByProfilePrefix(const QString &prefix)
{
    // The open rows are closed before the prefix query opens, with the pattern passed as the
    // parameter named Prefix.
    closeDataset();
    openDataset(SqlTexts::ReportProfileListDetailedByPrefix, {{QStringLiteral("Prefix"), likePrefix(prefix)}});
}

Definition TDetailedProfileListForm::definition() const
{
    const TextStyle plain{10};

    Definition d;
    d.title = QStringLiteral("Detailed Profile List");
    d.groupColumn = QStringLiteral("ProfileName");

    Element description = Element::field(2.07, QStringLiteral("Desc"), TextStyle{13});
    description.wrapWidth = 4.98;
    // The description is read as rich text and wraps at a width of 4.98.
    description.richText = true;

    // Where a profile goes on over a page, the page names it and says so.
    Element name = Element::field(0.33, QStringLiteral("ProfileName"), plain);
    name.continuedMark = QStringLiteral("(continued)");

    Band header{BandKind::GroupHeader, 0.67, {name, description}};
    header.repeatOnNewPage = true;

    // A setting's value may be long; it wraps and the row grows.
    Element value = Element::field(2.73, QStringLiteral("ProfileValue"), plain);
    // The value runs from 2.73 out to 7.50, a wrap width of 4.77.
    value.wrapWidth = 7.50 - 2.73;

    d.bands = {
        {BandKind::Title, 0.57, {Element::label(2.53, d.title, TextStyle{12, false, false, Qt::blue})}},
        header,
        {BandKind::Detail, 0.33, {Element::field(1.20, QStringLiteral("OIDDesc"), plain), value}},
        pageFooterBand(0.14, 6.59),
    };
    return d;
}

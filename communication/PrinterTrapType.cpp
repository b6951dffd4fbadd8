/*
 * Maps a printer trap number to its notification text and to the mail-option column that switches
 * that mail on, both looked up in one constant table.
 */
#include "PrinterTrapType.h"

namespace {
struct TrapTypeInfo {
    int type;
    const char *column;
    const char *text;
};

// "Pritner Restarted" is how the printers' owners have always seen it.
constexpr TrapTypeInfo TrapTypes[] = {
    {ColdStart, "ColdStart", "Pritner Restarted"},
    {HeadUp, "HeadUp", "Head Is Up"},
    {NoPaper, "NoPaper", "Out of Media"},
    {Recalibrating, "Recalibrating", "Recalibrating"},
    {RecalFailed, "RecalFailed", "Recalibration Failed"},
    {RecalSucc, "RecalSucc", "Recalibration Successful"},
    {Online, "Online", "Printer Online"},
    {RibbonOut, "RibbonOut", "Out of Ribbon"},
};

// Scans the table in order and returns the first entry with that number. A number not in the
// table, such as 1, gives nullptr.
const TrapTypeInfo *find(int trapType)
{
    for (const TrapTypeInfo &info : TrapTypes)
        if (info.type == trapType)
            return &info;
    return nullptr;
}
} // namespace

QString trapMailText(int trapType)
{
    const TrapTypeInfo *info = find(trapType);
    // Because there is no entry for an unknown number, the result is a null QString, which the
    // header documents as empty.
    return info ? QString::fromLatin1(info->text) : QString();
}

QString trapOptionColumn(int trapType)
{
    const TrapTypeInfo *info = find(trapType);
    return info ? QString::fromLatin1(info->column) : QString();
}

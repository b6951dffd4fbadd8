#pragma once

#include "PrinterDialogSnmp.h"
#include "PrinterList.h"
#include "Settings.h"
#include "frmDMod.h"

class QWidget;

// What the menu command of a per-printer dialog does: the empty-list guard,
// then the dialog for the current printer with an SNMP manager of its own,
// shown modally and freed with its manager when it closes. Form takes
// (TDMod &, PrinterDialogSnmp &, extra..., QWidget *owner).
template <typename Form, typename... Extra> void showPrinterDialog(QWidget *owner, TDMod &dmod, const Extra &...extra)
{
    if (NoPrintersGuard(dmod))
        return;
    PrinterDialogSnmp snmp(*dmod.PrinterInfo, *dmod.CmtyNamesTable, Settings::snmpPort());
    Form form(dmod, snmp, extra..., owner);
    form.exec();
}

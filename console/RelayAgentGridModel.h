#pragma once

#include "FieldTitleModel.h"

// The relay-agent grid's view of the agent query: titles for the columns the
// grid shows. The source's header gives the field names.
class RelayAgentGridModel : public FieldTitleModel
{
    Q_OBJECT
public:
    struct Column {
        const char *field;
        const char *title;
    };

    explicit RelayAgentGridModel(QObject *parent = nullptr);

    // The grid's columns, left to right.
    static const QList<Column> &columns();
};

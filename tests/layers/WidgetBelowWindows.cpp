// Must not build: communication/ and the layers below it have no widgets.
#include "SnmpConversation.h"

#include <QWidget>

// Builds: the same include without widgets, so that the other probe fails
// for the widget include alone.
#include "SnmpConversation.h"

#include <QObject>

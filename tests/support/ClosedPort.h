#pragma once

#include <QtGlobal>

// A TCP port on 127.0.0.1 where nothing listens: one the system just handed
// out and that was closed again, so a connect to it is refused at once.
quint16 closedPort();

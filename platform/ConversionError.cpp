/*
 * Keeps the message twice: as a std::string for what() and as the QString returned by text().
 */
#include "ConversionError.h"

ConversionError::ConversionError(const QString &text)
    : std::runtime_error(text.toStdString())
    , m_text(text)
{
}

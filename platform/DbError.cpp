/*
 * Builds the exception, keeping the operator text and native code beside what().
 */
#include "DbError.h"

DbError::DbError(const QString &text, int nativeCode)
    : std::runtime_error(text.toStdString())
    , m_text(text)
    , m_nativeCode(nativeCode)
{
}

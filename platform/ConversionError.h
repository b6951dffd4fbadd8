#pragma once

#include <QString>
#include <stdexcept>

// A text that is no number of the expected kind, e.g.
// "'12a' is not a valid integer value".
class ConversionError : public std::runtime_error
{
public:
    explicit ConversionError(const QString &text);

    QString text() const { return m_text; }

private:
    QString m_text;
};

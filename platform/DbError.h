#pragma once

#include <QString>
#include <stdexcept>

// A database error as the console's callers see it: the text shown to the
// operator and the native code of the first error of the connection.
class DbError : public std::runtime_error
{
public:
    // The native code that a refused duplicate key carries (F9BBF9BB).
    static constexpr int DuplicateKeyCode = -105121349;

    explicit DbError(const QString &text, int nativeCode = 0);

    QString text() const { return m_text; }
    int nativeCode() const { return m_nativeCode; }
    bool isDuplicateKey() const { return m_nativeCode == DuplicateKeyCode; }

private:
    QString m_text;
    int m_nativeCode;
};

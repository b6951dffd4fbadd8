/*
 * Compares dataset values: numbers of any numeric QVariant type by value, integers exactly as
 * qint64 and mixed kinds as double, and other values by a text form. keyText() gives equal numbers
 * the same text, so 3 and 3.0 meet in a hash, while compare() orders with nulls first and texts
 * case-insensitively.
 */
#include "DatasetValues.h"

namespace DatasetValues {

bool isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    // Bool counts as a number, so true compares equal to 1.
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isIntegral(const QVariant &v)
{
    return isNumeric(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

QString keyText(const QVariant &v)
{
    if (isIntegral(v))
        return QString::number(v.toLongLong());
    if (isNumeric(v)) {
        const double d = v.toDouble();
        // A whole double prints as an integer, so 3.0 gives "3" like the integer 3; others keep 17
        // significant digits.
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    return v.toString();
}

bool same(const QVariant &a, const QVariant &b, Qt::CaseSensitivity cs)
{
    // Two nulls are the same; a null is never the same as a value.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (isNumeric(a) && isNumeric(b)) {
        if (isIntegral(a) && isIntegral(b))
            return a.toLongLong() == b.toLongLong();
        return a.toDouble() == b.toDouble();
    }
    // A number against a text compares by text form: 5 and "5" are the same.
    if (isNumeric(a) != isNumeric(b) && cs == Qt::CaseSensitive)
        return keyText(a) == keyText(b);
    return keyText(a).compare(keyText(b), cs) == 0;
}

bool identical(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    // The common case of a stored text: no text forms to make.
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return *static_cast<const QString *>(a.constData()) == *static_cast<const QString *>(b.constData());
    return same(a, b) && keyText(a) == keyText(b);
}

int compare(const QVariant &a, const QVariant &b)
{
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (isNumeric(a) && isNumeric(b)) {
        if (isIntegral(a) && isIntegral(b)) {
            const qint64 x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return QString::compare(*static_cast<const QString *>(a.constData()),
                                *static_cast<const QString *>(b.constData()), Qt::CaseInsensitive);
    // A number against a text falls back to comparing their text forms.
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

QVariant boolean(const QVariant &v)
{
    if (v.isNull())
        return v;
    return QVariant(v.toBool());
}

} // namespace DatasetValues

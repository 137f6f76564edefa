/*
 * Fetches numbered texts with their line-break marks expanded, and folds CR LF pairs back into
 * marks; a lone CR or LF stays.
 */
#include "core/message_table.h"

namespace {

const QChar kLineBreakMark(0x2020);

} // namespace

QString GetIntlString(int number)
{
    QString text = QString::fromUtf8(messageTextUtf8(number));
    text.replace(kLineBreakMark, QLatin1String("\r\n"));
    return text;
}

QString EncodeLineBreaks(const QString &text)
{
    QString result = text;
    result.replace(QLatin1String("\r\n"), QString(kLineBreakMark));
    return result;
}

/*
 * Passes one decoded input to the RTF reader, the plain text extractor and the recogniser,
 * ignoring what they return.
 */
#include "rtf_fuzz_harness.h"

#include "platform/rtf/rtf_reader.h"

#include <QTextDocument>

void RunRtfFuzzInput(const std::uint8_t *data, std::size_t size)
{
    // Latin-1 turns each byte into one character, zero bytes included.
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QTextDocument document;
    QString error;
    ReadRtf(text, document, &error);
    bool ok = false;
    RtfToPlainText(text, &ok);
    LooksLikeRtf(text);
}

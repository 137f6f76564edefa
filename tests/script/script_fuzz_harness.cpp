/*
 * Feeds one fuzz input to the keyword lookups, then the word reader, then the expression
 * evaluator. The first two work on the shared ScriptOptions, which is emptied before the evaluator
 * gets each decoded line.
 */
#include "script_fuzz_harness.h"

#include "core/script_options.h"
#include "core/startup_state.h"
#include "script/script_expression.h"
#include "script/script_file.h"

#include <QByteArray>

void RunScriptFuzzInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QStringList lines = DecodeScriptLines(bytes);
    ScriptOptions = lines;
    for (const char *keyword : {"BY", "WITH", "CI", "NBAR", "TABLE", "/", "ALL"}) {
        const QString word = QString::fromLatin1(keyword);
        FindKeywordValue(word);
        FindKeywordValueFirstItem(word);
        HasScriptKeyword(word, false);
        FindScriptKeyword(word);
    }
    // Ends at the first empty word, so words returned without using up the options would show as a
    // hang.
    while (!TakeNextScriptWord().isEmpty()) {
    }
    ScriptOptions.clear();
    // The evaluator of LET and IF reads the same outside text.
    for (const QString &line : lines)
        EvaluateExpression(line);
}

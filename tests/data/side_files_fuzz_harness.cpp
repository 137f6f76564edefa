/*
 * Decodes arbitrary bytes into lines once and hands the same lines to three parsers, turning each
 * parsed result back into lines so that the writers meet odd values too.
 */
#include "side_files_fuzz_harness.h"

#include "data/side_file_text.h"
#include "data/structure_file.h"
#include "data/value_labels_file.h"
#include "data/variable_sets.h"

#include <QByteArray>

void RunSideFilesFuzzInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QStringList lines = DecodeSideFileLines(bytes);
    // A refusal arrives as an exception and ends this input quietly; the written lines are not
    // compared.
    try {
        VariableInfoList variables;
        AccessRights rights;
        ApplyStructureLines(lines, variables, rights);
        StructureFileLines(variables, rights);
        ApplyValueLabelLines(lines, variables);
        ValueLabelFileLines(variables);
        VariableSetList sets;
        ParseVariableSetLines(lines, {QStringLiteral("AGE"), QStringLiteral("SEX")}, sets);
        VariableSetFileLines(sets);
    } catch (const std::exception &) {
    }
}

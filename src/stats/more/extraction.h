#pragma once
// Extraction: one number read from each of a run of notebook pages (found by
// a search text and a move of words or lines), summarised as a sampling
// distribution with the bootstrap's report pieces.
//
// The engine works on the pages' plain texts, handed in by the caller, so it
// needs no notebook; it fills CaseData/CaseCount with the collected values
// because the descriptive and percentile printers read them there.
#include "chartbook/graph_page.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

enum class ExtractionMove { WordsRight = 0, LinesUp = 1, LinesDown = 2 };

struct SearchHit
{
    int line = 0;           // index into the page's lines
    qsizetype position = 0; // 1-based column of the last search text; 0 when not found
};

// Splits the expression at "|"; each text advances the line index from where
// the previous one stopped to the first line containing it (case-sensitive).
// An empty text matches nothing.
SearchHit FindSearchLine(const QStringList &lines, const QString &expression);

// The candidate word of a page; nothing when the search fails or a line move
// leaves the page.
std::optional<QString> ExtractWord(const QStringList &lines, const QString &expression, int moves,
                                   ExtractionMove unit);

// A word as a number under the locale, with or without group separators, in
// the forms the report columns print (".25", "-.5", "1.235E+04").
std::optional<double> ParseExtractedNumber(const QString &word, const QLocale &locale = QLocale());

struct ExtractionInput
{
    QStringList pageTexts;   // page p is pageTexts[p - 1], in the notebook's page order
    int firstPage = 1;
    int repeat = 100;
    QString search = QStringLiteral("Mean");
    int moves = 1;
    ExtractionMove unit = ExtractionMove::WordsRight;
    QString description = QStringLiteral("Mean");
    bool descriptive = true;
    bool confidence = true;
    double confidenceWidth = 90;
    bool percentiles = false;
    int tiles = 4;
    bool histogram = true;
    int bars = 10;
    bool normalCurve = true;
    QLocale locale;
};

struct ExtractionResult
{
    std::vector<double> values;  // sorted
    int notNumeric = 0;
    int decimals = 3;
    std::optional<GraphPage> histogram;
};

// The title of the page (text 1011 + description).
QString ExtractionTitle(const ExtractionInput &input);
// Appends the report (after the caller's heading) to PageLines.
ExtractionResult RunExtraction(const ExtractionInput &input);

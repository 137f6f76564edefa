/*
 * Runs two command-line tools and picks their text output apart with regular expressions to fill a
 * PdfProbe. ProbePdf asks pdfinfo first and gives up with ok still false when that yields nothing;
 * the word boxes from pdftotext then fill layout page by page. PopplerAvailable can tell
 * beforehand whether both tools are installed, because runTool answers a missing tool as it does a
 * failed one, with an empty string.
 */
#pragma once
// What poppler's pdfinfo and pdftotext say of a PDF file: its pages, page
// size and title, and where each word stands on each page.
#include <QPointF>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <vector>

struct PdfWord
{
    QString text;
    double x = 0, y = 0;  // centre, in points from the top left
};

struct PdfPage
{
    double width = 0, height = 0;
    std::vector<PdfWord> words;

    // The word's centre as fractions of the page; x = -1 when absent.
    QPointF where(const QString &word) const
    {
        // Whole words are compared, and the first match wins when a word stands on the page more
        // than once.
        for (const PdfWord &w : words)
            if (w.text == word)
                return {w.x / width, w.y / height};
        return {-1, -1};
    }
};

struct PdfProbe
{
    // True once pdfinfo has answered; layout stays empty if pdftotext gives no output.
    bool ok = false;
    int pages = 0;
    QString title;
    std::vector<PdfPage> layout;
};

inline bool PopplerAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

inline QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // The wait also fails when the program could not be started, so that case needs no check of
    // its own.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline PdfProbe ProbePdf(const QString &file)
{
    PdfProbe probe;
    const QString info = runTool(QStringLiteral("pdfinfo"), {file});
    if (info.isEmpty())
        return probe;
    const auto field = [&info](const QString &name) {
        // The multiline option makes ^ and $ match at line ends, so a field is found on whichever
        // line it starts.
        const QRegularExpression re(QStringLiteral("^%1:\\s*(.*)$").arg(name), QRegularExpression::MultilineOption);
        const auto m = re.match(info);
        return m.hasMatch() ? m.captured(1).trimmed() : QString();
    };
    probe.pages = field(QStringLiteral("Pages")).toInt();
    probe.title = field(QStringLiteral("Title"));
    const QString bbox = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    // A page's words spread over several lines, so the dot has to match line breaks too. The lazy
    // .*? stops at the first closing tag; a greedy one would swallow the later pages.
    const QRegularExpression pageRe(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">(.*?)</page>"),
                                    QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression wordRe(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    for (auto pages = pageRe.globalMatch(bbox); pages.hasNext();) {
        const auto p = pages.next();
        PdfPage page;
        page.width = p.captured(1).toDouble();
        page.height = p.captured(2).toDouble();
        // The search is limited to the text inside this page's tags, which ties the words to their
        // page.
        for (auto words = wordRe.globalMatch(p.captured(3)); words.hasNext();) {
            const auto w = words.next();
            page.words.push_back({w.captured(5), (w.captured(1).toDouble() + w.captured(3).toDouble()) / 2,
                                  (w.captured(2).toDouble() + w.captured(4).toDouble()) / 2});
        }
        probe.layout.push_back(page);
    }
    probe.ok = true;
    return probe;
}

/*
 * Turns RTF source into a QTextDocument in a single pass. parse walks the characters, saves the
 * formatting state at "{" and restores it at "}", and hands control words and symbols to their own
 * methods. Characters from all of these meet in emitChar, which sends them to the font table, the
 * colour table, nowhere, or the document. Document text is gathered into runs of one look, and
 * flushText must write the run out before the cursor moves. Table cells and rows are opened only
 * once further content needs them.
 */
#include "platform/rtf/rtf_reader.h"

#include "platform/codepage.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QSet>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <vector>

namespace {

// Held in the group state, so the end of a group returns to the outer destination by itself.
enum class Destination { Text, FontTable, ColorTable, Skip };

// Copied at "{" and put back at "}", so whatever a group changes ends with it. The defaults are
// also what \plain returns to.
struct GroupState
{
    Destination destination = Destination::Text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int font = -1;           // index into the font table, -1 = \deff
    int halfPoints = 24;     // \fs
    int foreground = 0;      // colour table entries; 0 = automatic
    int background = 0;
    int unicodeSkip = 1;     // \uc

    // Same character formatting (the destination and \uc aside).
    bool sameLook(const GroupState &o) const
    {
        // Compares table indexes, not what they resolve to: two numbers that name the same font
        // still split a run.
        return bold == o.bold && italic == o.italic && underline == o.underline && strike == o.strike
               && font == o.font && halfPoints == o.halfPoints && foreground == o.foreground
               && background == o.background;
    }
};

// Destinations that hold no text of the document.
const QSet<QString> &skippedDestinations()
{
    // controlWord looks words up here wherever they stand in a group, not only at its start. The
    // remainder of that group is then skipped.
    static const QSet<QString> names = {
        QStringLiteral("stylesheet"),  QStringLiteral("info"),        QStringLiteral("pict"),
        QStringLiteral("object"),      QStringLiteral("header"),      QStringLiteral("headerl"),
        QStringLiteral("headerr"),     QStringLiteral("headerf"),     QStringLiteral("footer"),
        QStringLiteral("footerl"),     QStringLiteral("footerr"),     QStringLiteral("footerf"),
        QStringLiteral("footnote"),    QStringLiteral("annotation"),  QStringLiteral("fldinst"),
        QStringLiteral("listtable"),   QStringLiteral("listoverridetable"), QStringLiteral("rsidtbl"),
        QStringLiteral("generator"),   QStringLiteral("themedata"),   QStringLiteral("colorschememapping"),
        QStringLiteral("latentstyles"), QStringLiteral("datastore"),  QStringLiteral("xmlnstbl"),
        QStringLiteral("revtbl"),      QStringLiteral("filetbl"),     QStringLiteral("pgdsctbl"),
        QStringLiteral("nonshppict"),  QStringLiteral("shp"),         QStringLiteral("private"),
        QStringLiteral("mmathPr"),     QStringLiteral("operator"),    QStringLiteral("author"),
        QStringLiteral("title"),       QStringLiteral("subject"),     QStringLiteral("keywords"),
        QStringLiteral("comment"),     QStringLiteral("doccomm"),     QStringLiteral("bkmkstart"),
        QStringLiteral("bkmkend"),
    };
    return names;
}

// Control words that stand for one character.
const QHash<QString, char16_t> &symbolWords()
{
    // 0x2028 is Unicode's line separator, which Qt shows as a line break within the paragraph, so
    // \line does not start a new block.
    static const QHash<QString, char16_t> words = {
        {QStringLiteral("tab"), u'\t'},         {QStringLiteral("emdash"), 0x2014},
        {QStringLiteral("endash"), 0x2013},     {QStringLiteral("bullet"), 0x2022},
        {QStringLiteral("lquote"), 0x2018},     {QStringLiteral("rquote"), 0x2019},
        {QStringLiteral("ldblquote"), 0x201C},  {QStringLiteral("rdblquote"), 0x201D},
        {QStringLiteral("emspace"), 0x2003},    {QStringLiteral("enspace"), 0x2002},
        {QStringLiteral("line"), 0x2028},
    };
    return words;
}

// Meant for one parse per object, since nothing resets its fields. The source is only viewed and
// the document referenced, so both must outlive the parser.
class RtfParser
{
public:
    RtfParser(QStringView source, QTextDocument &document)
        : m_src(source), m_doc(document), m_cursor(&document)
    {
    }

    bool parse(QString &error);

private:
    // Gives a null character at the end, so comparing it with "-" or a blank simply fails there.
    QChar peek() const { return m_pos < m_src.size() ? m_src.at(m_pos) : QChar(); }
    bool atEnd() const { return m_pos >= m_src.size(); }

    void controlWord(const QString &word, bool hasParam, int param);
    void controlSymbol(QChar c);
    void character(char16_t c);
    void emitChar(char16_t c);
    void flushText();
    void newParagraph();
    QTextCharFormat formatOf(const GroupState &state) const;

    // Tables: paragraphs marked \intbl go into the cells of a QTextTable,
    // \cell moves to the next cell, \row ends the row; the next paragraph
    // without \intbl ends the table.
    void placeText();
    void enterTable();
    void leaveTable();
    void endCell();
    void endRow();

    QStringView m_src;
    qsizetype m_pos = 0;
    QTextDocument &m_doc;
    QTextCursor m_cursor;

    // The states of the enclosing groups, innermost last; m_state itself is the current one.
    std::vector<GroupState> m_stack;
    GroupState m_state;
    bool m_groupStart = false;     // right after "{": a destination word may follow
    bool m_ignorable = false;      // "\*" seen at the group's start
    int m_pendingSkip = 0;         // characters still to skip after \uN
    int m_defaultFont = 0;

    QHash<int, QString> m_fonts;
    // Number from the latest \f in the font table; while it is -1, a font name is read but not
    // stored.
    int m_fontDefinition = -1;
    QString m_fontName;
    QList<QColor> m_colors;        // entry 0 = automatic (invalid colour)
    int m_red = 0, m_green = 0, m_blue = 0;
    // Tells an entry without components, which means automatic, from an explicit black such as
    // \red0\green0\blue0.
    bool m_colorTouched = false;

    QString m_text;                // run of text in the look of m_runState
    // Meaningful only while m_text holds something; emitChar sets it with the first character of a
    // run.
    GroupState m_runState;

    bool m_inTableParagraph = false;  // \intbl since the last \pard
    int m_rowCells = 0;               // \cellx of the current row definition
    // Null outside a table. The document owns the table; leaving it only drops this pointer.
    QTextTable *m_table = nullptr;
    int m_row = 0, m_column = 0;
    bool m_rowEnded = false;          // \row seen: a new row on more content
    bool m_cellEnded = false;         // \cell seen: the next cell on more content
};

// Cells a table may grow to: past it, what follows stays in the last cell,
// so a short damaged text cannot make a huge table.
constexpr int kMaxRtfTableCells = 100000;

QTextCharFormat RtfParser::formatOf(const GroupState &state) const
{
    QTextCharFormat format;
    // Looked up when the run is written, not when \f is read, so the run uses the font table and
    // \deff as they stand by then.
    const int font = state.font < 0 ? m_defaultFont : state.font;
    const auto it = m_fonts.constFind(font);
    // An unknown number or an empty name sets no family, which leaves the document's default font.
    if (it != m_fonts.constEnd() && !it.value().isEmpty())
        format.setFontFamilies({it.value()});
    // RTF counts half points: 24 gives 12 pt, 25 gives 12.5 pt.
    format.setFontPointSize(state.halfPoints > 0 ? state.halfPoints / 2.0 : 12.0);
    if (state.bold)
        format.setFontWeight(QFont::Bold);
    if (state.italic)
        format.setFontItalic(true);
    if (state.underline)
        format.setFontUnderline(true);
    if (state.strike)
        format.setFontStrikeOut(true);
    // Index 0, a negative one and one past the table all leave the colour unset, so controlWord
    // can store the number unchecked.
    if (state.foreground > 0 && state.foreground < m_colors.size() && m_colors.at(state.foreground).isValid())
        format.setForeground(m_colors.at(state.foreground));
    if (state.background > 0 && state.background < m_colors.size() && m_colors.at(state.background).isValid())
        format.setBackground(m_colors.at(state.background));
    return format;
}

// Writes with m_runState, not m_state, because the formatting has often changed by the time the
// run is written.
void RtfParser::flushText()
{
    if (m_text.isEmpty())
        return;
    m_cursor.insertText(m_text, formatOf(m_runState));
    m_text.clear();
}

void RtfParser::newParagraph()
{
    // Done first so that an empty paragraph, too, enters or leaves the table before its block is
    // inserted.
    placeText();
    flushText();
    // A fresh block format keeps the new paragraph from inheriting that of the block before.
    m_cursor.insertBlock(QTextBlockFormat(), formatOf(m_state));
}

// Moves the cursor to where the next content belongs. In "\trowd\cellx1\cellx2\intbl A\cell
// B\cell\row\pard C", A creates a table of two columns, B moves on to the second, and C, coming
// after \row without \intbl, leaves the table.
void RtfParser::placeText()
{
    // Inside an unfinished row text stays in the table, \intbl or not.
    if (m_inTableParagraph || (m_table && !m_rowEnded))
        enterTable();
    else if (m_table)
        leaveTable();
}

// Carries out the move that \cell or \row only noted. When neither is pending, the cursor stays
// where it is.
void RtfParser::enterTable()
{
    if (!m_table) {
        flushText();
        // The first row's \cellx count sets the width, kept between 1 and 256; a row without any
        // \cellx starts with one column.
        m_table = m_cursor.insertTable(1, qBound(1, m_rowCells, 256));
        m_row = m_column = 0;
        m_rowEnded = m_cellEnded = false;
        m_cursor = m_table->cellAt(0, 0).firstCursorPosition();
        return;
    }
    const qint64 cells = qint64(m_table->rows()) * m_table->columns();
    // Checked before m_cellEnded and clears both, so that the \cell just before \row does not add
    // an empty column.
    if (m_rowEnded) {
        flushText();
        m_rowEnded = m_cellEnded = false;
        // With 4 columns, row 25,000 brings the table to exactly 100,000 cells and is still added.
        // The next one is refused, row and column stay as they are, and the text goes on at the
        // end of the current cell.
        if (cells + m_table->columns() <= kMaxRtfTableCells) {
            m_table->appendRows(1);
            ++m_row;
            m_column = 0;
        }
        m_cursor = m_table->cellAt(m_row, m_column).lastCursorPosition();
    } else if (m_cellEnded) {
        flushText();
        m_cellEnded = false;
        // A row with more cells than the table is wide widens all rows: a fourth column on 10 rows
        // of 3 raises the count from 30 to 40 cells, which is why the row count is added in the
        // check.
        if (m_column + 1 < m_table->columns()) {
            ++m_column;
        } else if (cells + m_table->rows() <= kMaxRtfTableCells) {
            m_table->appendColumns(1);
            ++m_column;
        }
        m_cursor = m_table->cellAt(m_row, m_column).lastCursorPosition();
    }
}

void RtfParser::leaveTable()
{
    // The run still belongs to the last cell, so it is written before the cursor moves out.
    flushText();
    // A document always holds a block after a table.
    m_cursor.setPosition(m_table->lastPosition() + 1);
    m_table = nullptr;
}

void RtfParser::endCell()
{
    // Carries out the previous \cell first, so in "A\cell\cell" the second one moves on and leaves
    // an empty cell. It also opens a table for a \cell that comes without \intbl.
    enterTable();
    flushText();
    m_cellEnded = true;
}

void RtfParser::endRow()
{
    // Outside a table \row just ends a paragraph.
    if (!m_table) {
        newParagraph();
        return;
    }
    flushText();
    // The next row is added only when content for it arrives, so the last \row leaves no empty row
    // behind.
    m_rowEnded = true;
}

void RtfParser::emitChar(char16_t c)
{
    if (m_pendingSkip > 0) {
        --m_pendingSkip;
        return;
    }
    switch (m_state.destination) {
    case Destination::Skip:
        return;
    case Destination::FontTable:
        // A semicolon ends an entry: after \f0, "Arial;" stores "Arial" as font 0.
        if (c == u';') {
            if (m_fontDefinition >= 0)
                m_fonts.insert(m_fontDefinition, m_fontName.trimmed());
            m_fontName.clear();
        } else {
            m_fontName += QChar(c);
        }
        return;
    case Destination::ColorTable:
        if (c == u';') {
            // Each semicolon adds an entry, even an empty one. In
            // "{\colortbl;\red255\green0\blue0;}" entry 0 becomes the automatic colour and entry 1
            // red, so \cf1 means red.
            m_colors.append(m_colorTouched ? QColor(m_red, m_green, m_blue) : QColor());
            m_red = m_green = m_blue = 0;
            m_colorTouched = false;
        }
        return;
    case Destination::Text:
        break;
    }
    // Has to come before the look is compared: it may write out the old run and move the cursor,
    // after which the new character starts a run of its own.
    placeText();
    if (!m_text.isEmpty() && !m_state.sameLook(m_runState))
        flushText();
    if (m_text.isEmpty())
        m_runState = m_state;
    m_text += QChar(c);
}

void RtfParser::character(char16_t c)
{
    // Line breaks in the source only lay out the file; paragraphs come from \par and its like.
    if (c == u'\r' || c == u'\n')
        return;
    emitChar(c);
}

void RtfParser::controlSymbol(QChar c)
{
    switch (c.unicode()) {
    case u'\\':
    case u'{':
    case u'}':
        emitChar(c.unicode());
        break;
    case u'~':
        // A no-break space; the next case gives a no-break hyphen.
        emitChar(0x00A0);
        break;
    case u'_':
        emitChar(0x2011);
        break;
    case u'\r':
    case u'\n':
        if (m_state.destination == Destination::Text && m_pendingSkip == 0)
            newParagraph();
        break;
    case u'*':
        // Only noted here. controlWord acts on it if the next word is still the first of its
        // group.
        m_ignorable = true;
        break;
    default:
        break;  // "\-" (optional hyphen), "\:" and unknown symbols
    }
}

void RtfParser::controlWord(const QString &word, bool hasParam, int param)
{
    // Saved and cleared at once, so only the first word after "{" can be taken as an ignorable
    // destination.
    const bool groupStart = m_groupStart;
    m_groupStart = false;
    // A bare \b and \b1 switch on, \b0 switches off.
    const bool on = !hasParam || param != 0;

    if (word == QLatin1String("fonttbl")) {
        m_state.destination = Destination::FontTable;
        return;
    }
    if (word == QLatin1String("colortbl")) {
        m_state.destination = Destination::ColorTable;
        return;
    }
    // Any word marked by "\*" that was not handled above is skipped with its group. The font and
    // colour tables are tested earlier, so they are read even with the mark.
    if (skippedDestinations().contains(word) || (groupStart && m_ignorable)) {
        m_state.destination = Destination::Skip;
        return;
    }
    if (m_state.destination == Destination::FontTable) {
        if (word == QLatin1String("f") && hasParam) {
            m_fontDefinition = param;
            // Discards anything left from an entry that was not ended by a semicolon.
            m_fontName.clear();
        }
        return;
    }
    if (m_state.destination == Destination::ColorTable) {
        if (word == QLatin1String("red")) {
            m_red = qBound(0, param, 255);
            m_colorTouched = true;
        } else if (word == QLatin1String("green")) {
            m_green = qBound(0, param, 255);
            m_colorTouched = true;
        } else if (word == QLatin1String("blue")) {
            m_blue = qBound(0, param, 255);
            m_colorTouched = true;
        }
        return;
    }

    if (word == QLatin1String("u") && hasParam) {
        const char16_t c = char16_t(param < 0 ? param + 65536 : param);
        m_pendingSkip = 0;
        emitChar(c);
        m_pendingSkip = m_state.unicodeSkip;
        return;
    }
    if (m_pendingSkip > 0) {
        // a control word in the fallback of \u counts as one character
        --m_pendingSkip;
        return;
    }
    // Section and page breaks are reduced to paragraph ends.
    if (word == QLatin1String("par") || word == QLatin1String("sect") || word == QLatin1String("page")) {
        if (m_state.destination == Destination::Text)
            newParagraph();
        return;
    }
    // Skipped groups pass this block by but still run on to the end of the method, where \bin
    // steps over binary data whose bytes could look like braces.
    if (m_state.destination == Destination::Text) {
        if (word == QLatin1String("cell")) {
            endCell();
            return;
        }
        if (word == QLatin1String("row")) {
            endRow();
            return;
        }
        if (word == QLatin1String("intbl")) {
            // Holds until \pard, across paragraphs and rows and beyond the end of the group, since
            // it is not part of GroupState.
            m_inTableParagraph = true;
            return;
        }
        if (word == QLatin1String("pard")) {
            m_inTableParagraph = false;
            return;
        }
        if (word == QLatin1String("trowd")) {
            // The count matters only when a table is created; later rows widen it through
            // enterTable if they need to.
            m_rowCells = 0;
            return;
        }
        if (word == QLatin1String("cellx")) {
            ++m_rowCells;
            return;
        }
    }
    const auto symbol = symbolWords().constFind(word);
    if (symbol != symbolWords().constEnd()) {
        emitChar(symbol.value());
        return;
    }
    if (word == QLatin1String("plain")) {
        const Destination destination = m_state.destination;
        const int skip = m_state.unicodeSkip;
        m_state = GroupState();
        m_state.destination = destination;
        m_state.unicodeSkip = skip;
    } else if (word == QLatin1String("b")) {
        m_state.bold = on;
    } else if (word == QLatin1String("i")) {
        m_state.italic = on;
    } else if (word == QLatin1String("ul")) {
        m_state.underline = on;
    } else if (word == QLatin1String("ulnone")) {
        m_state.underline = false;
    } else if (word == QLatin1String("strike")) {
        m_state.strike = on;
    } else if (word == QLatin1String("f") && hasParam) {
        m_state.font = param;
    } else if (word == QLatin1String("fs") && hasParam) {
        // Bounds the size to between 1 and 1638 points.
        m_state.halfPoints = qBound(2, param, 3276);
    } else if (word == QLatin1String("cf") && hasParam) {
        m_state.foreground = param;
    } else if ((word == QLatin1String("highlight") || word == QLatin1String("cb")) && hasParam) {
        m_state.background = param;
    } else if (word == QLatin1String("uc") && hasParam) {
        m_state.unicodeSkip = qBound(0, param, 16);
    } else if (word == QLatin1String("deff") && hasParam) {
        // Kept for the whole parse rather than per group, and used for runs that have no \f of
        // their own.
        m_defaultFont = param;
    } else if (word == QLatin1String("bin") && hasParam && param > 0) {
        // binary data: skipped unread
        m_pos = qMin<qsizetype>(m_src.size(), m_pos + param);
    }
    // everything else: ignored
}

// Reads one group, the outermost, and ignores what follows its closing brace. On failure the
// document may already hold part of the text, which ReadRtf clears.
bool RtfParser::parse(QString &error)
{
    qsizetype start = 0;
    while (start < m_src.size() && m_src.at(start).isSpace())
        ++start;
    // Leading white space is allowed, and the version digit after \rtf is not checked.
    if (!m_src.mid(start).startsWith(QLatin1String("{\\rtf"))) {
        error = QStringLiteral("not an RTF document");
        return false;
    }
    m_pos = start;
    bool closed = false;
    int depth = 0;

    while (!atEnd()) {
        const QChar c = m_src.at(m_pos++);
        if (c == u'{') {
            // Bounds the stack of saved states, whatever the input holds.
            if (depth >= kMaxRtfDepth) {
                error = QStringLiteral("groups nested too deeply");
                return false;
            }
            m_stack.push_back(m_state);
            ++depth;
            m_groupStart = true;
            m_ignorable = false;
            continue;
        }
        if (c == u'}') {
            if (depth == 0) {
                error = QStringLiteral("unbalanced braces");
                return false;
            }
            // Has to run before the state is restored, while the destination still says FontTable.
            // It covers entries such as "{\f0 Arial}".
            if (m_state.destination == Destination::FontTable && m_fontDefinition >= 0
                && !m_fontName.trimmed().isEmpty()) {
                // an entry closed without ";"
                m_fonts.insert(m_fontDefinition, m_fontName.trimmed());
                m_fontName.clear();
            }
            // Text still waiting in m_text is not affected, as it carries its look in m_runState.
            m_state = m_stack.back();
            m_stack.pop_back();
            --depth;
            m_groupStart = false;
            m_ignorable = false;
            if (depth == 0) {
                closed = true;
                break;
            }
            continue;
        }
        if (c == u'\\') {
            if (atEnd())
                break;
            const QChar next = m_src.at(m_pos);
            if (next.isLetter() && next.unicode() < 128) {
                qsizetype wordStart = m_pos;
                // A word takes at most 32 letters; further ones are read as what follows the word.
                while (!atEnd() && m_src.at(m_pos).unicode() < 128 && m_src.at(m_pos).isLetter() && m_pos - wordStart < 32)
                    ++m_pos;
                const QString word = m_src.mid(wordStart, m_pos - wordStart).toString();
                bool hasParam = false;
                bool negative = false;
                long long value = 0;
                if (peek() == u'-') {
                    negative = true;
                    ++m_pos;
                }
                int digits = 0;
                while (!atEnd() && m_src.at(m_pos).isDigit() && m_src.at(m_pos).unicode() < 128) {
                    // Digits beyond the tenth are consumed but not counted, so the number cannot
                    // overflow before it is bounded below.
                    if (digits < 10)
                        value = value * 10 + (m_src.at(m_pos).unicode() - u'0');
                    ++digits;
                    ++m_pos;
                }
                hasParam = digits > 0;
                if (negative && !hasParam)
                    --m_pos;  // a lone "-" is text, not part of the word
                // One blank after a control word only ends it and is not text; a second blank
                // would be.
                if (peek() == u' ')
                    ++m_pos;
                // The two limits mirror each other, so the result fits an int with either sign.
                value = qBound<long long>(-2147483647LL, negative ? -value : value, 2147483647LL);
                controlWord(word, hasParam, int(value));
            } else if (next == u'\'') {
                ++m_pos;
                bool ok = false;
                const int byte = m_src.mid(m_pos, 2).toString().toInt(&ok, 16);
                // Moves past both digits even if they are not hexadecimal, in which case nothing
                // is emitted.
                m_pos = qMin<qsizetype>(m_src.size(), m_pos + 2);
                m_groupStart = false;
                if (ok)
                    emitChar(char16_t(codepage::toUnicode(static_cast<unsigned char>(byte))));
            } else {
                ++m_pos;
                // "\*" leaves the group start open, so the word after it still counts as the
                // group's first; any other symbol closes it.
                const bool keepGroupStart = next == u'*';
                controlSymbol(next);
                m_groupStart = keepGroupStart && m_groupStart;
            }
            continue;
        }
        m_groupStart = false;
        if (m_pendingSkip > 0 && (c == u'\r' || c == u'\n'))
            continue;
        character(c.unicode());
    }
    // Input that is cut short counts as an error, even if all the text read so far was sound.
    if (!closed) {
        error = QStringLiteral("the document ends inside a group");
        return false;
    }
    // The last run has no later change of look or paragraph to push it out.
    flushText();
    return true;
}

} // namespace

// On failure the document is left empty rather than half filled. The error text is written only
// then and is otherwise left as it was.
bool ReadRtf(QStringView source, QTextDocument &document, QString *error)
{
    document.clear();
    QString reason;
    bool ok = false;
    {
        // The inner block destroys the parser, and its cursor with it, before the document may be
        // cleared again.
        RtfParser parser(source, document);
        ok = parser.parse(reason);
    }
    if (!ok) {
        document.clear();
        if (error)
            *error = reason;
    }
    return ok;
}

// An empty result can also come from a valid document without text; ok tells the two apart.
QString RtfToPlainText(QStringView source, bool *ok)
{
    QTextDocument document;
    const bool read = ReadRtf(source, document);
    if (ok)
        *ok = read;
    return read ? document.toPlainText() : QString();
}

bool LooksLikeRtf(QStringView text)
{
    // The mark is six characters long, so within the first ten it may begin after up to four
    // others. This is only a quick guess: it wants the digit 1, which parse does not, and accepts
    // leading characters that parse would refuse.
    return text.left(10).contains(QLatin1String("{\\rtf1"));
}

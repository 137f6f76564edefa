#include "platform/rtf/rtf_bookmarks.h"

#include <cctype>

namespace rtf {

namespace {

// Whether a bookmark group starts at i: "{", optional blanks, "\*", then
// "\bkmkstart" or "\bkmkend" ending the control word.
bool bookmarkAt(const QByteArray &rtf, qsizetype i)
{
    if (rtf.at(i) != '{')
        return false;
    qsizetype p = i + 1;
    auto skipSpace = [&] {
        while (p < rtf.size() && (rtf.at(p) == ' ' || rtf.at(p) == '\r' || rtf.at(p) == '\n'))
            ++p;
    };
    skipSpace();
    if (rtf.mid(p, 2) != "\\*")
        return false;
    p += 2;
    skipSpace();
    for (const char *word : {"\\bkmkstart", "\\bkmkend"}) {
        const QByteArray w(word);
        if (rtf.mid(p, w.size()) == w) {
            const qsizetype end = p + w.size();
            return end >= rtf.size() || !std::isalpha(static_cast<unsigned char>(rtf.at(end)));
        }
    }
    return false;
}

} // namespace

QByteArray removeBookmarks(const QByteArray &rtf)
{
    QByteArray out;
    out.reserve(rtf.size());
    qsizetype i = 0;
    while (i < rtf.size()) {
        const char c = rtf.at(i);
        if (c == '\\' && i + 1 < rtf.size()) {
            // An escaped character or the start of a control word: copied as it is.
            out += c;
            out += rtf.at(i + 1);
            i += 2;
            continue;
        }
        if (c == '{' && bookmarkAt(rtf, i)) {
            int depth = 0;
            while (i < rtf.size()) {
                const char d = rtf.at(i);
                if (d == '\\') {
                    i += 2;
                    continue;
                }
                if (d == '{')
                    ++depth;
                else if (d == '}' && --depth == 0) {
                    ++i;
                    break;
                }
                ++i;
            }
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace rtf

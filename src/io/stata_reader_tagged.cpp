// The description of a tagged Stata file (release 117 or 118), read in the
// published order: the header, the map, then each section at the position
// the map gives, its opening tag checked there. The characteristics and
// the observations are jumped over; the long-string section is indexed in
// one pass over the mapped bytes.
#include "io/stata_reader.h"

#include <algorithm>

namespace {

// Byte widths that differ between the two tagged releases. The sections and their order are the
// same in both, so readTagged runs one path and takes the sizes from here; a width that is off by
// one shifts the reads after it and shows up as a missing closing tag.
struct Widths
{
    int nBytes;        // N
    int labelLength;   // length of the data label
    int name;          // variable and value-label names
    int format;
    int varLabel;
    int gsoObs;        // o of a GSO header
};

constexpr Widths kWidths117{4, 1, 33, 49, 81, 4};
constexpr Widths kWidths118{8, 2, 129, 57, 321, 8};

// Fills the storage type, the width in the observation and both type codes from a tagged code, and
// returns false for a code it does not know. The one-byte code is filled as well because the
// release 113 writer stores that one.
bool setStorageTagged(TVarInfo &var, std::uint16_t code)
{
    var.vtypew = code;
    if (code >= 1 && code <= 2045) {
        var.VarType = vtString;
        var.vsize = code;
        // The one-byte code gives strings 1 to 244 and numbers 251 to 255, so a wider string is
        // held at 244 there while vsize keeps the real width: code 300 gives vsize 300 and vtypew8
        // 244.
        var.vtypew8 = static_cast<std::uint8_t>(std::min<int>(code, 244));
        return true;
    }
    switch (code) {
    // The observation holds an 8-byte reference (v, o) and not the text, which lies in a GSO of
    // the long-string section; hence the size of 8.
    case 32768: var.VarType = vtStringL; var.vsize = 8; var.vtypew8 = 244; return true;
    case 65526: var.VarType = vtDouble; var.vsize = 8; var.vtypew8 = 255; return true;
    case 65527: var.VarType = vtFloat; var.vsize = 4; var.vtypew8 = 254; return true;
    case 65528: var.VarType = vtLongInt; var.vsize = 4; var.vtypew8 = 253; return true;
    case 65529: var.VarType = vtSmallInt; var.vsize = 2; var.vtypew8 = 252; return true;
    case 65530: var.VarType = vtbyte; var.vsize = 1; var.vtypew8 = 251; return true;
    default: return false;
    }
}

// Map entries: 0 the file's start, 1 map, 2 variable types, 3 names,
// 4 sort list, 5 formats, 6 value-label names, 7 variable labels,
// 8 characteristics, 9 data, 10 long strings, 11 value labels,
// 12 the closing tag, 13 the end of the file.
enum MapEntry { mVarTypes = 2, mVarNames, mSortList, mFormats, mLabelNames, mVarLabels,
                mCharacteristics, mData, mStrls, mValueLabels, mEnd };

} // namespace

// Fills the object from top to bottom and throws StataDamage at the first thing that does not fit,
// leaving what was read so far in the object. The order matters: the byte order comes before the
// first number, the types before the record size, and the record size before the data check.
void StataReader::readTagged(int release)
{
    TStataObj &o = m_obj;
    const Widths w = release == 117 ? kWidths117 : kWidths118;
    o.StataVersion = release == 117 ? 13 : 14;

    const char *header = "the header";
    m_in.expect("</release>", header);
    m_in.expect("<byteorder>", header);
    // at() moves the cursor only on a match, so the second test looks at the same three bytes as
    // the first.
    if (m_in.at("LSF"))
        m_in.setSwap(!machineIsLittleEndian());
    else if (m_in.at("MSF"))
        m_in.setSwap(machineIsLittleEndian());
    else
        throw StataDamage{QStringLiteral("the header names an unknown byte order")};
    m_in.expect("</byteorder>", header);

    m_in.expect("<K>", header);
    o.NbVar = m_in.u16(header);
    m_in.expect("</K>", header);
    m_in.expect("<N>", header);
    const std::uint64_t n = w.nBytes == 4 ? m_in.u32(header) : m_in.u64(header);
    // No file holds more observations than it has bytes (checked again
    // against the data section once the record size is known).
    if (n > static_cast<std::uint64_t>(m_in.size()) * 8 + 8)
        throw StataDamage{QStringLiteral("the header gives more observations than the file can hold")};
    // The bound just checked keeps n far inside the signed range, so the cast cannot make the
    // count negative.
    o.NbRecords = static_cast<std::int64_t>(n);
    m_in.expect("</N>", header);
    m_in.expect("<label>", header);
    // The length counts bytes, not characters, so in release 118 dataLabelInt can be larger than
    // the number of characters in dataLabelStr.
    const std::int64_t labelLength = w.labelLength == 1 ? m_in.u8(header) : m_in.u16(header);
    o.dataLabelInt = static_cast<std::int32_t>(labelLength);
    o.dataLabelStr = text(m_in.fixed(labelLength, "the data label"));
    m_in.expect("</label>", header);
    m_in.expect("<timestamp>", header);
    o.timestampL = m_in.u8(header);
    o.timestampDate = text(m_in.fixed(o.timestampL, "the time stamp"));
    m_in.expect("</timestamp>", header);
    m_in.expect("</header>", header);

    const char *mapSection = "the map";
    m_in.expect("<map>", mapSection);
    // An offset past the end of the file becomes -1, which also keeps a huge unsigned value from
    // wrapping when it is stored signed. The loop below refuses -1 for entries 2 to 12, the ones
    // that are used for seeking.
    for (auto &entry : o.mapIndex) {
        const std::uint64_t v = m_in.u64(mapSection);
        entry = v > static_cast<std::uint64_t>(m_in.size()) ? -1 : static_cast<std::int64_t>(v);
    }
    m_in.expect("</map>", mapSection);
    const std::int64_t mapEnd = m_in.pos();
    // The sections follow one another in this order inside the file.
    std::int64_t previous = mapEnd;
    for (int i = mVarTypes; i <= mEnd; ++i) {
        const std::int64_t at = o.mapIndex[static_cast<std::size_t>(i)];
        if (at < 0)
            throw StataDamage{QStringLiteral("map entry %1 lies beyond the end of the file").arg(i + 1)};
        if (at < previous)
            throw StataDamage{QStringLiteral("map entry %1 is out of order").arg(i + 1)};
        previous = at;
    }
    // Goes to a section by its map entry, not from where the last one ended, so unread bytes in
    // between do no harm. The tag check then proves that the entry points at the right section.
    auto section = [&](MapEntry entry, std::string_view tag, const char *name) {
        m_in.seek(o.mapIndex[entry], name);
        m_in.expect(tag, name);
    };

    const std::int64_t k = o.NbVar;
    section(mVarTypes, "<variable_types>", "the variable types");
    // Checked before the list is allocated, so its size is bounded by bytes that are really there:
    // a count of 65535 variables needs 131070 bytes of type codes.
    m_in.need(k * 2, "the variable types");
    o.varList.assign(static_cast<std::size_t>(k), TVarInfo{});
    for (std::int64_t j = 0; j < k; ++j) {
        TVarInfo &var = o.varList[static_cast<std::size_t>(j)];
        const std::uint16_t code = m_in.u16("the variable types");
        if (!setStorageTagged(var, code))
            throw StataDamage{QStringLiteral("the variable types give variable %1 the unknown type %2").arg(j + 1).arg(code)};
    }
    m_in.expect("</variable_types>", "the variable types");

    section(mVarNames, "<varnames>", "the variable names");
    for (auto &var : o.varList)
        var.vname = text(m_in.fixed(w.name, "the variable names"));
    m_in.expect("</varnames>", "the variable names");

    section(mSortList, "<sortlist>", "the sort list");
    m_in.need((k + 1) * 2, "the sort list");
    o.sortlist.resize(static_cast<std::size_t>(k + 1));
    for (auto &s : o.sortlist)
        s = static_cast<std::int16_t>(m_in.u16("the sort list"));
    m_in.expect("</sortlist>", "the sort list");

    section(mFormats, "<formats>", "the formats");
    for (auto &var : o.varList) {
        var.vformat = text(m_in.fixed(w.format, "the formats")).trimmed();
        // Called once the storage type from the type list and the format are both in place.
        // setStorageTagged itself yields no date types.
        setTypeFromFormat(var);
    }
    m_in.expect("</formats>", "the formats");

    section(mLabelNames, "<value_label_names>", "the value-label names");
    for (auto &var : o.varList)
        var.valueLabelName = text(m_in.fixed(w.name, "the value-label names")).trimmed();
    m_in.expect("</value_label_names>", "the value-label names");

    section(mVarLabels, "<variable_labels>", "the variable labels");
    for (auto &var : o.varList)
        var.vdesc = text(m_in.fixed(w.varLabel, "the variable labels")).trimmed();
    m_in.expect("</variable_labels>", "the variable labels");

    // The opening tag is checked and the contents are left unread; the next section is reached
    // through its own map entry.
    section(mCharacteristics, "<characteristics>", "the characteristics");

    section(mData, "<data>", "the data");
    o.dataPosition = m_in.pos();
    // Must come before checkDataFits, which needs the record size. The observations then have to
    // end before the position where the map puts the long strings.
    o.ReindexVarAndPositions();
    checkDataFits(o.dataPosition, o.mapIndex[mStrls]);

    // Long strings: GSO blocks up to "</strls>".
    const char *strls = "the long strings";
    section(mStrls, "<strls>", strls);
    o.strlsPos = m_in.pos();
    // The value labels follow the closing tag directly, and "</strls>" is 8 bytes long, so the GSO
    // blocks end 8 bytes before that entry.
    const std::int64_t strlsEnd = o.mapIndex[mValueLabels] - 8;
    if (strlsEnd < o.strlsPos)
        throw StataDamage{QStringLiteral("the long strings end before they begin")};
    // The mark "GSO", v, o, the type and the length: 3 + 4 + 4 + 1 + 4 = 16 bytes in release 117
    // and 20 in release 118, where o takes 8.
    const int gsoHeader = 3 + 4 + w.gsoObs + 1 + 4;
    while (m_in.pos() < strlsEnd) {
        if (strlsEnd - m_in.pos() < gsoHeader || !m_in.at("GSO"))
            throw StataDamage{QStringLiteral("the long strings hold something other than a GSO at byte %1").arg(m_in.pos())};
        const std::uint32_t v = m_in.u32(strls);
        const std::uint64_t obs = w.gsoObs == 4 ? m_in.u32(strls) : m_in.u64(strls);
        const std::uint8_t type = m_in.u8(strls);
        const std::uint32_t length = m_in.u32(strls);
        if (length > strlsEnd - m_in.pos())
            throw StataDamage{QStringLiteral("a GSO runs past the end of the long strings")};
        // Both numbers count from 1. The test has to stand before varList[v - 1], since a v of 0
        // would wrap to a huge index.
        if (v < 1 || v > static_cast<std::uint64_t>(k) || obs < 1 || obs > n)
            throw StataDamage{QStringLiteral("a GSO names variable %1, observation %2, outside the data").arg(v).arg(obs)};
        TStrlsInfo info;
        info.sT = type;
        info.sLen = length;
        // The position of the text itself, just past the header. The text is not copied here, so
        // the index stays small however long the strings are.
        info.sPos = m_in.pos();
        info.sInternal = true;
        o.varList[v - 1].vStrlsIndex.emplace_back(obs, info);
        m_in.skip(length, strls);
    }
    m_in.expect("</strls>", strls);
    for (auto &var : o.varList) {
        auto &index = var.vStrlsIndex;
        // Writers store the GSOs in order; the last of two for one (v, o) wins.
        std::stable_sort(index.begin(), index.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        // Going backwards, unique keeps the first of each run, which is the last one stored, and
        // gathers the kept entries at the back. Keys 1, 2a, 2b, 3 leave 1, 2b, 3 after the erase.
        // The writer's binary searches rely on this sorted order without repeats.
        auto last = std::unique(index.rbegin(), index.rend(),
                                [](const auto &a, const auto &b) { return a.first == b.first; });
        index.erase(index.begin(), last.base());
        index.shrink_to_fit();
    }

    const char *labels = "the value labels";
    section(mValueLabels, "<value_labels>", labels);
    // The section stores no count of tables, so the closing tag ends the loop. Where neither that
    // tag nor "<lbl>" stands, expect throws, so a cut file cannot keep the loop running.
    while (!m_in.at("</value_labels>")) {
        m_in.expect("<lbl>", labels);
        const std::int32_t length = m_in.i32(labels);
        const QString name = text(m_in.fixed(w.name, labels)).trimmed();
        m_in.skip(3, labels);
        readLabelTable(length, name);
        m_in.expect("</lbl>", labels);
    }
    section(mEnd, "</stata_dta>", "the end of the file");
}

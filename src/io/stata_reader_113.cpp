// The description of a Stata file of release 113, 114 or 115: a fixed
// header, the variable descriptors, expansion fields, the observations
// (left in the file) and the value-label tables to the end of the file.
#include "io/stata_reader.h"

namespace {

// Type codes of these releases: 1-244 str#, then byte, int, long, float
// and double.
bool setStorage113(TVarInfo &var, std::uint8_t code)
{
    var.vtypew8 = code;
    if (code >= 1 && code <= 244) {
        var.VarType = vtString;
        var.vsize = code;
        return true;
    }
    switch (code) {
    case 251: var.VarType = vtbyte; var.vsize = 1; return true;
    case 252: var.VarType = vtSmallInt; var.vsize = 2; return true;
    case 253: var.VarType = vtLongInt; var.vsize = 4; return true;
    case 254: var.VarType = vtFloat; var.vsize = 4; return true;
    case 255: var.VarType = vtDouble; var.vsize = 8; return true;
    default: return false;
    }
}

} // namespace

void StataReader::readRelease113()
{
    TStataObj &o = m_obj;
    const char *header = "the header";
    const std::uint8_t release = m_in.u8(header);
    const std::uint8_t byteOrder = m_in.u8(header);
    if (byteOrder != 1 && byteOrder != 2)
        throw StataDamage{QStringLiteral("the header names the unknown byte order %1").arg(byteOrder)};
    // 1: most significant byte first; 2: least significant first.
    m_in.setSwap((byteOrder == 2) != machineIsLittleEndian());
    m_in.skip(2, header);  // file type, unused
    o.StataVersion = 8;
    o.NbVar = m_in.u16(header);
    o.NbRecords = m_in.u32(header);
    o.dataLabelStr = text(m_in.fixed(81, header));
    o.dataLabelInt = static_cast<std::int32_t>(o.dataLabelStr.size());
    o.timestampDate = text(m_in.fixed(18, header));
    o.timestampL = 18;

    const std::int64_t k = o.NbVar;
    const std::int64_t formatWidth = release == 113 ? 12 : 49;
    // The descriptors' whole size first, so that a count that the file
    // cannot hold is refused before anything is allocated from it.
    m_in.need(k * (1 + 33 + 2 + formatWidth + 33 + 81) + 2, "the variable descriptors");

    o.varList.assign(static_cast<std::size_t>(k), TVarInfo{});
    for (std::int64_t j = 0; j < k; ++j) {
        TVarInfo &var = o.varList[static_cast<std::size_t>(j)];
        const std::uint8_t code = m_in.u8("the type list");
        if (!setStorage113(var, code))
            throw StataDamage{QStringLiteral("the type list gives variable %1 the unknown type %2").arg(j + 1).arg(code)};
    }
    for (auto &var : o.varList)
        var.vname = text(m_in.fixed(33, "the variable names"));
    o.sortlist.resize(static_cast<std::size_t>(k + 1));
    for (auto &s : o.sortlist)
        s = static_cast<std::int16_t>(m_in.u16("the sort list"));
    for (auto &var : o.varList) {
        var.vformat = text(m_in.fixed(formatWidth, "the formats"));
        setTypeFromFormat(var);
    }
    for (auto &var : o.varList)
        var.valueLabelName = text(m_in.fixed(33, "the value-label names")).trimmed();
    for (auto &var : o.varList)
        var.vdesc = text(m_in.fixed(81, "the variable labels")).trimmed();

    // Expansion fields: a type byte and a 4-byte length, ended by 0 and 0.
    for (;;) {
        const std::uint8_t type = m_in.u8("the expansion fields");
        const std::uint32_t length = m_in.u32("the expansion fields");
        if (type == 0 && length == 0)
            break;
        m_in.skip(length, "the expansion fields");
    }

    o.dataPosition = m_in.pos();
    o.ReindexVarAndPositions();
    checkDataFits(o.dataPosition, m_in.size());
    m_in.seek(o.dataPosition + o.NbRecords * o.recordSize, "the value labels");

    // Value-label tables up to the end of the file.
    while (m_in.remaining() > 0) {
        const char *section = "the value labels";
        const std::int32_t length = m_in.i32(section);
        const QString name = text(m_in.fixed(33, section)).trimmed();
        m_in.skip(3, section);
        readLabelTable(length, name);
    }
}

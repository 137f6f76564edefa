#pragma once
// A Stata file as ReadStat's parser reads it: the oracle of the writer
// tests (an independent implementation of the published format). Texts of
// releases before 118 are taken as Windows-1252 and given as UTF-8, except
// the texts of strL values, which ReadStat hands on as they are stored.
// ReadStat reports a str# as a string whose storage width counts the NUL
// (str5: 6), and a strL as a string of storage width 0.
#include <readstat.h>

#include <QFile>
#include <QString>

#include <map>
#include <string>
#include <utility>
#include <vector>

struct RsVariable
{
    std::string name, label, format, labelSet;
    readstat_type_t type = READSTAT_TYPE_DOUBLE;
    std::size_t storageWidth = 0;

    bool isStrl() const { return type == READSTAT_TYPE_STRING && storageWidth == 0; }
};

struct RsValue
{
    bool missing = false;  // system-missing, or a tagged missing value
    double number = 0;
    std::string text;
};

struct RsFile
{
    readstat_error_t status = READSTAT_OK;
    long rows = -1;
    int release = 0;
    std::vector<RsVariable> vars;
    std::vector<std::vector<RsValue>> values;  // [row][variable]
    std::map<std::string, std::vector<std::pair<double, std::string>>> labelSets;

    bool ok() const { return status == READSTAT_OK; }
    int index(const std::string &name) const
    {
        for (std::size_t i = 0; i < vars.size(); ++i)
            if (vars[i].name == name)
                return static_cast<int>(i);
        return -1;
    }
    const RsValue &at(long row, const std::string &name) const
    {
        return values.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(index(name)));
    }
};

namespace rsdetail {

inline std::string str(const char *s)
{
    return s ? std::string(s) : std::string();
}

inline int onMetadata(readstat_metadata_t *m, void *ctx)
{
    auto &f = *static_cast<RsFile *>(ctx);
    f.rows = readstat_get_row_count(m);
    f.release = readstat_get_file_format_version(m);
    return READSTAT_HANDLER_OK;
}

inline int onVariable(int, readstat_variable_t *v, const char *labelSet, void *ctx)
{
    auto &f = *static_cast<RsFile *>(ctx);
    RsVariable var;
    var.name = str(readstat_variable_get_name(v));
    var.label = str(readstat_variable_get_label(v));
    var.format = str(readstat_variable_get_format(v));
    var.labelSet = str(labelSet);
    var.type = readstat_variable_get_type(v);
    var.storageWidth = readstat_variable_get_storage_width(v);
    f.vars.push_back(var);
    return READSTAT_HANDLER_OK;
}

inline int onValue(int row, readstat_variable_t *v, readstat_value_t value, void *ctx)
{
    auto &f = *static_cast<RsFile *>(ctx);
    if (static_cast<std::size_t>(row) >= f.values.size())
        f.values.resize(static_cast<std::size_t>(row) + 1, std::vector<RsValue>(f.vars.size()));
    RsValue &out = f.values[static_cast<std::size_t>(row)][static_cast<std::size_t>(readstat_variable_get_index(v))];
    if (readstat_value_type_class(value) == READSTAT_TYPE_CLASS_STRING) {
        out.text = str(readstat_string_value(value));
    } else {
        out.missing = readstat_value_is_system_missing(value) || readstat_value_is_tagged_missing(value);
        out.number = readstat_double_value(value);
    }
    return READSTAT_HANDLER_OK;
}

inline int onValueLabel(const char *set, readstat_value_t value, const char *label, void *ctx)
{
    auto &f = *static_cast<RsFile *>(ctx);
    f.labelSets[str(set)].emplace_back(readstat_double_value(value), str(label));
    return READSTAT_HANDLER_OK;
}

} // namespace rsdetail

// encoding: the code page of a file before release 118, when it is not
// Windows-1252 (haven writes UTF-8 into every release).
inline RsFile readWithReadStat(const QString &path, const char *encoding = "WINDOWS-1252")
{
    RsFile f;
    QFile file(path);
    bool unicode = false;
    if (file.open(QIODevice::ReadOnly))
        unicode = file.read(40).contains("<release>118");
    readstat_parser_t *parser = readstat_parser_init();
    readstat_set_metadata_handler(parser, rsdetail::onMetadata);
    readstat_set_variable_handler(parser, rsdetail::onVariable);
    readstat_set_value_handler(parser, rsdetail::onValue);
    readstat_set_value_label_handler(parser, rsdetail::onValueLabel);
    if (!unicode)
        readstat_set_file_character_encoding(parser, encoding);
    f.status = readstat_parse_dta(parser, QFile::encodeName(path).constData(), &f);
    readstat_parser_free(parser);
    if (f.rows > 0)
        f.values.resize(static_cast<std::size_t>(f.rows), std::vector<RsValue>(f.vars.size()));
    return f;
}

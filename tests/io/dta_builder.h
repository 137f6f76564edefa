/*
 * Collects the output of a ReadStat writer in memory and hands it out as bytes or as a file. A
 * test picks the release, adds its columns, each with a callback that inserts the value for a
 * given row, and then asks for a number of rows. ReadStat passes the encoded data to sink, which
 * finds the builder through the context pointer and appends to its buffer. values() makes such a
 * callback from a plain vector.
 */
#pragma once
// Stata files made in the test with ReadStat's writer (an independent
// implementation of the published format), written into a temporary
// folder. Each column inserts its own values row by row.
#include <readstat.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

// Owns the ReadStat writer and frees it in the destructor; copying is ruled out because two
// builders would free the same writer.
class DtaBuilder
{
public:
    // release: 113, 114, 115, 117 or 118.
    explicit DtaBuilder(long release) : m_writer(readstat_writer_init())
    {
        readstat_set_data_writer(m_writer, &DtaBuilder::sink);
        readstat_writer_set_file_format_version(m_writer, release);
    }
    ~DtaBuilder() { readstat_writer_free(m_writer); }
    DtaBuilder(const DtaBuilder &) = delete;
    DtaBuilder &operator=(const DtaBuilder &) = delete;

    using Insert = std::function<readstat_error_t(readstat_writer_t *, const readstat_variable_t *, int row)>;

    // Columns are written in the order they are added, so all must be added before bytes() or
    // write(). The variable returned belongs to the writer and is gone once the builder is
    // destroyed.
    readstat_variable_t *add(const char *name, readstat_type_t type, Insert insert, const char *format = nullptr,
                             std::size_t width = 0)
    {
        readstat_variable_t *v = readstat_add_variable(m_writer, name, type, width);
        if (format)
            readstat_variable_set_format(v, format);
        m_columns.push_back({v, std::move(insert)});
        return v;
    }
    readstat_writer_t *writer() { return m_writer; }

    // Writes `rows` rows; the bytes, or empty on a writer error.
    QByteArray bytes(int rows)
    {
        // Drops anything an earlier attempt left, since sink only ever appends.
        m_out.clear();
        if (readstat_begin_writing_dta(m_writer, this, rows) != READSTAT_OK)
            return {};
        for (int r = 0; r < rows; ++r) {
            readstat_begin_row(m_writer);
            // Each column's callback gets the same row number, counted from 0; the first one that
            // fails gives up the whole file.
            for (auto &c : m_columns)
                if (c.insert(m_writer, c.var, r) != READSTAT_OK)
                    return {};
            readstat_end_row(m_writer);
        }
        if (readstat_end_writing(m_writer) != READSTAT_OK)
            return {};
        return m_out;
    }

    // Writes the file into dir and returns its path (empty on error).
    QString write(const QTemporaryDir &dir, const QString &name, int rows)
    {
        const QByteArray data = bytes(rows);
        if (data.isEmpty())
            return {};
        const QString path = dir.filePath(name);
        QFile f(path);
        // A short write counts as an error too. On success the file is closed as the method
        // returns, so the caller can open the path at once.
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            return {};
        return path;
    }

private:
    // ctx is the this pointer that bytes() gave to ReadStat. Returning the full length reports
    // that everything was taken.
    static ssize_t sink(const void *data, size_t len, void *ctx)
    {
        static_cast<DtaBuilder *>(ctx)->m_out.append(static_cast<const char *>(data), static_cast<qsizetype>(len));
        return static_cast<ssize_t>(len);
    }
    struct Column
    {
        readstat_variable_t *var;
        Insert insert;
    };
    readstat_writer_t *m_writer;
    std::vector<Column> m_columns;
    QByteArray m_out;
};

// Shorthands for the columns.
template <typename T>
DtaBuilder::Insert values(std::vector<T> v)
{
    // The vector is captured by value, so the callback stays valid after the caller's own data is
    // gone.
    return [v](readstat_writer_t *w, const readstat_variable_t *var, int row) -> readstat_error_t {
        // No bounds check: the vector needs at least as many values as rows are asked for.
        const T x = v[static_cast<std::size_t>(row)];
        // The insert function is chosen by the exact element type at compile time. Whatever is not
        // one of the five number types must offer c_str(), as std::string does; a vector of 64-bit
        // integers would not compile.
        if constexpr (std::is_same_v<T, std::int8_t>)
            return readstat_insert_int8_value(w, var, x);
        else if constexpr (std::is_same_v<T, std::int16_t>)
            return readstat_insert_int16_value(w, var, x);
        else if constexpr (std::is_same_v<T, std::int32_t>)
            return readstat_insert_int32_value(w, var, x);
        else if constexpr (std::is_same_v<T, float>)
            return readstat_insert_float_value(w, var, x);
        else if constexpr (std::is_same_v<T, double>)
            return readstat_insert_double_value(w, var, x);
        else
            return readstat_insert_string_value(w, var, x.c_str());
    };
}

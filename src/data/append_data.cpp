/*
 * Brings cases or variables from another table or packed project into the open data set.
 * AppendSource opens the other file, unpacking a project into the shared TempFolder first, and
 * removes what it unpacked when closed, so it must stay open while values are copied. Both
 * operations test for open data and the needed rights before they write, send values through
 * ValueCopier and report refusals as a text in their result. Appending adds records through the
 * engine; matching adds fields, reopens the table, then looks up each case by its key and fills
 * the new fields.
 */
#include "data/append_data.h"

#include "core/file_helpers.h"
#include "core/message_table.h"
#include "core/random_generator.h"
#include "core/shared_state.h"
#include "core/startup_state.h"
#include "data/case_editing.h"
#include "data/data_operation.h"
#include "data/data_set.h"
#include "data/dm.h"
#include "data/packed_project.h"
#include "data/picture_cells.h"
#include "data/project_archive.h"
#include "data/restructure.h"
#include "data/variable_info.h"
#include "platform/sidedb/side_database.h"

#include <QDir>
#include <QFileInfo>

#include <map>
#include <memory>

namespace {

QString fromStd(const std::string &s)
{
    return QString::fromStdString(s);
}

// Numbers, texts, dates and logical values: keys of one class compare.
int kindClass(const xbase::Field &f)
{
    // Integer, Float and Currency share class 0, so an Integer key can match a Float one; Text,
    // WideText and Memo fall to the default class 1.
    switch (f.kind) {
    case xbase::FieldKind::Integer:
    case xbase::FieldKind::Float:
    case xbase::FieldKind::Currency:
        return 0;
    case xbase::FieldKind::Date:
    case xbase::FieldKind::DateTime:
        return 2;
    case xbase::FieldKind::Logical:
        return 3;
    case xbase::FieldKind::Blob:
        return 4;
    default:
        return 1;
    }
}

bool isMemoOrBlob(const xbase::Field &f)
{
    return f.kind == xbase::FieldKind::Memo || f.kind == xbase::FieldKind::Blob;
}

// A key value that matches nothing: NULL, the old missing codes, an empty
// text.
bool isMissingKey(const xbase::Value &v)
{
    switch (v.type()) {
    case xbase::Value::Type::Null:
        return true;
    case xbase::Value::Type::Number:
        return v.asNumber() <= SystemMissingValue || v.asNumber() == IntegerMissingValue;
    case xbase::Value::Type::String:
        // npos means no character other than a space was found, so an empty text and one of blanks
        // only are both missing.
        return v.asString().find_first_not_of(' ') == std::string::npos;
    default:
        return false;
    }
}

// The type letter, size and decimals a new variable takes from a source
// field.
QString fieldItem(const xbase::Field &f)
{
    QString letter;
    int size = f.length;
    int decimals = 0;
    switch (f.kind) {
    case xbase::FieldKind::Text:
    case xbase::FieldKind::WideText:
        letter = QStringLiteral("C");
        break;
    case xbase::FieldKind::Integer:
        letter = QStringLiteral("I");
        break;
    case xbase::FieldKind::Float:
        letter = QStringLiteral("B");
        decimals = f.decimals;
        break;
    case xbase::FieldKind::Currency:
        letter = QStringLiteral("B");
        decimals = 4;
        break;
    case xbase::FieldKind::Date:
        letter = QStringLiteral("D");
        break;
    case xbase::FieldKind::DateTime:
        letter = QStringLiteral("@");
        break;
    case xbase::FieldKind::Logical:
        letter = QStringLiteral("L");
        break;
    case xbase::FieldKind::Memo:
        letter = QStringLiteral("M");
        break;
    case xbase::FieldKind::Blob:
        letter = QStringLiteral("T");
        break;
    }
    // Four parts joined by tabs: a Float field "age" of length 8 with 2 decimals gives AGE, B, 8
    // and 2.
    return fromStd(f.name).toUpper() + QLatin1Char('\t') + letter + QLatin1Char('\t') + QString::number(size)
           + QLatin1Char('\t') + QString::number(decimals);
}

// Copies one value of the source's current record into the open table's
// current record. NULL becomes the field's missing value; a picture
// reference brings its picture along into the open file's side database.
class ValueCopier
{
public:
    explicit ValueCopier(const AppendSource &source) : m_sidePath(source.sidePath) {}

    // Returns false only when copyField does. Missing values and lost pictures return true, so
    // callers do not count them as refused; lost pictures are counted in missingPictures instead.
    bool copy(const xbase::Table &src, int sf, xbase::Table &dst, int df)
    {
        if (src.isNull(sf)) {
            StoreMissingValue(dst, df);
            return true;
        }
        if (isMemoOrBlob(src.field(sf)) && isMemoOrBlob(dst.field(df))) {
            const std::string bytes = src.getBytes(sf);
            // Only a leading IMG= marks a picture reference; other memo or blob contents,
            // including those with IMG= further in, go on to copyField.
            if (bytes.rfind("IMG=", 0) == 0)
                return copyPicture(QString::fromUtf8(bytes), dst, df);
        }
        return xbase::Table::copyField(src, sf, dst, df);
    }

    // Whether copy() may differ from copyField for these fields: a picture
    // reference, or a missing value stored as the field's code.
    static bool wanted(const xbase::Field &src, const xbase::Field &dst)
    {
        return (isMemoOrBlob(src) && isMemoOrBlob(dst)) || (!dst.nullable && dst.isNumeric());
    }

    // Counts references, not distinct pictures: two cases pointing at one lost picture add 2.
    std::uint64_t missingPictures = 0;

private:
    bool copyPicture(const QString &text, xbase::Table &dst, int df)
    {
        const PictureReference ref = ParsePictureReference(text);
        std::optional<sidedb::Picture> picture;
        try {
            if (ref.kind == PictureReferenceKind::Valid && openSource())
                picture = m_db->pictureByKey(ref.key);
        } catch (const std::exception &) {
            picture.reset();
        }
        if (!picture || !DM) {
            ++missingPictures;
            StoreMissingValue(dst, df);
            return true;
        }
        try {
            sidedb::SideDatabase &store = DM->PictureStore();
            // The source's key may already belong to another picture in this store, so a new one
            // is drawn until it is free.
            std::int64_t key = RandomBelow(kPictureKeyLimit);
            while (store.pictureKeyExists(key))
                key = RandomBelow(kPictureKeyLimit);
            sidedb::Picture row = *picture;
            row.id = 0;
            row.randomKey = key;
            // The key also stands as the first tab-separated part of info and has to agree with
            // randomKey. Splitting even an empty text gives one part, so info[0] exists.
            QStringList info = row.info.split(QLatin1Char('\t'));
            info[0] = QString::number(key);
            row.info = info.join(QLatin1Char('\t'));
            store.storePicture(row);
            // The reference is written after the picture is stored; if storing throws, the field
            // gets its missing value instead of a reference to nothing.
            dst.setText(df, PictureReferenceText(key, text).toStdString());
            return true;
        } catch (const std::exception &) {
            ++missingPictures;
            StoreMissingValue(dst, df);
            return true;
        }
    }

    bool openSource()
    {
        // m_db is set on the first call even if opening fails, so a missing or unreadable side
        // database is tried once and not again for each picture.
        if (m_db)
            return m_db->isOpen();
        m_db = std::make_unique<sidedb::SideDatabase>();
        if (m_sidePath.isEmpty())
            return false;
        try {
            m_db->open(m_sidePath, QFileInfo(m_sidePath).completeBaseName());
        } catch (const std::exception &) {
            return false;
        }
        return m_db->isOpen();
    }

    QString m_sidePath;
    std::unique_ptr<sidedb::SideDatabase> m_db;
};

QString refusedWarning(const xbase::Table &t, const std::vector<std::uint64_t> &refused, std::uint64_t pictures)
{
    std::vector<std::pair<QString, std::uint64_t>> counts;
    // refused is indexed by the field numbers of t, and fields without refusals are dropped so
    // that the text names only the affected ones.
    for (std::size_t f = 0; f < refused.size(); ++f)
        if (refused[f] > 0)
            counts.emplace_back(fromStd(t.field(static_cast<int>(f)).name), refused[f]);
    QString text = RefusedValuesText(counts);
    if (pictures > 0) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += QString::number(pictures) + QStringLiteral(" picture(s) not found in the other file were left empty");
    }
    return text;
}

QString rightRefusal(std::initializer_list<DataRight> rights)
{
    for (DataRight r : rights) {
        const QString refusal = AccessRightRefusal(r);
        if (!refusal.isEmpty())
            return refusal;
    }
    return {};
}

} // namespace

// ---- AppendSource ---------------------------------------------------------------

AppendSource::~AppendSource()
{
    close();
}

void AppendSource::close()
{
    // The destructor runs this too, so an exception from closing must not escape. The table is
    // closed before the unpacked files it reads are deleted.
    try {
        if (table.isOpen())
            table.close();
    } catch (const std::exception &) {
    }
    // Only a source that unpacked a project clears the folder; for a plain table m_staged stays
    // false and TempFolder is left alone.
    if (m_staged) {
        DeleteNpkTemp(false);
        m_staged = false;
    }
}

QString AppendSource::open(const QString &file)
{
    close();
    fileName = file;
    tablePath = file;
    sidePath.clear();
    if (!QFileInfo(file).isFile())
        return GetIntlString(0) + QStringLiteral(": ") + file;
    if (IsPackedProjectName(file)) {
        if (TempFolder.isEmpty() || !QDir().mkpath(TempFolder))
            return QStringLiteral("Cannot make the folder ") + TempFolder;
        // The folder must be free of an earlier project's members.
        DeleteNpkTemp(false);
        // Set before unpacking, so that close() also clears TempFolder when the archive fails
        // halfway.
        m_staged = true;
        QString staging;
        try {
            staging = project::StageProjectArchive(file, TempFolder, ProjectArchivePassword());
            project::CommitStagedProject(staging, TempFolder);
        } catch (const project::ArchiveError &e) {
            project::DiscardStagedProject(staging);
            close();
            return ExtractionErrorText(file, TempFolder, e.reason());
        }
        tablePath = project::FindMemberFile(TempFolder, QStringLiteral("NtrProj.dbf"));
        if (tablePath.isEmpty()) {
            close();
            return file + QStringLiteral(": NtrProj.dbf is missing");
        }
    }
    try {
        table.open(tablePath.toStdString(), true);
    } catch (const std::exception &e) {
        close();
        return QString::fromUtf8(e.what());
    }
    const QFileInfo info(tablePath);
    // File names on Linux differ by case, so the folder is searched without regard to it:
    // NtrProj.dbf finds NTRPROJ.SUP. With no such file sidePath stays empty and picture references
    // count as not found.
    for (const QString &entry : info.dir().entryList(QDir::Files))
        if (entry.compare(info.completeBaseName() + QStringLiteral(".sup"), Qt::CaseInsensitive) == 0)
            sidePath = info.dir().filePath(entry);
    return {};
}

// With AGE 2 and SEX 1 the text is "3 values could not be stored and were left empty: AGE (2), SEX
// (1)"; a total of 0 gives an empty text.
QString RefusedValuesText(const std::vector<std::pair<QString, std::uint64_t>> &counts)
{
    std::uint64_t total = 0;
    QStringList parts;
    for (const auto &[name, n] : counts) {
        total += n;
        parts << name + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
    }
    if (total == 0)
        return {};
    return QString::number(total) + QStringLiteral(" values could not be stored and were left empty: ")
           + parts.join(QStringLiteral(", "));
}

// ---- Appending cases ---------------------------------------------------------------

AppendCasesResult AppendCasesFromFile(const QString &file)
{
    AppendCasesResult result;
    DataSet &data = TheDataSet();
    if (!data.isOpen()) {
        result.error = GetIntlString(26);
        return result;
    }
    result.error = rightRefusal({DataRight::ModifyData, DataRight::CreateRecord});
    if (!result.error.isEmpty())
        return result;
    AppendSource source;
    result.error = source.open(file);
    if (!result.error.isEmpty())
        return result;
    if (source.table.recordCount() == 0)
        return result;

    std::vector<std::uint64_t> refused;
    // Takes the side path at construction, so the source must be open by now. The lambda below
    // holds the copier by reference, so it must live until appendFrom returns.
    ValueCopier copier(source);
    xbase::Table::AppendOptions options;
    options.skip = {"R3C_N0"};
    options.refused = &refused;
    options.copy = [&copier](const xbase::Table &src, int sf, xbase::Table &dst, int df) {
        return copier.copy(src, sf, dst, df);
    };
    options.copyWanted = [](const xbase::Field &src, const xbase::Field &dst) { return ValueCopier::wanted(src, dst); };
    {
        DataOperationScope scope{QString()};
        data.SetGaugeHook();
        try {
            // The engine keeps the order in force: the filter judges the
            // new cases once they are all in.
            result.appended = data.Table1.appendFrom(source.table, options);
        } catch (const std::exception &e) {
            result.error = QString::fromUtf8(e.what());
        }
        // Outside the try block, so the hook is removed after a failure as well.
        data.ClearGaugeHook();
    }
    if (!result.error.isEmpty())
        return result;
    if (result.appended > 0)
        MarkDataModified();
    result.warning = refusedWarning(data.Table1, refused, copier.missingPictures);
    return result;
}

// ---- Matching -------------------------------------------------------------------------

QStringList CommonVariables(const xbase::Table &source)
{
    QStringList names;
    const xbase::Table &t = TheDataSet().Table1;
    if (!t.isOpen())
        return names;
    // A key may be neither memo nor blob in either file. Only names are matched here;
    // MatchVariables compares the kinds of the chosen keys later.
    for (int f = 0; f < t.fieldCount(); ++f) {
        const QString name = fromStd(t.field(f).name);
        if (IsKeyFieldName(name) || isMemoOrBlob(t.field(f)))
            continue;
        const int s = source.fieldIndex(t.field(f).name);
        if (s >= 0 && !isMemoOrBlob(source.field(s)))
            names << name.toUpper();
    }
    names.sort();
    return names;
}

QStringList VariablesToAdd(const xbase::Table &source)
{
    QStringList names;
    const xbase::Table &t = TheDataSet().Table1;
    for (int f = 0; f < source.fieldCount(); ++f) {
        const std::string &name = source.field(f).name;
        // Memo and blob fields are kept, unlike in CommonVariables, since they can be added though
        // not used as keys. The names stay in the source's field order.
        if (IsKeyFieldName(fromStd(name)) || (t.isOpen() && t.fieldIndex(name) >= 0))
            continue;
        names << fromStd(name).toUpper();
    }
    return names;
}

QString MatchRefusal(const AppendSource &source, const QStringList &keys, const QStringList &toAdd)
{
    const QStringList common = CommonVariables(source.table);
    if (common.isEmpty())
        return GetIntlString(749);
    for (const QString &key : keys)
        if (!common.contains(key, Qt::CaseInsensitive))
            return GetIntlString(659) + key;
    // Reaching kMaxVariables exactly is allowed; one more is refused.
    if (VarInfoList.count() + toAdd.size() > kMaxVariables)
        return GetIntlString(750);
    return {};
}

MatchResult MatchVariables(AppendSource &source, const QStringList &keys, const QStringList &toAdd)
{
    MatchResult result;
    DataSet &data = TheDataSet();
    if (!data.isOpen()) {
        result.error = GetIntlString(26);
        return result;
    }
    result.error = rightRefusal({DataRight::ModifyData, DataRight::CreateVar});
    if (result.error.isEmpty())
        result.error = MatchRefusal(source, keys, toAdd);
    if (result.error.isEmpty() && (keys.isEmpty() || toAdd.isEmpty()))
        result.error = keys.isEmpty() ? QStringLiteral("No key variable") : QStringLiteral("No variable to add");
    if (!result.error.isEmpty())
        return result;
    xbase::Table &src = source.table;

    // MatchRefusal has accepted each key as present in both tables, so the indexes are used
    // untested. srcKeys keeps the order of keys, which keyFields must repeat for the look-up.
    std::vector<int> srcKeys;
    for (const QString &key : keys) {
        const int s = src.fieldIndex(key.toStdString());
        const int t = data.Table1.fieldIndex(key.toStdString());
        if (kindClass(src.field(s)) != kindClass(data.Table1.field(t))) {
            result.error = QStringLiteral("Key variable ") + key + QStringLiteral(" has another type in ")
                           + source.fileName;
            return result;
        }
        srcKeys.push_back(s);
    }
    QStringList items;
    // items and srcAdded are filled in step with toAdd, and added below follows the same order, so
    // position a means one variable in all of them.
    std::vector<int> srcAdded;
    for (const QString &name : toAdd) {
        const int s = src.fieldIndex(name.toStdString());
        if (s < 0 || IsKeyFieldName(name) || data.Table1.fieldIndex(name.toStdString()) >= 0) {
            result.error = GetIntlString(659) + name;
            return result;
        }
        srcAdded.push_back(s);
        items << fieldItem(src.field(s));
    }

    // One hash over the source's keys, which also counts the keys that
    // more than one record holds, for the warning.
    xbase::Lookup lookup;
    // Built before the structure changes: a failure here leaves the data file as it was.
    try {
        lookup = src.buildLookup(srcKeys);
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
        return result;
    }

    try {
        CloseTableIndexes(data.Table1);
        AddVariableFields(DataFileName, items);
    } catch (const std::exception &e) {
        // If the failure left the table closed, it is reopened before the error is returned.
        if (!data.Table1.isOpen())
            data.ReOpenDataFile();
        result.error = QString::fromUtf8(e.what());
        return result;
    }
    if (!data.ReOpenDataFile()) {
        result.error = GetIntlString(6);
        return result;
    }
    result.added = static_cast<int>(items.size());
    // The new fields exist from here on, so the data counts as modified even if no case matches.
    MarkDataModified();

    xbase::Table &t = data.Table1;
    // Field numbers are looked up again by name, since the table now has more fields than when the
    // keys were checked.
    std::vector<int> keyFields, added;
    for (const QString &key : keys)
        keyFields.push_back(t.fieldIndex(key.toStdString()));
    for (const QString &name : toAdd)
        added.push_back(t.fieldIndex(name.toStdString()));
    std::vector<std::uint64_t> refused(static_cast<std::size_t>(t.fieldCount()), 0);
    ValueCopier copier(source);
    {
        DataOperationScope scope{QString()};
        try {
            const std::int64_t count = t.recordCount();
            std::int64_t i = 0;
            std::vector<xbase::Value> values(keyFields.size());
            for (t.first(); !t.eof(); t.next()) {
                scope.step(++i, count);
                bool missing = false;
                // Stops at the first missing key part: a case with any blank key is not matched,
                // even if the source holds a blank too.
                for (std::size_t k = 0; k < keyFields.size() && !missing; ++k) {
                    values[k] = t.getValue(keyFields[k]);
                    missing = isMissingKey(values[k]);
                }
                // Record 0 means no match; such a case is left without edits and is not counted.
                const std::uint32_t r = missing ? 0 : lookup.find(values);
                if (r == 0)
                    continue;
                src.goToRecno(r);
                for (std::size_t a = 0; a < added.size(); ++a)
                    if (!copier.copy(src, srcAdded[a], t, added[a]))
                        ++refused[static_cast<std::size_t>(added[a])];
                t.post();
                ++result.matched;
            }
        } catch (const std::exception &e) {
            // Drops the half-filled record; cases posted before it stay. The failure becomes a
            // warning because the variables have already been added.
            try {
                t.cancel();
            } catch (const std::exception &) {
            }
            result.warning = QString::fromUtf8(e.what());
        }
    }
    QStringList warnings;
    if (!result.warning.isEmpty())
        warnings << result.warning;
    if (lookup.repeatedKeys() > 0)
        warnings << source.fileName + QStringLiteral(": ") + QString::number(lookup.repeatedKeys())
                        + QStringLiteral(" key values occur more than once; the first record of each was used");
    const QString refusedText = refusedWarning(t, refused, copier.missingPictures);
    if (!refusedText.isEmpty())
        warnings << refusedText;
    result.warning = warnings.join(QLatin1Char('\n'));
    return result;
}

QStringList MatchRecordLines(const QString &file, const QStringList &keys, const QStringList &toAdd, bool narrowed)
{
    // File a.dbf with keys ID and WAVE gives MATCH FILE="a.dbf" KEY="ID WAVE"; where trimmed()
    // removes the space after the last key.
    QString text = QStringLiteral("MATCH FILE=\"") + file + QStringLiteral("\" KEY=\"");
    for (const QString &key : keys)
        text += key + QLatin1Char(' ');
    if (!narrowed)
        return {text.trimmed() + QStringLiteral("\";")};
    QStringList lines{text.trimmed() + QLatin1Char('"')};
    text = QStringLiteral("/KEEP ");
    for (qsizetype i = 0; i < toAdd.size(); ++i) {
        text += toAdd[i] + QLatin1Char(' ');
        // A line is closed once it passes 74 characters, never inside a name: with 8-letter names
        // the first line holds eight (6 + 8 x 9 = 78), later full ones nine.
        if (text.size() > 74) {
            // The semicolon goes here only when the break falls on the last name; text is then
            // empty and the step after the loop adds nothing.
            lines << QLatin1Char(' ') + text.trimmed() + (i + 1 == toAdd.size() ? QStringLiteral(";") : QString());
            text.clear();
        }
    }
    if (!text.trimmed().isEmpty())
        lines << QLatin1Char(' ') + text.trimmed() + QLatin1Char(';');
    return lines;
}

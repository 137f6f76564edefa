/*
 * Moves a project between a folder of loose member files and a single archive, converting the text
 * encoding on the way. Saving re-encodes the members in place if the archive's extension asks for
 * it, packs them and then deletes the loose files; extracting stages the archive first and commits
 * the staged files afterwards. Converting an old table builds new members in TempFolder, packs
 * them, and can stage them as the work copy so that the archive need not be extracted again. The
 * inner steps throw on failure, and saving and converting turn exceptions into a message and a
 * false result.
 */
#include "data/packed_project.h"

#include "core/interaction.h"

#include "data/dm.h"
#include "core/external_programs.h"
#include "core/file_helpers.h"
#include "core/message_boxes.h"
#include "core/preference_values.h"
#include "core/project_state.h"
#include "core/settings_text.h"
#include "core/startup_state.h"
#include "data/project_archive.h"
#include "data/side_file_text.h"
#include "data/variable_info.h"
#include "platform/codepage.h"
#include "platform/ini_file.h"
#include "platform/xbase/table.h"
#include "core/shared_state.h"

#include <QDir>
#include <QFileInfo>

#include <string>

#include <unistd.h>

namespace {

// Members carry this base name whatever the user calls the project. The backup and clean-up lists
// below spell it out as literals, so they must change together with it.
const QString kMemberBase = QStringLiteral("NtrProj");
const QString kStoringCaption = QStringLiteral("Storing data file");

void showStep(const QString &caption, double percent)
{
    ProgressCaption = caption;
    ShowProgress(caption, false, percent);
}

void hideProgress()
{
    ShowProgress(QString(), false, 0);
}

// The shared caption is set when this is called, not when the returned callback runs. The callback
// captures nothing, so it stays valid after this function returns.
project::Progress storingProgress()
{
    ProgressCaption = kStoringCaption;
    return [](int percent) { ShowProgress(kStoringCaption, false, percent); };
}

// Re-encodes the text side files of a project folder.
std::size_t reencodeSideFiles(const QString &folder, bool toLegacy)
{
    std::size_t total = 0;
    // A missing member is skipped, but an unreadable one throws and ends the loop, so members
    // earlier in the list are already rewritten by then.
    for (const char *ext : {"str", "vlb", "wpj"}) {
        const QString path = project::FindMemberFile(folder, kMemberBase + QLatin1Char('.') + QLatin1String(ext));
        if (path.isEmpty())
            continue;
        const SideFileLines file = ReadSideFileLines(path);
        if (file.state != SideFileLines::State::Read)
            throw SideFileError(path, QStringLiteral("Unable to read %1: %2").arg(path, file.error));
        const std::size_t replaced = WriteSideFile(
            path, file.lines, toLegacy ? SideTextEncoding::Ansi : SideTextEncoding::Utf8Bom);
        WarnUnencodableCharacters(path, replaced);
        total += replaced;
    }
    return total;
}

// Works in two stages: the field loop collects a restructure specification and the fields whose
// text must be checked, then values are cleaned before the field types change. Returns the number
// of characters replaced, which is 0 when converting to Unicode because that direction loses
// nothing.
std::size_t convertTableTextFields(const QString &tablePath, bool toLegacy)
{
    std::size_t replaced = 0;
    xbase::Table table;
    table.open(tablePath.toStdString());
    std::string changes;
    std::vector<int> narrowed;
    for (int i = 0; i < table.fieldCount(); ++i) {
        const xbase::Field &f = table.field(i);
        // Key fields keep their type in both directions, and their values are not checked either.
        if (IsKeyFieldName(QString::fromStdString(f.name)))
            continue;
        const std::string length = std::to_string(f.length);
        if (toLegacy && f.kind == xbase::FieldKind::WideText) {
            // Each entry reads old name, new name, type, length. A wide field NAME of length 20
            // adds "NAME,NAME,CHAR,20;".
            changes += f.name + "," + f.name + ",CHAR," + length + ";";
            narrowed.push_back(i);
        } else if (toLegacy && f.type == 'M') {
            // A memo keeps its field type, so it adds nothing to the specification, but its text
            // still has to be cleaned. A table whose only affected fields are memos therefore
            // skips the restructure.
            narrowed.push_back(i);
        } else if (!toLegacy && f.kind == xbase::FieldKind::Text) {
            changes += f.name + "," + f.name + ",NVARCHAR," + length + ";";
        }
    }
    if (toLegacy && !narrowed.empty()) {
        // Characters Windows-1252 lacks become "?" before the fields narrow.
        for (table.first(); !table.eof(); table.next()) {
            for (int i : narrowed) {
                if (table.isNull(i))
                    continue;
                const std::string text = table.getText(i);
                const codepage::Encoded encoded = codepage::encode(text);
                if (encoded.unencodable == 0)
                    continue;
                replaced += encoded.unencodable;
                // Encoding and decoding again gives the text as the code page can hold it. Only
                // values that lose something are set, the rest keep their stored text.
                table.setText(i, codepage::decode(encoded.bytes));
            }
            table.post();
        }
    }
    if (!changes.empty())
        table.restructure({}, {}, changes);
    table.close();
    // The engine keeps the old files as backups; the converted table is the copy that counts.
    const QString folder = QFileInfo(tablePath).absolutePath();
    for (const char *bak : {"NtrProj.dbf.bak", "NtrProj.fpt.bak"}) {
        const QString path = project::FindMemberFile(folder, QLatin1String(bak));
        if (!path.isEmpty())
            ForceDeleteFile(path);
    }
    WarnUnencodableCharacters(tablePath, replaced);
    return replaced;
}

// The field of the converted table for a field of an old one.
std::string convertedDefinition(const xbase::Field &f)
{
    const std::string &n = f.name;
    // Gives one field definition without the closing semicolon, which the caller adds. Both text
    // kinds become NVARCHAR of the same length, and Float and Currency share one form: a Currency
    // field PRICE gives "PRICE,DOUBLE,8,2,NULL".
    switch (f.kind) {
    case xbase::FieldKind::Text:
    case xbase::FieldKind::WideText:
        return n + ",NVARCHAR," + std::to_string(f.length);
    case xbase::FieldKind::Integer:
        // The field must accept NULL, because copyRecords() turns the old integer missing code
        // into NULL. The same holds for DOUBLE below.
        return n + ",INTEGER,4,NULL";
    case xbase::FieldKind::Logical:
        return n + ",LOGICAL,1,NULL";
    case xbase::FieldKind::Float:
    case xbase::FieldKind::Currency:
        return n + ",DOUBLE,8,2,NULL";
    case xbase::FieldKind::Date:
        return n + ",DATE,NULL";
    case xbase::FieldKind::DateTime:
        return n + ",TIMESTAMP,NULL";
    case xbase::FieldKind::Blob:
        return n + ",BINARY,10";
    case xbase::FieldKind::Memo:
        return n + ",MEMO,10";
    }
    // Reached only for a kind the switch does not list; such a field is carried over as text.
    return n + ",NVARCHAR," + std::to_string(f.length);
}

// Copies the old table's records into the new table in one pass: the old
// missing codes become NULL, picture blobs get their "IMG=" mark.
void copyRecords(xbase::Table &old, const QString &newPath, const std::string &definitions)
{
    const QString step = QStringLiteral("Converting project - Step #2");
    old.setProgressCallback([&step](int percent) {
        showStep(step, percent);
        return true;
    });
    xbase::Table::ConversionRules rules;
    rules.floatMissing = SystemMissingValue;
    rules.integerMissing = IntegerMissingValue;
    rules.blobPrefix = "IMG=";
    const xbase::Table::ConversionResult result =
        xbase::Table::convertInto(old, newPath.toStdString(), definitions, rules);
    // The callback refers to the local caption, while the table belongs to the caller and lives
    // on, so the callback must not stay attached.
    old.clearProgressCallback();
    // Values that fail to copy do not stop the conversion. The user gets their number and the
    // first failure, and the remaining steps go on.
    if (result.failures > 0)
        ShowErrorMessage(QStringLiteral("%1 value(s) could not be copied into the new table; the first: %2")
                             .arg(result.failures)
                             .arg(QString::fromStdString(result.firstFailure)));
}

void deleteMembers(const QString &folder, const QStringList &names)
{
    const QDir dir(folder);
    // Names are compared whole and without regard to case, so on a case-sensitive file system both
    // "NtrProj.dbf" and "NTRPROJ.DBF" go. Hidden files are included, directories are not.
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        for (const QString &name : names)
            if (entry.compare(name, Qt::CaseInsensitive) == 0)
                ForceDeleteFile(dir.filePath(entry));
}

} // namespace

QByteArray ProjectArchivePassword()
{
    return ArchivePasswordSetting(QStringLiteral("ProjectArchivePassword"), QStringLiteral("R7k463"));
}

QString ExtractionErrorText(const QString &archive, const QString &folder, const QString &reason)
{
    return QStringLiteral("Error extracting data from ") + QFileInfo(archive).fileName() + QStringLiteral(" in ")
           + folder + QStringLiteral("\r\n") + reason;
}

// Converts the members where they lie and returns the characters replaced in side files and table
// together. A folder without a table is accepted; only its side files are converted then.
std::size_t ConvertProjectMembers(const QString &folder, bool toLegacy)
{
    std::size_t replaced = reencodeSideFiles(folder, toLegacy);
    const QString table = project::FindMemberFile(folder, kMemberBase + QStringLiteral(".dbf"));
    if (!table.isEmpty())
        replaced += convertTableTextFields(table, toLegacy);
    return replaced;
}

bool SaveNewNpkFile(const QString &Location, const QString &SingleFileName, bool membersLegacy)
{
    // The extension alone decides the encoding: "kprj" in any letter case means UTF-8, while
    // anything else, even no extension, means the legacy form and is saved as ".kpj".
    const bool toLegacy = QFileInfo(SingleFileName).suffix().compare(QLatin1String("kprj"), Qt::CaseInsensitive) != 0;
    const QString extension = toLegacy ? QStringLiteral(".kpj") : QStringLiteral(".kprj");
    const QString archive = WithExtension(SingleFileName, extension);
    bool ok = false;
    try {
        // Must come before packing, since the archive takes the files as they are in Location.
        // When both flags agree the members are packed untouched.
        if (membersLegacy != toLegacy)
            ConvertProjectMembers(Location, toLegacy);
        project::PackMembers(Location, project::NewProjectMembers(), archive,
                             WithExtension(SingleFileName, extension + QStringLiteral(".bak")), storingProgress());
        // Reached only if packing did not throw. After a failure the loose members are still in
        // Location, possibly already converted to the other encoding.
        deleteMembers(Location, project::NewProjectMembers());
        ok = true;
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    hideProgress();
    return ok;
}

bool ExtractNpk(const QString &Filename, const QString &Path)
{
    // Declared outside the try block so that the handler can discard it. It is still empty if
    // staging itself threw, and names the staged files if the commit did.
    QString staging;
    try {
        staging = project::StageProjectArchive(Filename, Path, ProjectArchivePassword());
        project::CommitStagedProject(staging, Path);
        // Only an ArchiveError becomes a message and false; other exceptions pass on to the
        // caller.
        return true;
    } catch (const project::ArchiveError &e) {
        project::DiscardStagedProject(staging);
        ShowMessageText(ExtractionErrorText(Filename, Path, e.reason()));
        return false;
    }
}

bool DeleteNpkTemp(bool MainPath)
{
    // A second instance deletes nothing and reports that the folder was not cleared.
    if (SecondInstance)
        return false;
    const QString folder = MainPath ? ProjectWorkFolder : TempFolder;
    // Without this test an empty name would make QDir work on the current directory.
    if (folder.isEmpty())
        return true;
    // Only the database that lives in this folder is closed: emptying the
    // second project's folder must not cut the open project off its own.
    if (DM && DM->Database().isOpen()
        && QFileInfo(DM->SupFileName).absolutePath() == QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
        DM->CloseSUP();
    // Besides the members this covers their backups, the index files and the database journal.
    // Letter case in the list does not matter to deleteMembers().
    static const QStringList names = {
        "NtrProj.DBF", "NtrProj.FPT", "NtrProj.DBF.BAK", "NtrProj.FPT.BAK", "NtrProj.STR",     "NtrProj.SET",
        "NtrProj.VLB", "NtrProj.OPT", "NtrProj.WPJ",     "NtrProj.QRY",     "NtrProj.SUP",     "NtrProj.idx",
        "NtrProj.cdx", "NtrProj.vlb.bak", "NtrProj.wpj.bak", "NtrProj.str.bak", "NtrProj.SUP-journal",
    };
    deleteMembers(folder, names);
    // Whatever still carries one of these names (even what is not a plain
    // file) would be taken for the next project's member.
    const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Only these three names make the result false. A leftover index or side file still counts as
    // success.
    for (const QString &entry : left)
        for (const char *kept : {"NtrProj.dbf", "NtrProj.fpt", "NtrProj.sup"})
            if (entry.compare(QLatin1String(kept), Qt::CaseInsensitive) == 0)
                return false;
    return true;
}

// Returns true once the target archive is written, even if staging the work copy failed. The
// staged path is set only when the caller passes both a pointer and a work folder, and is empty if
// the archive check or the staging raises an ArchiveError.
bool ConvertLegacyProject(const QString &folder, const QString &baseName, const QString &target,
                          const QString &workFolder, QString *staged)
{
    bool ok = false;
    QString error;
    try {
        showStep(QStringLiteral("Converting project - Step #1"), 0);
        QDir().mkpath(TempFolder);
        // Stale members of an earlier operation must not join the new project.
        deleteMembers(TempFolder, project::SavedMembers());
        const QString oldPath = project::FindMemberFile(folder, baseName + QStringLiteral(".dbf"));
        if (oldPath.isEmpty())
            throw std::runtime_error(QStringLiteral("File not found: %1").arg(folder + baseName + ".dbf").toStdString());
        xbase::Table old;
        old.open(oldPath.toStdString(), true);
        std::string definitions;
        for (const xbase::Field &f : old.fields())
            definitions += convertedDefinition(f) + ";";
        // TempFolder is joined by plain concatenation here and below, so it must end with a
        // separator.
        const QString newPath = TempFolder + kMemberBase + QStringLiteral(".dbf");

        // Only side files and the database are copied; the table is written by copyRecords().
        // Working on copies leaves the user's originals unchanged by the re-encoding that follows.
        // A file that does not exist is skipped, but a failed copy ends the conversion.
        for (const char *ext : {"opt", "str", "sup", "vlb", "set", "wpj"}) {
            const QString source = project::FindMemberFile(folder, baseName + QLatin1Char('.') + QLatin1String(ext));
            if (!source.isEmpty()
                && !CopyFileOver(source, TempFolder + kMemberBase + QLatin1Char('.') + QLatin1String(ext)))
                throw std::runtime_error(QStringLiteral("Unable to copy %1").arg(source).toStdString());
        }
        // The new project is a UTF-8 one, whatever the old files were.
        reencodeSideFiles(TempFolder, false);

        showStep(QStringLiteral("Converting project - Step #2"), 0);
        copyRecords(old, newPath, definitions);
        // The old table has to be closed before the copying back below, which may overwrite this
        // very file.
        old.close();

        showStep(QStringLiteral("Converting project - Step #3"), 0);
        std::vector<archive::WrittenMember> written;
        project::PackMembers(TempFolder, project::NewProjectMembers(), target, QString(), storingProgress(),
                             &written);

        // When the source lies in the user's work folder, the converted members also replace the
        // old files under their old base name: for base "survey", NtrProj.vlb goes to survey.vlb.
        if (QDir::cleanPath(folder) == QDir::cleanPath(UserWorkFolder)) {
            for (const char *ext : {"dbf", "wpj", "opt", "str", "sup", "fpt", "vlb", "set"}) {
                const QString member = project::FindMemberFile(TempFolder, kMemberBase + QLatin1Char('.') + QLatin1String(ext));
                if (member.isEmpty())
                    continue;
                QString old = project::FindMemberFile(folder, baseName + QLatin1Char('.') + QLatin1String(ext));
                // No file of that name exists yet, so the member is created with a lower-case
                // extension.
                if (old.isEmpty())
                    old = QDir(folder).filePath(baseName + QLatin1Char('.') + QLatin1String(ext));
                CopyFileOver(member, old);
            }
        }
        if (staged && !workFolder.isEmpty()) {
            // The members become the work copy as they are, once the archive
            // holds them as written; else the open extracts the archive.
            try {
                project::CheckPackedArchive(target, written);
                *staged = project::StageMembersFrom(TempFolder, project::NewProjectMembers(), workFolder);
            } catch (const project::ArchiveError &) {
                // The archive is already written, so this does not fail the conversion; an empty
                // path tells the caller to extract the archive instead.
                staged->clear();
            }
        }
        ok = true;
    } catch (const std::exception &e) {
        // Kept until the temporary files are deleted and the progress display is gone, and shown
        // only then.
        error = QString::fromUtf8(e.what());
    }
    // The project holds the converted table now (or the conversion failed):
    // no copy of the user's data stays behind in the temporary folder.
    deleteMembers(TempFolder, project::SavedMembers());
    hideProgress();
    if (!error.isEmpty())
        ShowErrorMessage(error);
    return ok;
}

// On success the name is changed to the new project; on false it is left as it came. True means
// that the project was created, whether or not the old files were removed.
bool AskConvertLegacyProject(QString &name, const QString &workFolder, QString *staged)
{
    const QFileInfo info(name);
    const QString folder = info.absolutePath() + QLatin1Char('/');
    const QString fileName = info.fileName();
    // Only the last extension is cut: "a.b.dbf" gives "a.b", and a name without a dot is used
    // whole.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? fileName : fileName.left(dot);
    // A table on a read-only share or medium can still be analysed: its
    // project goes to the user's data folder under the same name.
    QString targetFolder = folder;
    // Asking the system also catches a read-only file system, which the permission bits of the
    // folder would not show.
    const bool relocated = ::access(QFile::encodeName(folder).constData(), W_OK) != 0;
    if (relocated) {
        const QString data = PreferenceText(QStringLiteral("DataDirectory"));
        if (data.isEmpty()) {
            ShowErrorMessage(QStringLiteral("Cannot create the project of %1: the folder %2 cannot be written and "
                                            "no data folder is set in the preferences")
                                 .arg(name, folder));
            return false;
        }
        targetFolder = QDir(data).absolutePath() + QLatin1Char('/');
        QDir().mkpath(targetFolder);
    }
    const QString target = targetFolder + base + QStringLiteral(".kprj");
    const QString backup = target + QStringLiteral(".bak");

    // Remembers that the former project was really renamed, so that a failed conversion puts back
    // only what was moved here.
    bool keptAsBackup = false;
    if (QFileInfo::exists(target)) {
        if (AskMessage(QStringLiteral("Project %1 already exists!\r\nDo you want to overwrite it?")
                           .arg(base + QStringLiteral(".kprj")),
                       2)
            != mrYes) {
            // Unattended, No is the safe answer: name the way out.
            if (!InteractionService::instance().isInteractive())
                ShowErrorMessage(QStringLiteral("%1.kprj already exists: OPEN it, or remove it to convert %2 again")
                                     .arg(base, fileName));
            return false;
        }
        deleteMembers(targetFolder, {base + QStringLiteral(".~kpj")});
        // QFile::rename() does not overwrite, so an earlier backup has to go before the present
        // project can take its name.
        if (QFileInfo::exists(backup))
            ForceDeleteFile(backup);
        keptAsBackup = QFile::rename(target, backup);
    }
    if (!ConvertLegacyProject(folder, base, target, workFolder, staged)) {
        // If the failed conversion left a file at the target, the former project stays under its
        // backup name.
        if (keptAsBackup && !QFileInfo::exists(target))
            QFile::rename(backup, target);
        return false;
    }
    name = target;
    if (relocated) {
        ShowInfoMessage(QStringLiteral("The folder %1 cannot be written: the project of %2 was created as %3.")
                            .arg(folder, fileName, target));
        return true;  // the old files stay where nothing can be removed
    }

    if (AskMessage(QStringLiteral("Project %1.wpj has been converted successfully to Notarium 4.1 file format.\r\n"
                                  "Do you want to remove the old version?")
                       .arg(base),
                   2, std::nullopt, mrNo)  // Enter keeps the user's original files
        == mrYes) {
        // The old files go only once the new archive reads back whole.
        QString staging;
        try {
            // This copy serves only as the test and is discarded whether or not it succeeds.
            staging = project::StageProjectArchive(target, TempFolder + QStringLiteral("verify"), std::nullopt);
            project::DiscardStagedProject(staging);
        } catch (const project::ArchiveError &e) {
            project::DiscardStagedProject(staging);
            ShowErrorMessage(ExtractionErrorText(target, folder, e.reason()));
            // The conversion itself is done, so the result stays true and the old files are kept.
            return true;
        }
        // The new archive's extension is not in this list, so a project created in the same folder
        // survives the removal.
        QStringList old;
        for (const char *ext : {".dbf", ".dbf.bak", ".wpj", ".opt", ".str", ".sup", ".set", ".fpt", ".fpt.bak", ".vlb",
                                ".idx", ".cdx"})
            old << base + QLatin1String(ext);
        deleteMembers(folder, old);
    }
    return true;
}

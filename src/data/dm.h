#pragma once
// Data module of the side database and the messenger.
// One instance, created at start-up and reached through DM.
//
// It holds the open side database of the data file (see
// platform/sidedb/side_database.h) and appends report pages to it. Page
// contents come from their owners as bytes: rich text as RTF, a grid as
// UTF-8 TSV of its shown columns, a bitmap as a BMP file, a chart in the
// chart book's page form.
//
// Every append is one transaction: on failure no row is stored, the flag
// file "VrTree.new" is not written, DataModified stays as it was, and the
// error is shown. On success the flag file holds "1", DataModified is set
// and "Saved!" flashes for half a second.
#include "platform/sidedb/side_database.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QImage;
class TzkAppMessenger;

class TDM : public QObject
{
    Q_OBJECT
public:
    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

    // Full path of the open side database: DataFileName with ".sup" (an
    // existing file in any letter case).
    QString SupFileName;

    // Opens the side database of DataFileName, creating it when missing.
    // Throws sidedb::Error (sidedb::ForeignFormatError for an old file,
    // which stays untouched); the data editor reports it and keeps the data
    // file open.
    void OpenSupDB();
    // Creates a new side database at SupFileName (only opens an existing one).
    void CreateSupDB();
    // Finalises the statements and closes the database.
    void CloseSUP();

    sidedb::SideDatabase &Database() { return m_db; }
    // The open data file's side database is in the old format: appends and
    // picture stores are refused.
    bool SupIsForeign() const { return m_foreign; }

    // Page appends; PageInfo is the title and Comment the description. With
    // Shift held, the title and description are offered for editing first.
    // False (after showing the error) when nothing was stored.
    bool AppendChart(QString PageInfo, QString Comment, const QByteArray &AChart);
    bool AppendRTF(QString PageInfo, QString Comment, const QByteArray &ARichText, int DataType);
    // A grid as its window gives it (widgets/grid_tsv.h): the shown
    // columns, a header row first, as UTF-8 TSV.
    bool AppendGrid(QString PageInfo, QString Comment, const QByteArray &tsv);
    bool AppendBitmap(QString PageInfo, QString Comment, const QByteArray &bmp);
    bool AppendBitmap(QString PageInfo, QString Comment, const QImage &ABitmap);

    // Pictures of picture cells. Throw sidedb::Error (also when the side
    // database is in the old format or not open).
    std::int64_t StorePicture(const sidedb::Picture &picture);
    std::optional<sidedb::Picture> LoadPicture(std::int64_t randomKey);
    // The side database for picture stores and deletes (throws like
    // StorePicture when it cannot be written).
    sidedb::SideDatabase &PictureStore();

    // Whether the Shift key is held at the moment of an append (tests
    // replace it).
    std::function<bool()> ShiftDown;

    // The data module's messenger (Id 3333, listening).
    TzkAppMessenger *zkAppMessenger1 = nullptr;

private:
    enum class DialogMoment { BeforeRow, AfterRow };
    bool appendPage(QString title, QString comment, QByteArray content, int type, bool cleanTitle,
                    DialogMoment moment);
    void ensureWritable() const;
    void openDatabase(bool create);

    sidedb::SideDatabase m_db;
    bool m_foreign = false;
};

extern TDM *DM;

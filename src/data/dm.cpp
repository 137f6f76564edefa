/*
 * Keeps the side database of the open data file and adds report pages and pictures to it. Opening
 * goes through one helper that notes an old-format file in a flag, and closing clears that flag.
 * The public append methods only prepare their bytes and options; a shared routine checks the
 * database, offers the texts for editing, stores the page and then signals success. Picture calls
 * pass the same check but let its exception reach the caller, where appends show the error and
 * return false.
 */
#include "data/dm.h"

#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/project_state.h"
#include "core/random_generator.h"
#include "core/startup_state.h"
#include "core/text_format.h"
#include "data/picture_cells.h"
#include "data/side_file_text.h"
#include "platform/messenger.h"
#include "platform/rtf/rtf_bookmarks.h"
#include "platform/safe_write.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QImage>

TDM *DM = nullptr;

namespace {

constexpr std::uint32_t kRandomKeyLimit = 2147483647;  // keys 0..2147483646
constexpr int kFlashMilliseconds = 500;

// The project's file name wins over the data file's. Only the last extension goes, so
// "survey.v2.dat" gives "survey.v2".
QString projectBaseName()
{
    return QFileInfo(ProjectFileName.isEmpty() ? DataFileName : ProjectFileName).completeBaseName();
}

void writeTreeFlag()
{
    if (UserWorkFolder.isEmpty())
        return;
    // Tells the report manager that pages were added; a failure here does
    // not undo the page, which is stored.
    platform::SaveFileSafely(UserWorkFolder + QStringLiteral("VrTree.new"), QByteArray("1"), nullptr);
}

} // namespace

TDM::TDM(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM"));
    ShiftDown = [] { return InteractionService::instance().shiftKeyDown(); };
    zkAppMessenger1 = new TzkAppMessenger(this);
    zkAppMessenger1->Id = 3333;
    zkAppMessenger1->Listen = true;
    zkAppMessenger1->zkInitialize();
}

TDM::~TDM() = default;

void TDM::OpenSupDB()
{
    // Closing first also clears the old-format flag, so a failure below cannot leave the previous
    // file's state behind.
    CloseSUP();
    if (DataFileName.isEmpty())
        throw sidedb::Error(QStringLiteral("No data file is open"));
    SupFileName = SideFilePath(DataFileName, QStringLiteral("sup"));
    openDatabase(false);
}

// Works on the SupFileName already set; unlike OpenSupDB it does not derive the path.
void TDM::CreateSupDB()
{
    CloseSUP();
    openDatabase(true);
}

void TDM::openDatabase(bool create)
{
    try {
        if (create)
            m_db.create(SupFileName, projectBaseName());
        else
            m_db.open(SupFileName, projectBaseName());
    } catch (const sidedb::ForeignFormatError &) {
        // Remembered past the exception, because the data file may stay open while later appends
        // must still be refused.
        m_foreign = true;
        throw;
    }
}

void TDM::CloseSUP()
{
    m_db.close();
    m_foreign = false;
}

void TDM::ensureWritable() const
{
    // Tested before the open state, so an old-format file is reported as such and not as a
    // database that is not open.
    if (m_foreign)
        throw sidedb::ForeignFormatError(SupFileName);
    if (!m_db.isOpen())
        throw sidedb::Error(QStringLiteral("The side database is not open"));
}

bool TDM::appendPage(QString title, QString comment, QByteArray content, int type, bool cleanTitle,
                     DialogMoment moment)
{
    try {
        ensureWritable();
    } catch (const sidedb::Error &e) {
        ShowErrorMessage(e.message());
        return false;
    }
    sidedb::Page page;
    // Taken before the dialog can open, so time spent editing the texts does not move the date.
    // For AfterRow the date is left unset here.
    if (moment == DialogMoment::BeforeRow)
        page.date = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (ShiftDown && ShiftDown())
        InteractionService::instance().editPageDescription(title, comment);
    // Runs after the dialog, so a title typed there is cleaned too. The word count is a by-product
    // and is not used.
    if (cleanTitle) {
        int words = 0;
        QString cleaned;
        CountWordsWithoutLinks(title, words, cleaned);
        title = cleaned;
    }
    comment.remove(QStringLiteral("<B>"));
    comment.remove(QStringLiteral("</B>"));
    page.info = QStringLiteral("S\tAdmin\t") + title;
    page.type = type;
    page.content = std::move(content);
    page.comment = comment;
    page.randomKey = RandomBelow(kRandomKeyLimit);
    try {
        m_db.appendPage(page);
    } catch (const sidedb::Error &e) {
        ShowErrorMessage(e.message());
        return false;
    }
    writeTreeFlag();
    DataModified = true;
    InteractionService::instance().showNotice(QStringLiteral("Saved!"), kFlashMilliseconds);
    return true;
}

bool TDM::AppendChart(QString PageInfo, QString Comment, const QByteArray &AChart)
{
    // A chart's title is stored as given.
    return appendPage(PageInfo, Comment, AChart, sidedb::ChartPage, false, DialogMoment::BeforeRow);
}

bool TDM::AppendRTF(QString PageInfo, QString Comment, const QByteArray &ARichText, int DataType)
{
    return appendPage(PageInfo, Comment, rtf::removeBookmarks(ARichText), DataType, true, DialogMoment::AfterRow);
}

bool TDM::AppendGrid(QString PageInfo, QString Comment, const QByteArray &tsv)
{
    return appendPage(PageInfo, Comment, tsv, sidedb::GridPage, true, DialogMoment::AfterRow);
}

bool TDM::AppendBitmap(QString PageInfo, QString Comment, const QByteArray &bmp)
{
    return appendPage(PageInfo, Comment, bmp, sidedb::BitmapPage, true, DialogMoment::BeforeRow);
}

bool TDM::AppendBitmap(QString PageInfo, QString Comment, const QImage &ABitmap)
{
    // The image is encoded in memory and handed to the byte version, so both kinds of bitmap share
    // one page type and date rule.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ABitmap.save(&buffer, "BMP");
    return AppendBitmap(PageInfo, Comment, bytes);
}

std::int64_t TDM::StorePicture(const sidedb::Picture &picture)
{
    ensureWritable();
    return m_db.storePicture(picture);
}

std::optional<sidedb::Picture> TDM::LoadPicture(std::int64_t randomKey)
{
    ensureWritable();
    return m_db.pictureByKey(randomKey, PictureCaps().maxContentBytes);
}

sidedb::SideDatabase &TDM::PictureStore()
{
    // Checked at the time of the call only; a reference kept past CloseSUP is not checked again.
    ensureWritable();
    return m_db;
}

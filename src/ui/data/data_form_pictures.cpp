// The picture pane of the data editor: showing the picture of the current
// case's picture cell, loading a picture file into it, and zooming.
#include "ui/data/data_form.h"

#include "core/message_boxes.h"
#include "core/shell_services.h"
#include "data/case_editing.h"
#include "data/data_set.h"
#include "data/dm.h"
#include "data/picture_cells.h"
#include "platform/xbase/table.h"
#include "ui/data/data_grid_model.h"
#include "ui/data/image_zoom.h"
#include "ui/data/picture_view.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// "text|pattern|text|pattern" as Qt's file dialog wants it:
// "text (p1 p2);;...".
QString qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Takes the parts in pairs; a last text without a pattern is dropped. "Images
    // (*.bmp)|*.bmp;*.gif" becomes "Images (*.bmp *.gif)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        // The name's own bracketed patterns are cut off, since the patterns are added in brackets
        // again below.
        const int paren = name.indexOf(QLatin1String(" ("));
        if (paren >= 0)
            name = name.left(paren);
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(name, patterns);
    }
    return out.join(QStringLiteral(";;"));
}

// Refits the picture when the panel changes size while "Fit window" is down.
class FitOnResize : public QObject
{
public:
    FitOnResize(QObject *parent, std::function<void()> refit) : QObject(parent), m_refit(std::move(refit)) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_refit();
        // Only watches: the resize still reaches the panel.
        return false;
    }

private:
    std::function<void()> m_refit;
};

// The longest side shown; beyond it a widget cannot be sized.
constexpr int kMaxShownSide = 32767;

} // namespace

void TDataForm::buildPicturePage()
{
    PicturePage = new QWidget(MemoPane);
    auto *pictureLayout = new QVBoxLayout(PicturePage);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    ImageToolBar = new QToolBar(PicturePage);
    ImageToolBar->setObjectName(QStringLiteral("ImageToolBar"));
    LoadButton = ImageToolBar->addAction(QStringLiteral("Open"), this, [this] { LoadButtonClick(); });
    SaveButton = ImageToolBar->addAction(QStringLiteral("Save"));
    SaveButton->setEnabled(false);
    ZoomIn = ImageToolBar->addAction(QStringLiteral("Zoom in"), this, [this] { ZoomInClick(); });
    ZoomOut = ImageToolBar->addAction(QStringLiteral("Zoom Out"), this, [this] { ZoomOutClick(); });
    FitImage = ImageToolBar->addAction(QStringLiteral("Fit window"), this, [this] { FitImageClick(); });
    FitImage->setCheckable(true);
    ImagePanel = new QScrollArea(PicturePage);
    ImagePanel->setObjectName(QStringLiteral("ImagePanel"));
    // The picture's size is set by sizeTheImage. A resizable widget would be stretched to the
    // panel by the scroll area and the zoom would be lost.
    ImagePanel->setWidgetResizable(false);
    ImagePanel->setBackgroundRole(QPalette::Base);
    TheImage = new TPictureView;
    TheImage->setObjectName(QStringLiteral("TheImage"));
    TheImage->resize(0, 0);
    // The scroll area takes ownership here, which is why TheImage is created without a parent.
    ImagePanel->setWidget(TheImage);
    ImagePanel->viewport()->installEventFilter(new FitOnResize(this, [this] {
        if (FitImage->isChecked())
            sizeTheImage();
    }));
    // Stays hidden and holds the unscaled picture, from which sizeTheImage and ZoomInClick take
    // the width and height.
    ImageBuffer = new TImageZoom(PicturePage);
    ImageBuffer->setObjectName(QStringLiteral("ImageBuffer"));
    ImageBuffer->SetScrollBar(true);
    ImageBuffer->hide();
    // Hidden as well: its text is the picture cell's content, which LoadMMFile reads.
    DBMemo3 = new QPlainTextEdit(PicturePage);
    DBMemo3->setObjectName(QStringLiteral("DBMemo3"));
    DBMemo3->setReadOnly(true);
    DBMemo3->hide();
    pictureLayout->addWidget(ImageToolBar);
    pictureLayout->addWidget(ImagePanel, 1);
}

// Turns the text in DBMemo3 into a picture or a message. An empty cell clears both the buffer and
// the viewer, and the return value is 0 on either path.
int TDataForm::LoadMMFile()
{
    const QString text = DBMemo3->toPlainText();
    if (text.isEmpty()) {
        ImageBuffer->SetPicture(QImage());
        TheImage->Clear();
        sizeTheImage();
        return 0;
    }
    // Called with a key when the picture has to come from the side database; without DM it answers
    // that there is none.
    const ShownPicture shown = ShowPictureCell(text, [](std::int64_t key) -> std::optional<sidedb::Picture> {
        if (!DM)
            return std::nullopt;
        return DM->LoadPicture(key);
    });
    // A picture that cannot be shown empties the viewer: the previous
    // case's picture must not stay as if it were this one's.
    ImageBuffer->SetPicture(shown.image);
    if (shown.image.isNull())
        TheImage->SetMessage(shown.message);
    else
        TheImage->SetImage(shown.image);
    // Comes last, because the size is worked out from the buffer's picture and the viewer's
    // message set above.
    sizeTheImage();
    return 0;
}

void TDataForm::sizeTheImage()
{
    const QImage &image = ImageBuffer->Picture();
    if (image.isNull()) {
        // A message fills the visible panel.
        TheImage->resize(TheImage->Message().isEmpty() ? QSize(0, 0) : ImagePanel->maximumViewportSize());
        return;
    }
    if (FitImage->isChecked()) {
        // The viewport's size as it would be without scroll bars, so bars left over from a larger
        // picture do not make the fitted one smaller.
        const QSize room = ImagePanel->maximumViewportSize();
        const int zoom = FitWindowPercent(room.width(), room.height(), image.width(), image.height());
        // The fitted zoom replaces the current one, so the next zoom step starts from what is on
        // screen. A result of 0 or less keeps the old zoom.
        if (zoom > 0)
            PictureZoomPercent = zoom;
    }
    // Each side is limited on its own: one that works out at 40000 is held to 32767.
    TheImage->resize(std::min(ZoomedSide(image.width(), PictureZoomPercent), kMaxShownSide),
                     std::min(ZoomedSide(image.height(), PictureZoomPercent), kMaxShownSide));
}

void TDataForm::ZoomInClick()
{
    const int zoom = ZoomInPercent(PictureZoomPercent);
    const QImage &image = ImageBuffer->Picture();
    // Stops before a side passes what a widget can be.
    if (ZoomedSide(std::max(image.width(), image.height()), zoom) > kMaxShownSide) {
        QApplication::beep();
        return;
    }
    PictureZoomPercent = zoom;
    // Has to be released before the resizing, or sizeTheImage would replace the new zoom with the
    // fitting one.
    FitImage->setChecked(false);
    sizeTheImage();
}

void TDataForm::ZoomOutClick()
{
    // The lowest zoom that still steps down is 21 percent; at 20 or below the button does nothing.
    if (PictureZoomPercent < 21)
        return;
    PictureZoomPercent = ZoomOutPercent(PictureZoomPercent);
    FitImage->setChecked(false);
    sizeTheImage();
}

void TDataForm::FitImageClick()
{
    // Pressed down, this fits the picture. Released, it keeps the percentage the fit left behind,
    // so the picture does not jump.
    sizeTheImage();
}

void TDataForm::LoadButtonClick()
{
    const QString fileName =
        QFileDialog::getOpenFileName(this, QString(), QString(), qtFilter(QString::fromLatin1(kPictureFileFilter)));
    if (fileName.isEmpty())
        return;
    LoadPictureFile(fileName);
}

// Stores the file as the picture of the current case's cell. It needs an active picture pane, a
// memo field, a current case and an open table, and answers false without a message when one is
// missing.
bool TDataForm::LoadPictureFile(const QString &fileName)
{
    xbase::Table &t = Data().Table1;
    const std::uint32_t recno = currentRecno();
    if (!PicturePaneActive || m_memoField < 0 || recno == 0 || !t.isOpen())
        return false;
    try {
        // Throws when the right is missing, before the file is read or anything is stored; the
        // first handler below shows the reason.
        requireRight(DataRight::ModifyData);
        if (!DM)
            throw sidedb::Error(QStringLiteral("The side database is not open"));
        sidedb::SideDatabase &store = DM->PictureStore();
        const PreparedPicture picture = PreparePictureFile(fileName);
        // The old cell text is read before the new one is written, because StorePictureInCell is
        // given both the old text and the means to write the new.
        const QString oldText = QString::fromStdString(t.getBytesAt(recno, m_memoField));
        const int field = m_memoField;
        StorePictureInCell(store, picture, oldText, [&](const QString &text) {
            // StoreBlobBytes reports failure by returning false. Throwing instead carries the
            // failure into StorePictureInCell, so it cannot pass for a stored reference.
            if (!Data().StoreBlobBytes(recno, field, text.toStdString()))
                throw std::runtime_error("The picture reference could not be stored");
        });
        // Reached only when the store did not throw, so the grid is told only of a record that was
        // written.
        m_model->recordWritten(recno, m_model->rowOfRecno(recno));
    } catch (const AccessRightError &e) {
        ShowErrorMessage(e.text());
        return false;
    } catch (const PictureError &e) {
        ShowErrorMessage(e.text());
        return false;
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
        return false;
    }
    // Reloads the pane from the cell, so what is shown comes from the stored reference and not
    // from the chosen file.
    loadMemoPane();
    UpdateMainMenus();
    return true;
}

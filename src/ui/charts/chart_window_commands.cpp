// The chart window's chart commands: the dialogs that change the shown
// page, the 3-D button, data labels, zoom and the page order. Each command
// stores what the chart shows into the page first, so that a redraw from the
// page loses nothing, and ends with the page drawn from its record.
#include "ui/charts/test_gr.h"

#include "chartbook/chart_dialog_rules.h"
#include "core/interaction.h"
#include "core/settings_text.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "platform/ini_file.h"
#include "ui/charts/chart_dialogs.h"
#include "ui/charts/chart_view.h"
#include "ui/charts/gr_preferences.h"

#include <QListWidget>
#include <QMenu>
#include <QTabWidget>

// runDialog, when set, answers in place of the user. Without it, a non-interactive run reports the
// dialog as cancelled, so the callers skip their accepted branch.
bool TTestGr::execDialog(QDialog &dialog)
{
    if (runDialog)
        return runDialog(dialog);
    if (!InteractionService::instance().isInteractive())
        return false;
    return dialog.exec() == QDialog::Accepted;
}

// The chart keeps a pointer to the page it shows, so the scratch copy goes into a member that
// outlives the caller's local. While it is shown, Chart1->page() is this copy and not the book's
// page.
void TTestGr::preview(const GraphPage &scratch)
{
    m_previewPage = CopyOfPage(scratch);
    Chart1->showPage(m_previewPage, m_prefs);
}

// Returns the stored font when the item number is valid and a font is set for it. Otherwise the
// result is what the drawing would use: a 9-point chart font gives 11 points bold for the chart
// title and 9 points for other items.
ChartFont TTestGr::ItemFont(int item) const
{
    if (item >= 0 && item < ChartFontItemCount && m_prefs.fonts[std::size_t(item)])
        return *m_prefs.fonts[std::size_t(item)];
    // The chart's own font, which the drawing uses for an item without one;
    // the chart title is drawn 2 points larger and bold.
    ChartFont f;
    f.font = Chart1->font();
    if (item == TopTitleFont) {
        f.font.setPointSize(f.font.pointSize() + 2);
        f.font.setBold(true);
    }
    return f;
}

// Numbers outside the font table are ignored. With writeKey the font is also saved at once, item 3
// under the key GFont3; without it only m_prefs changes.
void TTestGr::SetItemFont(int item, const ChartFont &font, bool writeKey)
{
    if (item < 0 || item >= ChartFontItemCount)
        return;
    m_prefs.fonts[std::size_t(item)] = font;
    if (writeKey && MainIni) {
        try {
            IniWriteText(*MainIni, kChartPrefsSection, QStringLiteral("GFont%1").arg(item), FontToText(font));
        } catch (const IniError &) {
            // The font holds for this run; OK reports a file it cannot write.
        }
    }
    if (m_book.AGpage())
        scheduleDraw();
}

// A chosen font is stored and drawn at once and stays even if the dialog is cancelled, whereas the
// texts reach the page only when it is accepted.
void TTestGr::Labels1Click()
{
    GraphPage *page = m_book.AGpage();
    if (!page)
        return;
    ChartToPage();
    TLabelDlg dialog(this);
    dialog.setTexts(FillTitles(*page));
    connect(&dialog, &TLabelDlg::fontChosen, this, [this](int item, const QFont &font) {
        ChartFont f = ItemFont(item);
        f.font = font;
        SetItemFont(item, f, false);
        ShowGpage();
    });
    if (execDialog(dialog)) {
        m_book.Modified = true;
        ApplyTitles(*page, dialog.texts());
        // CurrentGpage() counts from 1 and the list from 0, so page 3 renames item 2.
        m_book.RenameListItem(m_book.CurrentGpage() - 1, ListTitleOf(*page));
    }
    ShowGpage();
}

void TTestGr::Legend1Click()
{
    GraphPage *page = m_book.AGpage();
    if (!page)
        return;
    ChartToPage();
    TLegendDlg dialog(page->GraphType, this);
    dialog.setChoice(FillLegend(*page));
    // Each change is applied to a fresh copy of the page, so earlier previews leave no trace.
    // After Cancel the closing ShowGpage() has only to draw the untouched page again.
    connect(&dialog, &TLegendDlg::changed, this, [this, page, &dialog] {
        GraphPage scratch = CopyOfPage(*page);
        ApplyLegend(scratch, dialog.choice());
        preview(scratch);
    });
    if (execDialog(dialog)) {
        m_book.Modified = true;
        ApplyLegend(*page, dialog.choice());
    }
    ShowGpage();
}

void TTestGr::Axis1Click()
{
    GraphPage *page = m_book.AGpage();
    if (!page || !FeaturesOfKind(page->GraphType).axisItems)
        return;
    ChartToPage();
    // The chart's state counts only if it is showing this very page; a leftover preview or another
    // page would bring in foreign ranges. The same snapshot fills the dialog and goes into
    // ApplyAxis(), so both work from the same numbers.
    const ChartViewState shown = Chart1->page() == page ? Chart1->state() : ChartViewState{};
    TAxisDlg3 dialog(page->GraphType, this);
    dialog.setFields(FillAxis(*page, shown));
    if (execDialog(dialog)) {
        m_book.Modified = true;
        ApplyAxis(*page, shown, dialog.fields());
    }
    ShowGpage();
}

// Kinds without options of their own are ignored. The menus are refreshed after the redraw,
// whether the dialog was accepted or not.
void TTestGr::ChangeSpecific()
{
    GraphPage *page = m_book.AGpage();
    if (!page || !FeaturesOfKind(page->GraphType).kindOptions)
        return;
    ChartToPage();
    THistogramDlg dialog(this);
    dialog.setControls(FillSpecific(*page));
    if (execDialog(dialog)) {
        m_book.Modified = true;
        ApplySpecific(*page, dialog.controls());
    }
    ShowGpage();
    UpdateMainMenus();
}

void TTestGr::Preferences1Click()
{
    if (!m_book.AGpage())
        return;
    ChartToPage();
    TGrPreferences *dialog = GrPreferences;
    // Used only when no shared GrPreferences window exists. The temporary dialog has this window
    // as parent, but own deletes it on return, which also takes it off the parent's child list.
    std::unique_ptr<TGrPreferences> own;
    if (!dialog) {
        own = std::make_unique<TGrPreferences>(this);
        dialog = own.get();
    }
    dialog->Pages->setCurrentIndex(0);
    dialog->ReadPreferences();
    // Its OK button writes the preferences and gives them to this window.
    if (execDialog(*dialog))
        ChartToPage();
    ShowGpage();
}

void TTestGr::View3DClick()
{
    RotateButtonClick();
}

void TTestGr::RotateButtonClick()
{
    GraphPage *page = m_book.AGpage();
    if (!page || !FeaturesOfKind(page->GraphType).threeD)
        return;
    if (m_book.Modified)
        ChartToPage();
    TChange3DDlg dialog(this);
    dialog.setChoice(FillThreeD(*page));
    dialog.Image1->setPixmap(QPixmap::fromImage(ThreeDPicture(dialog.palette().color(QPalette::Button))));
    connect(&dialog, &TChange3DDlg::shadowChanged, this, [page](bool on) { page->Shadow = on ? 1 : 0; });
    // The same preview scheme as in Legend1Click(): the dialog's choice goes onto a new copy each
    // time.
    connect(&dialog, &TChange3DDlg::changed, this, [this, page, &dialog] {
        GraphPage scratch = CopyOfPage(*page);
        ApplyThreeD(scratch, dialog.choice());
        preview(scratch);
    });
    if (execDialog(dialog)) {
        m_book.Modified = true;
        ApplyThreeD(*page, dialog.choice());
    }
    ShowGpage();
}

void TTestGr::Button3DClick()
{
    GraphPage *page = m_book.AGpage();
    if (!page)
        return;
    ChartToPage();
    Toggle3D(*page);
    m_book.Modified = true;
    ShowGpage();
}

void TTestGr::ShowDataValues1Click()
{
    GraphPage *page = m_book.AGpage();
    if (!page)
        return;
    ChartToPage();
    ToggleDataLabels(*page);
    m_book.Modified = true;
    ShowGpage();
    UpdateMainMenus();
}

void TTestGr::ChartOrderClick()
{
    if (m_book.NbGPages() == 0)
        return;
    ChartToPage();
    // The dialog works on the book itself, so its result code says nothing about changes.
    // Comparing the list before and after tells whether the book is modified.
    const QStringList before = m_book.ListGraph();
    TChartOrderDialog dialog(m_book, this);
    execDialog(dialog);
    // The moves stand whichever button closed the dialog.
    if (m_book.ListGraph() != before)
        m_book.Modified = true;
    ShowGpage();
}

void TTestGr::ZoomIn1Click()
{
    if (!m_book.AGpage())
        return;
    // After a preview or a page change the chart may hold another page, and the zoom belongs to
    // the current one.
    if (Chart1->page() != m_book.AGpage())
        ShowGpage();
    Chart1->ZoomIn1Click();
    emit chartStateChanged();
}

void TTestGr::ZoomReset1Click()
{
    if (!m_book.AGpage())
        return;
    if (Chart1->page() != m_book.AGpage())
        ShowGpage();
    Chart1->ZoomReset1Click();
}

bool TTestGr::zoomArmed() const
{
    return Chart1->zoomActive();
}

// The menu is a snapshot: enabled and checked states are read from the current page while it is
// built, so each opening needs a new one. The menu belongs to parent, or to the caller when parent
// is null.
QMenu *TTestGr::buildPopupMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("PopupGMenu"));
    const GraphPage *page = m_book.AGpage();
    const ChartKindFeatures f = FeaturesOfKind(page ? page->GraphType : 0);
    const bool pages = page != nullptr;
    // An entry is enabled only if there is a page and, where a feature flag is passed, its kind
    // supports it.
    const auto add = [this, menu, pages](const QString &name, const QString &caption, void (TTestGr::*handler)(),
                                         bool enabled = true) {
        QAction *a = menu->addAction(caption, this, handler);
        a->setObjectName(name);
        a->setEnabled(pages && enabled);
        return a;
    };
    QMenu *copyAs = menu->addMenu(QStringLiteral("&Copy as"));
    copyAs->setObjectName(QStringLiteral("CopyAs1"));
    copyAs->addAction(QStringLiteral("&Bitmap"), this, &TTestGr::Bitmap1Click)->setObjectName(QStringLiteral("Bitmap1"));
    copyAs->addAction(QStringLiteral("&Metafile"), this, &TTestGr::Metafile1Click)
        ->setObjectName(QStringLiteral("Metafile1"));
    add(QStringLiteral("MnuDelete"), QStringLiteral("&Erase current graph"), &TTestGr::MnuDeleteClick);
    menu->addSeparator();
    add(QStringLiteral("Labels1"), QStringLiteral("&Titles..."), &TTestGr::Labels1Click);
    add(QStringLiteral("Axis1"), QStringLiteral("&Axis..."), &TTestGr::Axis1Click, f.axisItems);
    // The doubled ampersand shows as one; a single one would mark a shortcut letter.
    add(QStringLiteral("Legend1"), QStringLiteral("&Legend && Labels..."), &TTestGr::Legend1Click);
    QAction *labels = add(QStringLiteral("ShowDataValues1"), QStringLiteral("&Data Labels"),
                          &TTestGr::ShowDataValues1Click);
    labels->setCheckable(true);
    labels->setChecked(page && page->ShowDataPoint > 0);
    labels->setVisible(false);
    add(QStringLiteral("View3D1"), QStringLiteral("&3D view..."), &TTestGr::View3DClick, f.threeD);
    add(QStringLiteral("Specific1"), QStringLiteral("&Specific options....."), &TTestGr::ChangeSpecific, f.kindOptions);
    add(QStringLiteral("Preferences1"), QStringLiteral("&Global options...."), &TTestGr::Preferences1Click);
    menu->addSeparator();
    add(QStringLiteral("ZoomIn1"), QStringLiteral("&Zoom in"), &TTestGr::ZoomIn1Click, f.zoom);
    add(QStringLiteral("ZoomReset1"), QStringLiteral("Zoom reset"), &TTestGr::ZoomReset1Click, f.zoom);
    menu->addSeparator();
    add(QStringLiteral("ChartOrder1"), QStringLiteral("Reorder chart..."), &TTestGr::ChartOrderClick);
    return menu;
}

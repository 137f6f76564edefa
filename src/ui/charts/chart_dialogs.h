#pragma once
// The chart window's small dialogs: titles, legend and data labels, axes,
// the options of a kind, the page order and the 3-D view. Each is created for
// its command and freed after it; it shows what chartbook/chart_dialog_rules.h
// fills and gives back what those rules store. Live changes are reported by
// `changed()`, on which the chart window draws a scratch copy of the page.
#include "chartbook/chart_dialog_rules.h"

#include <QDialog>
#include <QFont>
#include <QListWidget>

#include <array>
#include <functional>

class ChartBook;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

// "Title editing".
class TLabelDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TLabelDlg(QWidget *parent = nullptr);
    void setTexts(const TitleTexts &texts);
    TitleTexts texts() const;

    QPlainTextEdit *TopTitle = nullptr, *LeftTitle = nullptr, *RightTitle = nullptr, *BottomTitle = nullptr;
    // The font buttons of the four memos, in that order.
    std::array<QPushButton *, 4> FontButtons{};
    // Asks for a font (the font dialog); false when cancelled.
    std::function<bool(QFont &font)> askFont;

signals:
    // A font button chose a font for a chart item (ChartFontItem).
    void fontChosen(int item, const QFont &font);
};

// "Legend & Data Labels Options".
class TLegendDlg : public QDialog
{
    Q_OBJECT
public:
    TLegendDlg(int graphType, QWidget *parent = nullptr);
    void setChoice(const LegendChoice &choice);
    LegendChoice choice() const;

    QTabWidget *Pages = nullptr;
    QWidget *LegendPage = nullptr, *DataLabelsPage = nullptr;
    QCheckBox *ShowLegend = nullptr, *IsInverted = nullptr;
    QRadioButton *Location_Right = nullptr, *Location_Top = nullptr, *Location_Left = nullptr,
                 *Location_Bottom = nullptr;
    QSpinBox *TopPos = nullptr;
    QComboBox *LabelType = nullptr;
    QSpinBox *NbDec = nullptr;

signals:
    void changed();

private:
    void locationChosen(int location);
    int m_location = kLegendRight;
    bool m_filling = false;
};

// "Axis setting".
class TAxisDlg3 : public QDialog
{
    Q_OBJECT
public:
    TAxisDlg3(int graphType, QWidget *parent = nullptr);
    void setFields(const AxisDialogFields &fields);
    AxisDialogFields fields() const;

    struct AxisPage
    {
        QWidget *page = nullptr;
        QRadioButton *log = nullptr, *linear = nullptr;
        QLineEdit *min = nullptr, *max = nullptr, *gap = nullptr;
        QSpinBox *decimals = nullptr;
        QCheckBox *grid = nullptr;
        QComboBox *gridStyle = nullptr;
    };
    QTabWidget *Pages = nullptr;
    AxisPage Bottom, Left;  // MinX ... on "Bottom Axis", MinY ... on "Left Axis"
};

// "Specific chart options".
class THistogramDlg : public QDialog
{
    Q_OBJECT
public:
    explicit THistogramDlg(QWidget *parent = nullptr);
    void setControls(const SpecificControls &controls);
    SpecificControls controls() const;

    QLabel *Label1 = nullptr, *Label2 = nullptr;
    std::array<QCheckBox *, 4> CheckBoxes{};
    QComboBox *ComboBox1 = nullptr, *ComboBox2 = nullptr;
    QSpinBox *Spin1 = nullptr;

private:
    SpecificControls m_controls;
};

// The page list of the order dialog: a title dragged onto another one moves
// there.
class ChartOrderList : public QListWidget
{
    Q_OBJECT
public:
    using QListWidget::QListWidget;
signals:
    void titleDragged(int from, int to);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_pressedRow = -1;
};

// "Chart order": every move moves the page in the book at once.
class TChartOrderDialog : public QDialog
{
    Q_OBJECT
public:
    TChartOrderDialog(ChartBook &book, QWidget *parent = nullptr);
    void UpButtonClick();
    void DownButtonClick();
    void dragTitle(int from, int to);

    ChartOrderList *ListOfCharts = nullptr;
    QToolButton *UpButton = nullptr, *DownButton = nullptr;

private:
    void refill(int chosen);
    ChartBook &m_book;
};

// "3D Options".
class TChange3DDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TChange3DDlg(QWidget *parent = nullptr);
    void setChoice(const ThreeDChoice &choice);
    ThreeDChoice choice() const;
    // The picture is dragged from `from` to `to` (widget pixels).
    void dragPicture(const QPoint &from, const QPoint &to);

    QCheckBox *Is3D = nullptr, *IsFull3D = nullptr, *IsShadow = nullptr;
    QSpinBox *Rotation = nullptr, *Elevation = nullptr, *Depth3D = nullptr;
    QLabel *Image1 = nullptr;
    QWidget *AnglesGroup = nullptr;

signals:
    void changed();
    // "Shadow" is stored in the page at once, also when cancelled.
    void shadowChanged(bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateStates();
    bool m_ready = false;
    bool m_dragging = false;
    QPoint m_dragStart;
    int m_startRotation = 0, m_startElevation = 0;
};

// The picture of the 3-D dialog: a small 3-D bar tinted to a colour's hue
// and saturation, pure blue pixels kept.
QImage ThreeDPicture(const QColor &tint);

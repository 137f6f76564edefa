// Acceptance of the data operations' recording: each form is made in its
// dialog with Record on, the data are put back as they were, the recorded
// text is run as a script, and the cells, the filter and the sort with its
// direction come out the same. From a packed project and from a loose
// table alike.
#include "compute_support.h"
#include "analysis/transformations.h"
#include "core/project_state.h"
#include "data/data_set.h"
#include "script/script_interpreter.h"
#include "ui/data/data_form.h"
#include "ui/data/filter_dlg.h"
#include "ui/data/transform_dlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <functional>

namespace {

// Snapshot of what a replay must reproduce. Field names go in with the texts, so a field that is
// added, lost or moved shows up as a difference too.
struct DataState
{
    QStringList cells;  // field name, then its texts in record order
    bool filterActive = false;
    bool sortActive = false;
    bool ascending = true;
    QString sortKey;
    std::vector<std::uint32_t> order;
    bool operator==(const DataState &) const = default;
};

class DataRecordReplayTest : public ComputeDataTest
{
protected:
    TDataForm *form = nullptr;
    // Holds a folder path with its trailing slash, because file names are appended to it directly.
    QString original;  // the table as made, kept aside

    void SetUp() override
    {
        ComputeDataTest::SetUp();
        form = new TDataForm;
        const QString path = folder + "people.dbf";
        original = folder + "original/";
        QDir().mkpath(original);
        xbase::Table::create((original + "people.dbf").toStdString(), "NAME,CHAR,12;AGE,DOUBLE,8,1,NULL;SCORE,DOUBLE,8,2,NULL");
        xbase::Table t;
        t.open((original + "people.dbf").toStdString());
        // A negative number means the value is left unset: Zoë gets no AGE and Cy no SCORE. The
        // apostrophe in O'Brien puts the quoting of recorded texts to the test.
        const struct
        {
            const char *name;
            double age, score;
        } rows[] = {{"O'Brien", 34, 7.5}, {"Ann", 61, 3}, {"Zoë", -1, 9}, {"bob", 27, 4.25}, {"Cy", 45, -1}};
        for (const auto &r : rows) {
            appendRow(t, {{"NAME", xbase::Value::string(r.name)}});
            if (r.age >= 0)
                t.setValue(t.fieldIndex("AGE"), xbase::Value::number(r.age));
            if (r.score >= 0)
                t.setValue(t.fieldIndex("SCORE"), xbase::Value::number(r.score));
            t.post();
        }
        // Closed here because openFresh() copies the file from disk.
        t.close();
    }
    void TearDown() override
    {
        delete form;
        StringVarLength = 10;
        ComputeDataTest::TearDown();
    }

    // Puts the loose table back as it was made (and drops a project made
    // from it) and opens it; or opens the packed project made from it.
    void openFresh(bool packed)
    {
        DataModified = false;
        TheDataSet().CloseDataFile();
        // QFile::copy() does not overwrite, so the old table has to go first. The pattern also
        // takes people.kprj, while the kept table is out of reach in its subfolder.
        for (const QString &f : QDir(folder).entryList({"people.*"}, QDir::Files))
            QFile::remove(folder + f);
        QFile::copy(original + "people.dbf", folder + "people.dbf");
        ASSERT_TRUE(TheDataSet().OpenDataFile(folder + "people.dbf"));
        // The project was removed above and no line here writes it, so it has to come from opening
        // or closing the loose table. That is why the table is opened first even for the packed
        // case.
        if (packed) {
            DataModified = false;
            TheDataSet().CloseDataFile();
            ASSERT_TRUE(TheDataSet().OpenDataFile(folder + "people.kprj"));
        }
        recorded.clear();
        InteractionService::instance().clearShownBoxes();
    }

    // Fields count from 0 and records from 1. Cells are read by record number, so an active sort
    // shows in the order member and leaves the cells as they are.
    static DataState state()
    {
        DataState s;
        xbase::Table &t = table();
        for (int f = 0; f < t.fieldCount(); ++f) {
            s.cells << QString::fromStdString(t.field(f).name);
            for (std::uint32_t r = 1; r <= t.physicalCount(); ++r)
                s.cells << QString::fromStdString(t.getTextAt(r, f));
        }
        const DataSet &d = TheDataSet();
        s.filterActive = d.IsFilterActive;
        s.sortActive = d.IsSortActive;
        s.ascending = d.IsSortAscending;
        s.sortKey = d.SortExp;
        s.order = order();
        return s;
    }

    template <typename Dialog>
    void answer(std::function<void(Dialog &)> action)
    {
        form->execDialog = [action](QDialog &d) {
            auto *dialog = dynamic_cast<Dialog *>(&d);
            if (!dialog)
                return int(QDialog::Rejected);
            action(*dialog);
            return dialog->result();
        };
    }

    void transform(bool text, const QString &target, const QString &condition, const QString &thenText,
                   const QString &elseText, int size = 10)
    {
        answer<TDlgTransform>([=](TDlgTransform &d) {
            d.NewVar->setText(target);
            d.Conditional->setChecked(!condition.isEmpty());
            d.IfStr->setText(condition);
            d.ThenStr->setText(thenText);
            d.ElseStr->setText(elseText);
            d.StringSize->setValue(size);
            // Queued before OK, because a box opened by OK must find its answer waiting.
            InteractionService::instance().queueAnswer(mrYes);
            d.OKBtnClick();
        });
        if (text)
            form->STransform1Click();
        else
            form->Transform1Click();
    }
    void filterOrSort(bool sort, const QString &text, bool apply, bool ascending = true)
    {
        answer<TOpFilter>([=](TOpFilter &f) {
            f.Condition1->setText(text);
            f.SortOrder_Ascending->setChecked(ascending);
            f.SortOrder_Descending->setChecked(!ascending);
            if (apply)
                f.ApplyClick();
            else
                f.IgnoreClick();
        });
        if (sort)
            form->Sort1Click();
        else
            form->FilterClick();
    }
};

TEST_F(DataRecordReplayTest, EveryRecordedFormReplaysToTheSameData)
{
    for (const bool packed : {true, false}) {
        SCOPED_TRACE(packed ? "packed project" : "loose table");
        openFresh(packed);
        const QString longThen = "SCORE * 1000 + AGE * 100 + SCORE / 2 + AGE / 3 + 1";  // 50 + 50 characters: two lines
        const QString longElse = "SCORE * 2000 + AGE * 200 + SCORE / 4 + AGE / 5 + 2";
        transform(false, "DOUBLE", "", "AGE * 2 + VMEAN(SCORE)", "");
        transform(false, "OLD", "AGE > 40", "1", "");
        // The condition holds for Cy (no SCORE) and bob (27), while O'Brien and Ann take the other
        // branch. The spaces around the two long texts must not reach the recorded line or the
        // formula checked below.
        transform(false, "WIDE", "MISSING(SCORE) .OR. AGE < 30", longThen + " ", " " + longElse);
        // Overwrites the column it reads. WIDE was computed from the old scores, so a replay in
        // another order would give other cells.
        transform(false, "SCORE", "", "LAG(SCORE)", "");
        // IF and THEN stand inside a string here, next to both kinds of quotes, so splitting the
        // recorded text at these words must respect the quoting.
        transform(true, "LABEL", "NAME = \"O'Brien\"", "'IF ' + NAME + \" THEN\"", "UPPER(NAME)", 14);
        filterOrSort(true, "LOWERW(NAME)", true, false);
        filterOrSort(false, "NAME <> \"O'Brien\" .AND. AGE > 20", true);
        filterOrSort(true, "AGE", false);  // ignored: the sort goes off
        filterOrSort(true, "AGE", true, false);
        ASSERT_TRUE(errorTexts().isEmpty()) << qPrintable(errorTexts().join('|'));
        const DataState made = state();
        // Copied now, because the next openFresh() clears the recording.
        const QStringList script = recorded;
        EXPECT_EQ(script.size(), 13) << qPrintable(script.join('\n'));
        EXPECT_TRUE(script.contains("  THEN " + longThen));
        // The expression is itself recorded between double quotes, so the inner ones become square
        // brackets.
        EXPECT_TRUE(script.contains("FILTER \"NAME <> [O'Brien] .AND. AGE > 20\";"));
        EXPECT_TRUE(script.contains("SORT ;"));
        EXPECT_EQ(script.last(), "SORT AGE (D);");
        // Both values differ from the defaults of DataState, so the comparison after the replay
        // cannot pass on a filter or direction that was never set.
        EXPECT_TRUE(made.filterActive);
        EXPECT_FALSE(made.ascending);

        // The same data, the recorded text run as a script.
        openFresh(packed);
        ScriptText source(script);
        RunScriptSource(source, kRunAll, QString());
        EXPECT_TRUE(errorTexts().isEmpty()) << qPrintable(errorTexts().join('|'));
        // The message prints just the cells. If the two lists look equal, the difference is in the
        // filter, the sort or the order.
        EXPECT_TRUE(state() == made) << qPrintable(state().cells.join('|')) << "\n" << qPrintable(made.cells.join('|'));
        EXPECT_EQ(VarInfoList.find("WIDE")->Formula, "IF MISSING(SCORE) .OR. AGE < 30 THEN " + longThen + " ELSE " + longElse);
    }
}

} // namespace

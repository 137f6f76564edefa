/*
 * Builds the table of menu entries and toolbar buttons and decides where an edit or file command
 * goes for the active child window. Each row pairs a name, caption and parent with a TMain method
 * or an analysis command, and may carry two rules that compute visibility and enabling from a
 * MenuContext. The rules keep no state of their own, so their answers change only with the context
 * or the global lists they read. MainCommands() builds the rows once and hands out the same table
 * afterwards. RoutingTable() holds one row per child command, and RouteFor() picks the column for
 * a window tag. Tags are 1 for the chart window, 2 for the data editor, 3 for the notebook and 4
 * for the script editor.
 */
#include "app/main_commands.h"

#include "app/main_window.h"
#include "chartbook/graph_page.h"
#include "core/addon_tools.h"
#include "core/web_site.h"

#include <QStyle>

namespace {

using Rule = std::function<bool(const MenuContext &)>;
using K = CommandKind;

// Rules used by many commands.
const Rule dataOpen = [](const MenuContext &c) { return c.dataOpen; };
// Asks the context's modifyData() method, not a stored flag, so the conditions for changing data
// stay in one place.
const Rule modifyData = [](const MenuContext &c) { return c.modifyData(); };
const Rule never = [](const MenuContext &) { return false; };

// Makes a rule that holds for one active child. The tag is captured by value, so the rule stays
// valid in the table after this call has returned.
Rule tagIs(int tag)
{
    return [tag](const MenuContext &c) { return c.tag == tag; };
}

// Also holds for tag 0, which is none of the four children: tagIsNot(2) shows an item there, while
// tagIs hides it for the tags 1 to 4.
Rule tagIsNot(int tag)
{
    return [tag](const MenuContext &c) { return c.tag != tag; };
}

// With the short menu, items of the data menu belong to the data editor
// (and stay under the script editor, whose data menu shows).
const Rule dataItemShown = [](const MenuContext &c) { return !c.shortMenu || c.tag == 2 || c.tag == 4; };

// Edit commands by the active child: data editor, notebook, script editor,
// chart window.
Rule byChild(Rule data, Rule notebook, bool script, bool chart)
{
    // The capture copies both rules, because the closure is stored in the table and outlives the
    // arguments. Both must be real rules: calling an empty std::function throws. Any other tag,
    // such as 0, gives false, so these commands are off when none of the four children is active.
    return [=](const MenuContext &c) {
        switch (c.tag) {
        case 1:
            return chart;
        case 2:
            return data(c);
        case 3:
            return notebook(c);
        case 4:
            return script;
        default:
            return false;
        }
    };
}

const Rule notebookSelection = [](const MenuContext &c) { return c.notebookSelection; };
const Rule notebookAlways = [](const MenuContext &) { return true; };
// Tests the tag as well as the selection, because a selection in the notebook may remain while
// another child is active. Formatting then stays off.
const Rule notebookFormat = [](const MenuContext &c) { return c.tag == 3 && c.notebookSelection; };
const Rule exportAllowed = [](const MenuContext &c) { return c.dataOpen && c.right(c.boxExportData); };
// The chart window needs pages, and the data editor needs an open file and the export right. The
// notebook, the script editor and tag 0 pass at once: for tag 3 the test c.tag != 2 is already
// true.
const Rule printEnabled = [](const MenuContext &c) {
    return c.tag == 1 ? c.chartHasPages : c.tag != 2 || (c.dataOpen && c.right(c.boxExportData));
};

// Appends the rows in the order they are declared, with a menu declared ahead of the entries that
// name it as parent. The helper lambdas hold a reference to the local vector and may be used only
// in here, so a rule stored in a row must not capture t or a helper.
std::vector<CommandDef> buildTable()
{
    std::vector<CommandDef> t;
    // A null parent makes a top-level menu. A rule that is left out stays an empty std::function,
    // which must be tested before it is called.
    auto menu = [&t](const char *name, const char *caption, const char *parent = nullptr, Rule visible = {},
                     Rule enabled = {}) {
        // The values are positional, so their order here has to follow the members of CommandDef.
        // The rules are set by name below.
        CommandDef d{name, caption, K::Menu, parent};
        d.visible = std::move(visible);
        d.enabled = std::move(enabled);
        t.push_back(std::move(d));
    };
    // The optional arguments come in the order handler, shortcut, visible, enabled. An item with
    // only an enabled rule therefore passes nullptr for the shortcut and {} for visible; a rule
    // put one place too early would hide the item instead of greying it.
    auto item = [&t](const char *name, const char *caption, const char *parent, void (TMain::*handler)() = nullptr,
                     const char *shortcut = nullptr, Rule visible = {}, Rule enabled = {}) {
        CommandDef d{name, caption, K::Item, parent, shortcut, handler};
        d.visible = std::move(visible);
        d.enabled = std::move(enabled);
        t.push_back(std::move(d));
    };
    auto separator = [&t](const char *name, const char *parent, Rule visible = {}) {
        CommandDef d{name, "", K::Separator, parent};
        d.visible = std::move(visible);
        t.push_back(std::move(d));
    };
    // The hint takes the caption's place, the parent is fixed to TopToolBar and there is no
    // shortcut. An icon is a QStyle standard pixmap; these are numbered from 0, so -1 can stand
    // for no standard icon.
    auto button = [&t](const char *name, const char *hint, void (TMain::*handler)(), int icon, Rule visible = {},
                       Rule enabled = {}) {
        CommandDef d{name, hint, K::Button, "TopToolBar", nullptr, handler};
        d.visible = std::move(visible);
        d.enabled = std::move(enabled);
        d.icon = icon;
        t.push_back(std::move(d));
    };
    // Marks the last command declared as off the menu by design.
    auto hide = [&t] { t.back().hidden = true; };

    // ---- File ----------------------------------------------------------------------------
    menu("FileMenu", "&File");
    menu("DataFiles", "&Data", "FileMenu");
    item("NewData", "&New...", "DataFiles", &TMain::NewDataClick);
    item("OpenData", "&Open...", "DataFiles", &TMain::OpenDataClick);
    // No row names this menu as its parent, so its entries do not come from this table. The same
    // goes for the other three Reopen menus.
    menu("ReopenData", "&Reopen", "DataFiles");
    // Three conditions must hold together: an open file, the export right and no open sibling.
    // With siblingOpen true, Save and Save as are both off even for a user who has the right.
    item("Save1", "&Save", "DataFiles", &TMain::Save1Click, nullptr, {},
         [](const MenuContext &c) { return c.dataOpen && c.right(c.boxExportData) && !c.siblingOpen; });
    item("SaveACopyAs", "Save &as...", "DataFiles", &TMain::SaveACopyAsClick, nullptr, {},
         [](const MenuContext &c) { return c.dataOpen && c.right(c.boxExportData) && !c.siblingOpen; });
    item("CloseData", "&Close", "DataFiles", &TMain::CloseDataClick, nullptr, {}, dataOpen);
    separator("S1", "DataFiles");
    item("ExportData", "&Export...", "DataFiles", &TMain::ExportDataClick, nullptr, {}, exportAllowed);
    // The submenu asks for modifyData, and appending cases below also asks for the right to create
    // records. A user who may change data but not create records can still append variables.
    menu("Append1", "&Append", "DataFiles", {}, modifyData);
    item("AppendRecords", "&Cases...", "Append1", &TMain::AppendfromClick, nullptr, {},
         [](const MenuContext &c) { return c.modifyData() && c.right(c.boxCreateRecord); });
    item("AppendVariables", "&Variables...", "Append1", &TMain::AppendVariablesClick, nullptr, {}, modifyData);
    item("Aggregate1", "A&ggregate...", "DataFiles", &TMain::Aggregate1Click, nullptr, {}, exportAllowed);
    item("PackFile", "&Pack file...", "DataFiles", &TMain::PackFileClick, nullptr, {}, modifyData);
    item("Backup", "&Backup...", "DataFiles", &TMain::BackupClick, nullptr, {}, exportAllowed);
    // Has no enabled rule, unlike Backup, so it does not depend on a data file being open.
    item("Restore", "&Restore...", "DataFiles", &TMain::RestoreClick);
    item("Security", "S&ecurity...", "DataFiles", &TMain::SecurityClick, nullptr, {}, dataOpen);
    menu("NotebookFiles", "&Notebook", "FileMenu");
    item("NewNotebook", "&New...", "NotebookFiles", &TMain::NewNotebookClick);
    item("NotebookOpen", "&Open...", "NotebookFiles", &TMain::NotebookOpenClick);
    menu("ReopenNotebook", "&Reopen", "NotebookFiles");
    // Looks at the pages and not at the tag, so the notebook can be saved while another child is
    // active. The chart and script items below work the same way.
    item("SaveNotebook", "&Save", "NotebookFiles", &TMain::SaveNotebookClick, nullptr, {},
         [](const MenuContext &c) { return c.notebookPages; });
    item("SaveNotebookAs", "Save &As...", "NotebookFiles", &TMain::SaveNotebookAsClick, nullptr, {},
         [](const MenuContext &c) { return c.notebookPages; });
    menu("ChartFiles", "&Chart", "FileMenu");
    // Shared by append, save and export. Append needs it too, as it adds to a book that already
    // has pages; Open covers the empty book.
    const Rule chartPages = [](const MenuContext &c) { return c.chartHasPages; };
    item("NewChart", "&New...", "ChartFiles", &TMain::NewChartClick);
    item("OpenChart", "&Open...", "ChartFiles", &TMain::OpenChartClick);
    menu("ReopenChart", "&Reopen", "ChartFiles");
    item("AppendChart", "Append &from...", "ChartFiles", &TMain::AppendChartClick, nullptr, {}, chartPages);
    item("SaveChart", "&Save", "ChartFiles", &TMain::SaveChartClick, nullptr, {}, chartPages);
    item("SaveChartAs", "Save &as...", "ChartFiles", &TMain::SaveChartAsClick, nullptr, {}, chartPages);
    item("ExportChart", "&Export...", "ChartFiles", &TMain::ExportChartClick, nullptr, {}, chartPages);
    menu("ScriptFiles", "S&cript", "FileMenu");
    // A read-only script can be neither saved nor saved under another name from this menu, and an
    // empty one has nothing to write.
    const Rule scriptEditable = [](const MenuContext &c) { return c.scriptHasText && !c.scriptReadOnly; };
    item("NewScript", "New...", "ScriptFiles", &TMain::NewScriptClick);
    item("OpenScript", "&Open...", "ScriptFiles", &TMain::OpenScriptClick);
    menu("ReopenScript", "&Reopen", "ScriptFiles");
    item("SaveScript", "&Save", "ScriptFiles", &TMain::SaveScriptClick, nullptr, {}, scriptEditable);
    item("SaveScriptAs", "Save &As...", "ScriptFiles", &TMain::SaveScriptAsClick, nullptr, {}, scriptEditable);
    separator("S2", "FileMenu");
    item("Reportmanager1", "Report manager...", "FileMenu", &TMain::Reportmanager1Click);
    item("Print", "&Print...", "FileMenu", &TMain::PrintClick, nullptr, {}, printEnabled);
    item("SetupPrinter", "Printer &Setup...", "FileMenu", &TMain::SetupPrinterClick);
    separator("S3", "FileMenu");
    item("ExitProgram", "E&xit", "FileMenu", &TMain::ExitProgramItemClick);

    // ---- Edit ----------------------------------------------------------------------------
    menu("EditMenu", "&Edit", nullptr, {}, [](const MenuContext &c) {
        // Reads as a chain: the data editor needs an open file, the notebook and chart windows
        // need pages, and any other tag gives true. For tag 1 without pages the whole menu is off,
        // whatever its items would answer.
        return c.tag == 2 ? c.dataOpen : c.tag == 3 ? c.notebookPages : c.tag == 1 ? c.chartHasPages : true;
    });
    // The arguments of byChild run data, notebook, script, chart. The last one is false for Cut,
    // Copy, Paste and Find, which matches the None entries in the chart column of RoutingTable();
    // change both together.
    item("EditCut", "Cu&t", "EditMenu", &TMain::EditCutClick, "Ctrl+X", {},
         byChild(modifyData, notebookSelection, true, false));
    item("EditCopy", "&Copy", "EditMenu", &TMain::EditCopyClick, "Ctrl+C", {},
         byChild(dataOpen, notebookSelection, true, false));
    // In the notebook, Paste depends on text in the clipboard and not on a selection, since
    // pasting needs only a place to insert.
    item("EditPaste", "&Paste", "EditMenu", &TMain::EditPasteClick, "Ctrl+V", {},
         byChild(modifyData, [](const MenuContext &c) { return c.clipboardText; }, true, false));
    // Has its own rule because the chart's answer depends on the pages, while byChild takes a
    // fixed value for the chart. The innermost test leaves true for tag 4 and false for tag 0.
    item("EditDelete", "&Delete", "EditMenu", &TMain::EditDeleteClick, "Ctrl+D", {},
         [](const MenuContext &c) {
             return c.tag == 2 ? c.modifyData() : c.tag == 1 ? c.chartHasPages : c.tag == 3 ? c.notebookSelection : c.tag == 4;
         });
    // Hidden in the data editor. In the chart window it is shown but disabled, since only tags 3
    // and 4 enable it.
    item("SelectAll", "Select &All", "EditMenu", &TMain::SelectAllClick, "Ctrl+A", tagIsNot(2),
         [](const MenuContext &c) { return c.tag == 3 || c.tag == 4; });
    separator("S8", "EditMenu", tagIsNot(2));
    item("Find", "&Find...", "EditMenu", &TMain::FindClick, "Ctrl+F", {}, byChild(dataOpen, notebookAlways, true, false));
    item("FindAgain", "Find &Again", "EditMenu", &TMain::FindAgainClick, "F3", {},
         byChild(dataOpen, [](const MenuContext &c) { return c.notebookFindAgain; }, true, false));
    // Replace and the next two items exclude each other through tagIsNot(2) and tagIs(2): the data
    // editor shows Replace Text and Replace Value, the others show Replace. The shortcut belongs
    // to Replace alone.
    item("Replace", "&Replace...", "EditMenu", &TMain::ReplaceClick, "Ctrl+R", tagIsNot(2),
         [](const MenuContext &c) { return c.tag == 3 || c.tag == 4; });
    item("ReplaceText", "Replace Text...", "EditMenu", &TMain::ReplaceTextClick, nullptr, tagIs(2), modifyData);
    item("ReplaceValue", "&Replace Value...", "EditMenu", &TMain::ReplaceValueClick, nullptr, tagIs(2), modifyData);
    separator("S11", "EditMenu");
    item("EditFont", "&Font...", "EditMenu", nullptr, nullptr, {}, dataOpen);
    item("Bold1", "&Bold", "EditMenu", &TMain::BoldClick, nullptr, {}, notebookFormat);
    item("Italic1", "&Italic", "EditMenu", &TMain::ItalicClick, nullptr, {}, notebookFormat);
    item("Underline1", "&Underline", "EditMenu", &TMain::UnderlineClick, nullptr, {}, notebookFormat);
    item("Strikeout1", "&Strikeout", "EditMenu", &TMain::StrikeoutClick, nullptr, {}, notebookFormat);
    item("Normal1", "&Normal", "EditMenu", &TMain::NormalClick, nullptr, {}, notebookFormat);
    item("Highlight1", "&Highlight", "EditMenu", &TMain::HighlightClick, nullptr, {}, notebookFormat);
    item("Color1", "Co&lor...", "EditMenu", &TMain::ColorClick, nullptr, {}, notebookFormat);
    // The menu and its New item use the same tag test, one for being shown and one for being
    // enabled. Pages repeats the pattern.
    menu("Tabs", "&Tabs", "EditMenu", tagIs(3));
    item("NewTab", "&New...", "Tabs", &TMain::NewTabClick, nullptr, {}, tagIs(3));
    item("EditTab", "&Edit...", "Tabs", &TMain::NothingClick);
    item("DeleteTab", "&Delete...", "Tabs", &TMain::NothingClick);
    menu("Pages", "&Pages", "EditMenu", tagIs(3));
    item("NewPage", "&New", "Pages", &TMain::NewPageClick, nullptr, {}, tagIs(3));
    item("DeletePage", "Delete...", "Pages", &TMain::DeletePageClick, nullptr, {}, tagIs(3));
    item("RoundNumbers", "R&ound...", "EditMenu", &TMain::RoundNumbersClick, nullptr, tagIs(3));
    // The chart window's own Edit items.
    const Rule chartActive = tagIs(1);
    // From here to the end of the menu the rows are visible for tag 1 only. The two copy formats
    // carry no rule themselves and rely on the Copy as submenu being hidden elsewhere.
    separator("S17", "EditMenu", chartActive);
    menu("ChartCopyAs", "Copy &as", "EditMenu", chartActive);
    item("ChartBitmap", "&Bitmap", "ChartCopyAs", &TMain::ChartBitmapClick);
    item("ChartMetafile", "&Metafile", "ChartCopyAs", &TMain::ChartMetafileClick);
    item("EraseGraph", "&Erase current graph", "EditMenu", &TMain::EraseGraphClick, nullptr, chartActive);
    item("ChartOrder", "Chart &order...", "EditMenu", &TMain::ChartOrderClick, nullptr, chartActive);

    // ---- Data ----------------------------------------------------------------------------
    menu("DataMenu", "&Data", nullptr,
         [](const MenuContext &c) { return !c.shortMenu || c.tag == 2 || c.tag == 4 || c.tag == 0; }, dataOpen);
    // Depends on the user's right alone; the test for an open file is made by the enabled rule of
    // the Data menu itself.
    const Rule structure = [](const MenuContext &c) { return c.right(c.boxModifyStructure); };
    item("DefineVariable", "Define &Variable...", "DataMenu", &TMain::DefineVariableClick, "F10", dataItemShown, structure);
    item("SetsOfVariables", "S&ets of Variables...", "DataMenu", &TMain::SetsOfVariablesClick, nullptr, {}, structure);
    // Needs two rights together, or full access. With boxCreateVar true, boxModifyData false and
    // fullAccess false the item is off; setting fullAccess alone turns it on. Deleting variables
    // and deleting a case follow the same pattern with their own right.
    item("AddVariables", "&Add Variables...", "DataMenu", &TMain::AddVariablesClick, nullptr, dataItemShown,
         [](const MenuContext &c) { return (c.boxCreateVar && c.boxModifyData) || c.fullAccess; });
    item("DeleteVariables", "&Delete Variables..", "DataMenu", &TMain::DeleteVariablesClick, nullptr, dataItemShown,
         [](const MenuContext &c) { return (c.boxDeleteVar && c.boxModifyData) || c.fullAccess; });
    item("ReorderVariables", "Re&order Variables...", "DataMenu", &TMain::ReorderVariablesClick, nullptr, {}, modifyData);
    // Uses the rule of the items around it, so no stray line is left when the short menu hides
    // them.
    separator("S9", "DataMenu", dataItemShown);
    // The commands below, quick transforms included, have no rules of their own: the right to
    // modify data is tested once, here. A transform moved to another menu would lose that test.
    menu("TransformVariable", "&Transform", "DataMenu", dataItemShown,
         [](const MenuContext &c) { return c.right(c.boxModifyData); });
    item("Compute", "&Compute...", "TransformVariable", &TMain::ComputeClick);
    menu("QuickTransform", "&Quick transform", "TransformVariable");
    item("RemoveMean", "Remove &mean", "QuickTransform", &TMain::RemoveMeanClick);
    item("Studentize", "&Studentize", "QuickTransform", &TMain::StudentizeClick);
    item("AddConstant", "Add &constant...", "QuickTransform", &TMain::AddConstantClick);
    item("NaturalLogarithm", "&Natural logarithm", "QuickTransform", &TMain::NaturalLogarithmClick);
    item("SquareRoot", "S&quare root", "QuickTransform", &TMain::SquareRootClick);
    item("Inverse", "&Inverse", "QuickTransform", &TMain::InverseClick);
    item("Exponential", "&Exponential", "QuickTransform", &TMain::ExponentialClick);
    item("Reverse", "&Reverse", "QuickTransform", &TMain::ReverseClick);
    item("Recode", "R&ecode...", "TransformVariable", &TMain::RecodeClick);
    item("Rank", "&Rank...", "TransformVariable", &TMain::RankClick);
    item("DummyRecoding", "&Dummy Recoding...", "TransformVariable", &TMain::DummyRecodingClick);
    item("NumericRecoding", "&Numeric Recoding...", "TransformVariable", &TMain::NumericRecodingClick);
    item("Computestring1", "Compute &String...", "TransformVariable", &TMain::Computestring1Click);
    // Acts on the row just added, here Computestring1. A row inserted between an item and its
    // hide() call would be hidden in its place.
    hide();
    item("VariableStatistics", "Varia&ble Statistics", "DataMenu", &TMain::VariableStatisticsClick, "F7");
    separator("S10", "DataMenu", dataItemShown);
    item("DeleteRecord", "Delete &Case", "DataMenu", &TMain::DeleteRecordClick, nullptr, dataItemShown,
         [](const MenuContext &c) { return (c.boxDeleteRecord && c.boxModifyData) || c.fullAccess; });
    item("Temp1", "Delete case", "DataMenu", nullptr, "Alt+Backspace");
    hide();
    item("Fastdelete1", "Fast delete", "DataMenu", &TMain::Fastdelete1Click, "Shift+Alt+Backspace");
    // Hiding sets a flag and leaves the rest of the row alone, so Fastdelete1 keeps its handler
    // and shortcut in the table.
    hide();
    item("FilterRecords", "&Filter Cases...", "DataMenu", &TMain::FilterRecordsClick);
    item("SortRecords", "&Sort Cases...", "DataMenu", &TMain::SortRecordsClick, nullptr, dataItemShown);
    item("RecordLabels", "Case &Labels", "DataMenu", &TMain::RecordLabelsClick, "Ctrl+L");
    hide();
    item("Findduplicates1", "Find duplicates...", "DataMenu", &TMain::Findduplicates1Click, nullptr, {}, dataOpen);
    hide();
    menu("GridView", "&Grid view", "DataMenu");
    item("Numeric1", "Numeric", "GridView", &TMain::Numeric1Click);
    item("Labels1", "Labels", "GridView", &TMain::Labels1Click);
    item("GotoVariable", "&Go To...", "DataMenu", &TMain::GotoVariableClick, "Ctrl+G", {}, dataOpen);

    // ---- Statistics ------------------------------------------------------------------------
    menu("StatisticsMenu", "&Statistics", nullptr,
         [](const MenuContext &c) { return !c.shortMenu || c.tag == 3 || c.tag == 0; }, dataOpen);
    // Carries the dataOpen test itself although the menu has it too. Qt ignores the shortcut of a
    // disabled action, so F4 does nothing without an open file.
    item("ChooseX_Y", "&Choose X-Y", "StatisticsMenu", &TMain::ChooseX_YClick, "F4", {}, dataOpen);
    separator("S13", "StatisticsMenu");
    // Each analysis runs the handler of its command in the notebook's
    // command table; `remembered` items become what F5 repeats.
    auto analysis = [&t](const char *name, const char *caption, const char *parent, const char *command,
                         bool remembered) {
        CommandDef d{name, caption, K::Item, parent};
        // The row names a command and leaves the handler out, so what starts the analysis must
        // look at the command when there is no TMain method. The text is a lookup key and must
        // match the notebook's command table letter for letter, as in "McNEMAR".
        d.command = command;
        d.remembered = remembered;
        t.push_back(std::move(d));
    };
    // Holds pointers to string literals, which live as long as the program. They stay valid after
    // this local array is gone.
    struct AnalysisItem
    {
        const char *name, *caption, *command;
        bool remembered;
    };
    // Each group is a menu with its items. The vector lets groups differ in length, from two items
    // under Time series to seven under Nonparametrics. A group whose parent is another group has
    // to come after it, as KolmogorovSmirnov follows Nonparametrics.
    const struct
    {
        const char *menu, *caption, *parent;
        std::vector<AnalysisItem> items;
    } analyses[] = {
        {"Descriptives", "&Descriptives", "StatisticsMenu",
         {{"List", "&List...", "LIST", true},
          {"DescriptiveAnalysis", "&Descriptives", "DESC", false},
          {"Frequency", "&Frequency...", "FREQUENCY", true}}},
        {"Tables", "&Tables", "StatisticsMenu",
         {{"Crosstab", "&Crosstab...", "CROSSTAB", true},
          {"InterRaters", "&Inter-Raters...", "INTERRATERS", true},
          {"Banner", "&Banner...", "BANNER", true},
          {"Breakdown", "&Breakdown...", "BREAKDOWN", true}}},
        {"Comparison", "C&omparison", "StatisticsMenu",
         {{"Ttests", "&T-tests...", "T-TEST", true},
          {"OnewayAnova", "&Oneway Anova...", "ONEWAY", true},
          {"GLMAnovaAncova", "&GLM Anova/Ancova...", "GLMANOVA", true}}},
        {"Regression", "&Regression", "StatisticsMenu",
         {{"Correlations", "&Correlations...", "CORRELATION", true},
          {"RegressionAnalysis", "&Regression...", "REGRESSION", true},
          {"MultipleRegression", "&Multiple Regression...", "MULTREG", true},
          {"PartialCorrelations", "&Partial correlations...", "ROVEROZO", false}}},
        {"TimeSeries", "T&ime series", "StatisticsMenu",
         {{"TimeSeriesAnalysis", "&Time series Plot...", "TIME-SERIES", true},
          {"SingleCaseDesign", "&Single Case Design...", "SCED", true}}},
        {"ScalesTesting", "Sc&ales testing", "StatisticsMenu",
         {{"Reliability", "&Reliability...", "RELIABILITY", true},
          {"Sensitivity", "&Sensitivity...", "SENSITIVITY", true},
          {"ItemAnalysis", "&Item analysis...", "ITEM", false}}},
        {"Nonparametrics", "&Nonparametrics", "StatisticsMenu",
         {{"BinomialTest", "&Binomial Test...", "BINOMIAL", true},
          {"ChisquareTest", "&Chi-square Test...", "CHISQUARE", true},
          {"RunsTest", "&Runs Test...", "RUNS", true},
          {"McNemar", "&McNemar...", "McNEMAR", true},
          {"MannWhitney", "M&ann-Whitney...", "MANN", true},
          {"Wilcoxon", "&Wilcoxon...", "WILCOXON", true},
          {"Sign", "&Sign Test...", "SIGN", true}}},
        {"KolmogorovSmirnov", "&Kolmogorov-Smirnov", "Nonparametrics",
         {{"KSOneSample", "&One sample...", "KS1", true}, {"KSTwoSamples", "&Two samples...", "KS2", true}}},
    };
    // Adds the menu row first and then its items with the menu's name as parent. Tables gives five
    // rows, the menu and four analyses; the eight groups with their 28 items give 36.
    for (const auto &group : analyses) {
        menu(group.menu, group.caption, group.parent);
        for (const AnalysisItem &a : group.items)
            analysis(a.name, a.caption, group.menu, a.command, a.remembered);
    }
    // These follow the loop so that they come after the Kolmogorov-Smirnov submenu in row order.
    // Moved into the Nonparametrics list above, they would land before it.
    analysis("MedianTest", "Me&dian Test...", "Nonparametrics", "MEDIAN", true);
    analysis("MosesTest", "M&oses Test...", "Nonparametrics", "MOSES", true);
    analysis("KruskalWallis", "Kr&uskal-Wallis...", "Nonparametrics", "KRUSKAL", true);
    analysis("Friedman", "&Friedman", "Nonparametrics", "FRIEDMAN", false);
    analysis("NparMatrix", "&Npar Matrix...", "Nonparametrics", "NPAR", true);
    menu("MultipleResponses", "&Multiple Responses", "StatisticsMenu");
    // The command is one key with a space in it, which keeps it apart from the plain FREQUENCY
    // used under Descriptives.
    analysis("MultFreq", "&Frequency...", "MultipleResponses", "MRESPONSE FREQUENCY", true);
    analysis("MultCrosstab", "&Crosstab...", "MultipleResponses", "MRESPONSE CROSSTAB", true);
    analysis("MultInterRaters", "&Inter-Raters...", "MultipleResponses", "MRESPONSE INTERRATERS", true);
    menu("Bootstrap", "&Bootstrap", "StatisticsMenu");
    analysis("BootOneVariable", "&One Variable...", "Bootstrap", "BOOTSTRAP1", true);
    analysis("BootTwoVariables", "&Two Variables...", "Bootstrap", "BOOTSTRAP2", true);
    analysis("Random", "&Random...", "Bootstrap", "RANDOM", true);
    analysis("FullAnalysis", "&Full Analysis...", "Bootstrap", "FULL", true);
    analysis("Extraction", "&Extraction...", "Bootstrap", "EXTRACT", true);
    menu("Other", "Ot&her", "StatisticsMenu");
    analysis("FactorAnalysis", "&Factor Analysis...", "Other", "FACTOR", false);
    analysis("PrincipalComponentAnalysis", "&Principal Component Analysis (MVSP)...", "Other", "PCA", false);
    analysis("PrincipalCoordinates", "&Principal coordinates (MVSP)...", "Other", "PCO", false);
    analysis("CorrespondenceAnalysis", "&Correspondence Analysis (MVSP)...", "Other", "CORANAL", false);
    analysis("Clusteranalysis", "Cl&uster Analysis (MVSP)...", "Other", "CLUSTER", false);
    analysis("DiversityAnalysis", "&Diversity Analysis (MVSP)...", "Other", "DIVERSITY", false);
    // Declared with item() and not analysis(), because it runs a TMain method. It therefore has no
    // command name and needs its own dataOpen rule.
    item("ContentAnalysis", "Content Analysis...", "StatisticsMenu", &TMain::ContentAnalysis1Click, nullptr, {},
         dataOpen);
    separator("S12", "StatisticsMenu");
    // Hides the separator as well as the item after it, so the menu does not end in a loose line.
    hide();
    item("RecallLastAnalysis", "Previous Analysis...", "StatisticsMenu", &TMain::RecallLastAnalysisClick, "F5");
    hide();

    // ---- Chart ------------------------------------------------------------------------------
    menu("ChartMenu", "&Chart", nullptr, [](const MenuContext &c) { return !c.shortMenu || c.tag == 1; },
         [](const MenuContext &c) { return c.chartHasPages; });
    // The items follow the kind of the shown chart.
    const auto kindHas = [](bool ChartKindFeatures::*feature) {
        // The member pointer selects which feature to test, so one lambda serves axis, options,
        // zoom and 3D. The sign test comes first and keeps a negative kind from reaching
        // FeaturesOfKind: with chartKind -1 the item is simply off.
        return [feature](const MenuContext &c) { return c.chartKind >= 0 && FeaturesOfKind(c.chartKind).*feature; };
    };
    // Enough for titles, legend, data labels and global options, which are offered for any kind of
    // chart as long as one is shown.
    const Rule shownChart = [](const MenuContext &c) { return c.chartKind >= 0; };
    item("Titles", "&Titles...", "ChartMenu", &TMain::TitlesClick, nullptr, {}, shownChart);
    item("Axis", "&Axis...", "ChartMenu", &TMain::AxisClick, nullptr, {}, kindHas(&ChartKindFeatures::axisItems));
    item("Legend", "&Legend...", "ChartMenu", &TMain::LegendClick, nullptr, {}, shownChart);
    item("DataLabels", "&Data labels", "ChartMenu", &TMain::DataLabelsClick, nullptr, {}, shownChart);
    item("SpecificOptions", "&Specific options...", "ChartMenu", &TMain::SpecificOptionsClick, nullptr, {},
         kindHas(&ChartKindFeatures::kindOptions));
    item("GlobalOptions", "&Global options...", "ChartMenu", &TMain::GlobalOptionsClick, nullptr, {}, shownChart);
    item("ZoomInChart", "Zoom &in", "ChartMenu", &TMain::ZoomInChartClick, nullptr, {},
         kindHas(&ChartKindFeatures::zoom));
    item("ZoomReset", "Zoom &reset", "ChartMenu", &TMain::ZoomResetClick, nullptr, {},
         kindHas(&ChartKindFeatures::zoom));
    // Runs the same handler as the toolbar's Rotate button and tests the same threeD feature, so
    // the two stay in step.
    item("View3D", "&3D view...", "ChartMenu", &TMain::RotateButtonClick, nullptr, {},
         kindHas(&ChartKindFeatures::threeD));

    // ---- Script ------------------------------------------------------------------------------
    menu("ScriptMenu", "Scr&ipt", nullptr, [](const MenuContext &c) { return !c.shortMenu || c.tag == 4; });
    // One run at a time: the run items wait for the run in progress.
    const Rule canRun = [](const MenuContext &c) { return c.scriptHasText && !c.scriptRunning; };
    item("Run", "&Run", "ScriptMenu", &TMain::RunScriptClick, nullptr, {}, canRun);
    // This name differs from the toolbar's RunSelection, though both run the same handler. TMain
    // finds its actions by name through item(), so two rows must not share one.
    item("RunsSelection", "Run &selection", "ScriptMenu", &TMain::RunSelectionClick, nullptr, {}, canRun);
    item("RunCurrentLine", "Run from &current line", "ScriptMenu", &TMain::RunFromCursorClick, nullptr, {}, canRun);
    separator("S14", "ScriptMenu");
    // Has no enabled rule, so it does not wait for script text or for a run to end as the run
    // items do.
    item("RecordScript", "Re&cord", "ScriptMenu", &TMain::RecordScriptClick, "Ctrl+F10");

    // ---- Tools ------------------------------------------------------------------------------
    menu("ToolsMenu", "&Tools");
    static const char *const addons[] = {"Addon1", "Addon2", "Addon3", "Addon4", "Addon5",
                                         "Addon6", "Addon7", "Addon8", "Addon9", "Addon10"};
    // Prepares ten slots that share one handler. Each rule captures its own k by value and reads
    // AddonList when it is evaluated, so tools added later appear without rebuilding the table.
    // Addon3 has k = 2 and shows once the list holds at least three tools; an eleventh tool gets
    // no slot.
    for (std::size_t k = 0; k < std::size(addons); ++k)
        item(addons[k], addons[k], "ToolsMenu", &TMain::Addon1Click, nullptr,
             [k](const MenuContext &) { return AddonList.size() > k; });
    separator("S15", "ToolsMenu");
    item("ToolsSetup", "&Tools Setup...", "ToolsMenu", &TMain::ToolsSetupClick);
    item("ProgramPreferences", "P&references...", "ToolsMenu", &TMain::ProgramPreferencesClick);

    // ---- Windows and Help ----------------------------------------------------------------------
    menu("WindowsMenu", "&Windows");
    item("TileWindows", "&Tile", "WindowsMenu", &TMain::TileWindowsClick);
    item("CascadeWindows", "&Cascade", "WindowsMenu", &TMain::CascadeWindowsClick);
    item("ArrangeIcon", "&Arrange Icons", "WindowsMenu", &TMain::ArrangeIconClick);
    separator("S16", "WindowsMenu");
    menu("HelpMenu", "&Help");
    item("Content", "&Content", "HelpMenu");
    item("TopicSearch", "&Topic Search", "HelpMenu");
    item("HowToUseHelp", "&How to Use Help", "HelpMenu");
    // The address is asked for each time the rule runs, not when the table is built, so a later
    // change of address is picked up.
    item("WebSite", "Access Web site...", "HelpMenu", &TMain::WebSiteClick, nullptr, {},
         [](const MenuContext &) { return !WebSiteAddress().isEmpty(); });
    item("Webupdate1", "Web update...", "HelpMenu", &TMain::Webupdate1Click);
    item("About", "&About...", "HelpMenu", &TMain::AboutClick);

    // ---- Pop-up menu of toolbar and status bar ---------------------------------------------------
    item("Toolbar1", "&Toolbar", "PopupMenu1", &TMain::Toolbar1Click);
    // PopupMenu1 is not a row of this table, so whoever builds the menus has to know that name
    // already. The same is true of TopToolBar, the parent of the buttons below.
    item("Statusbar1", "&Status bar", "PopupMenu1", &TMain::Statusbar1Click);
    // A second row for the preferences handler that Tools uses, under a different name because
    // names have to be unique.
    item("Preferences1", "&Preferences...", "PopupMenu1", &TMain::ProgramPreferencesClick);

    // ---- Toolbar ------------------------------------------------------------------------------
    const Rule dataEditing = [](const MenuContext &c) { return c.tag != 2 || c.modifyData(); };
    // The chart window has no clipboard buttons.
    const Rule clipboardButton = [](const MenuContext &c) { return c.tag != 1 && (c.tag != 2 || c.modifyData()); };
    const Rule notebookButton = tagIs(3);
    const Rule chartButton = tagIs(1);
    const Rule scriptButton = tagIs(4);
    // Has no visible rule, so its place on the toolbar stays put while the active child changes.
    // It is enabled for the chart window and the notebook only.
    button("NewButton", "New", &TMain::NewButtonClick, QStyle::SP_FileIcon, {},
           [](const MenuContext &c) { return c.tag == 1 || c.tag == 3; });
    button("OpenButton", "Open", &TMain::OpenButtonClick, QStyle::SP_DialogOpenButton, {},
           [](const MenuContext &c) { return c.tag == 1 || c.tag == 2 || c.tag == 3; });
    button("SaveButton", "Save", &TMain::SaveButtonClick, QStyle::SP_DialogSaveButton,
           [](const MenuContext &c) { return c.tag == 1 ? c.chartHasPages : c.tag != 2 || c.projectNamed; },
           [](const MenuContext &c) {
               // The chart window uses the same test to show and to enable the button, so there it
               // is never visible but greyed.
               if (c.tag == 1)
                   return c.chartHasPages;
               // The conditional binds more loosely than &&: the data editor needs changes and no
               // open sibling, and for other tags the answer is tag 3 with a modified notebook.
               // Tag 4 gives false, so scripts are saved through the File menu.
               return c.tag == 2 ? c.dataModified && !c.siblingOpen : c.tag == 3 && c.notebookModified;
           });
    // One rule serves both purposes, so the button disappears when printing is not possible, while
    // File > Print with the same rule is only greyed.
    button("PrintButton", "Print", &TMain::PrintClick, -1, printEnabled, printEnabled);
    // Two rules split the work: clipboardButton decides whether the button belongs to this child,
    // byChild whether it can act now. In the notebook without a selection the button is shown but
    // greyed.
    button("CutButton", "Cut", &TMain::EditCutClick, -1, clipboardButton,
           byChild(modifyData, notebookSelection, true, false));
    // In the data editor this button is hidden when data may not be modified, whereas Edit > Copy
    // needs just an open file.
    button("CopyButton", "Copy", &TMain::EditCopyClick, -1, clipboardButton,
           byChild(dataOpen, notebookSelection, true, false));
    button("PasteButton", "Paste", &TMain::EditPasteClick, -1, clipboardButton,
           byChild(modifyData, [](const MenuContext &c) { return c.clipboardText; }, true, false));
    button("EraseButton", "Delete", &TMain::EditDeleteClick, QStyle::SP_TrashIcon,
           [](const MenuContext &c) { return c.tag == 1 ? c.chartHasPages : c.tag != 2 || c.modifyData(); },
           [](const MenuContext &c) {
               // Differs from Edit > Delete in the notebook: the button is enabled there without a
               // selection, while the menu item needs one.
               return c.tag == 2 ? c.modifyData() : c.tag == 1 ? c.chartHasPages : c.tag == 3 || c.tag == 4;
           });
    // Offered only with the full menu. Under the short menu the command is reached through
    // Statistics > Choose X-Y.
    button("ChooseVarBtn", "Choose variables", &TMain::ChooseX_YClick, -1,
           [](const MenuContext &c) { return c.dataOpen && !c.shortMenu; }, dataOpen);
    button("TabButton", "New tab", &TMain::NewTabClick, -1, notebookButton);
    button("Page", "Add empty page", &TMain::PageButtonClick, -1, notebookButton);
    button("BoldButton", "Bold", &TMain::BoldClick, -1, notebookButton, notebookFormat);
    button("ItalicButton", "Italic", &TMain::ItalicClick, -1, notebookButton, notebookFormat);
    button("Underlinebutton", "Underline", &TMain::UnderlineClick, -1, notebookButton, notebookFormat);
    button("StrikeOutButton", "Strikeout", &TMain::StrikeoutClick, -1, notebookButton, notebookFormat);
    button("NormalButton", "Normal", &TMain::NormalClick, -1, notebookButton, notebookFormat);
    button("HighlightBtn", "Highlight", &TMain::HighlightClick, -1, notebookButton, notebookFormat);
    button("ColorBtn", "Font color", &TMain::ColorClick, -1, notebookButton);
    // The notebook can be saved to a report with or without an open data file. A chart needs pages
    // and open data, a script just open data: tag 1 with pages but dataOpen false hides the
    // button.
    button("SaveToReport", "Save to report", &TMain::SaveToReportClick, -1, [](const MenuContext &c) {
        return c.tag == 3 || (c.tag == 1 && c.chartHasPages && c.dataOpen) || (c.tag == 4 && c.dataOpen);
    });
    const auto chartButtonFor = [](bool ChartKindFeatures::*feature) {
        // Unlike kindHas, this accepts a negative kind. A book that has pages while no kind is
        // known shows the button, although the matching menu item is disabled. The test for a
        // negative kind again comes before FeaturesOfKind is called.
        return [feature](const MenuContext &c) {
            return c.tag == 1 && c.chartHasPages && (c.chartKind < 0 || FeaturesOfKind(c.chartKind).*feature);
        };
    };
    button("Button3D", "3D", &TMain::Button3DClick, -1, chartButtonFor(&ChartKindFeatures::threeD));
    button("ZoomButton", "Zoom", &TMain::ZoomButtonClick, -1, chartButtonFor(&ChartKindFeatures::zoom));
    button("RotateButton", "Rotate", &TMain::RotateButtonClick, -1, chartButtonFor(&ChartKindFeatures::threeD));
    button("SeriesButton", "Series", nullptr, -1, chartButton);
    // Leaves the tag out, because the visible rules of the three run buttons already limit them to
    // the script editor.
    const Rule runButton = [](const MenuContext &c) { return c.scriptHasText && !c.scriptRunning; };
    const Rule editableScriptButton = [](const MenuContext &c) { return c.tag == 4 && !c.scriptReadOnly; };
    button("RunScript", "Run", &TMain::RunScriptClick, QStyle::SP_MediaPlay, scriptButton, runButton);
    // A read-only script hides the two partial runs and keeps the full Run, whose visible rule
    // tests only the tag.
    button("RunSelection", "Run selection", &TMain::RunSelectionClick, -1, editableScriptButton, runButton);
    button("RunFromCursor", "Run from cursor", &TMain::RunFromCursorClick, -1, editableScriptButton, runButton);
    button("PhotoButton", "Photo", &TMain::NothingClick, -1,
           [](const MenuContext &c) { return c.tag == 1 ? c.chartHasPages : c.tag != 2; });
    // Importing changes the memo and needs modifyData. Exporting only reads it, so the next button
    // asks for an open file. Both need the memo pane open in the data editor.
    button("ImportText", "Import text into memo", &TMain::ImportTextClick, -1,
           [](const MenuContext &c) { return c.tag == 2 && c.memoPaneOpen; }, modifyData);
    button("ExportText", "Export memo to disk", &TMain::ExportTextClick, -1,
           [](const MenuContext &c) { return c.tag == 2 && c.memoPaneOpen; }, dataOpen);
    // The four window buttons have no rules, because they must be reachable from every child to
    // switch to another one.
    button("DataWindowButton", "Data window", &TMain::ShowDataWindowClick, -1);
    button("NotebookWindowButton", "Notebook window", &TMain::ShowAnalysisWindowClick, -1);
    button("ChartsWindowButton", "Charts window", &TMain::ShowGraphWindowClick, -1);
    button("ScriptWindowButton", "Script window", &TMain::ShowScriptWindowClick, -1);
    return t;
}

} // namespace

// The table is built on the first call and shared by later ones, so references to its rows stay
// valid while the program runs. The first call must come after static initialisation: the rules at
// the top of the file are global objects, and a row built earlier would copy them while still
// empty.
const std::vector<CommandDef> &MainCommands()
{
    static const std::vector<CommandDef> table = buildTable();
    return table;
}

const std::vector<RouteRow> &RoutingTable()
{
    using R = RouteTarget;
    // The columns follow the tags 1 to 4. A Main entry needs a TMain method at the end of the row,
    // the data editor's first and the notebook's second: New lists NewDataClick, then
    // NewNotebookClick. Save has Main only under data, so Save1Click stands alone. Changing an
    // entry to Main without adding its method leaves the route without a target.
    static const std::vector<RouteRow> table = {
        //          command                 chart      data       notebook   script
        {ChildCommand::Cut, R::None, R::Child, R::Child, R::Child},
        {ChildCommand::Copy, R::None, R::Child, R::Child, R::Child},
        {ChildCommand::Paste, R::None, R::Child, R::Child, R::Child},
        {ChildCommand::Delete, R::Child, R::Child, R::Child, R::Child},
        {ChildCommand::SelectAll, R::None, R::Main, R::Child, R::Child, &TMain::NothingClick},
        {ChildCommand::Find, R::None, R::Child, R::Child, R::Child},
        {ChildCommand::FindAgain, R::None, R::Child, R::Child, R::Child},
        {ChildCommand::Replace, R::None, R::None, R::Child, R::Child},
        {ChildCommand::Print, R::Child, R::Child, R::Child, R::Child},
        {ChildCommand::New, R::Child, R::Main, R::Main, R::Child, &TMain::NewDataClick, &TMain::NewNotebookClick},
        {ChildCommand::Open, R::Child, R::Main, R::Main, R::Child, &TMain::OpenDataClick, &TMain::NotebookOpenClick},
        {ChildCommand::Save, R::Child, R::Main, R::Child, R::Child, &TMain::Save1Click},
    };
    return table;
}

// Picks the column for the active child. For the Save row, tag 2 gives Main and tag 3 gives Child.
RouteTarget RouteFor(const RouteRow &row, int tag)
{
    switch (tag) {
    case 1:
        return row.chart;
    case 2:
        return row.data;
    case 4:
        return row.script;
    // Takes tag 3 and every tag that is not a child's, so with tag 0 commands follow the notebook
    // column. A new kind of child window needs its own case, or it would be routed as a notebook.
    default:
        return row.notebook;
    }
}

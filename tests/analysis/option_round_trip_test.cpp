// The acceptance test of the option dialogs: for every dialog table, states
// generated from the table are recorded, the recorded options are applied to
// a fresh option set in a script run through the handler's steps, and the
// controls that took part in the recording must hold the same values and
// record the same text again.
#include "option_test_support.h"

#include <functional>
#include <map>
#include <vector>

namespace {

using Change = std::function<void(OptionSet &)>;

struct State
{
    QString title;
    std::vector<Change> changes;
};

bool isEdit(ControlKind kind)
{
    return kind == ControlKind::Edit || kind == ControlKind::NumericEdit || kind == ControlKind::MaskEdit;
}

QString keywordOf(const OptionRow &row)
{
    const auto comma = row.hint.lastIndexOf(',');
    return comma < 0 ? row.hint : row.hint.mid(comma + 1);
}

Change allBoxes(bool on)
{
    return [on](OptionSet &s) {
        for (SettingsEntry &e : s.entries())
            if (e.kind() == ControlKind::CheckBox)
                e.setChecked(on);
    };
}

Change spinsAt(bool high)
{
    return [high](OptionSet &s) {
        for (SettingsEntry &e : s.entries())
            if (e.kind() == ControlKind::SpinEdit) {
                const OptionRow &row = static_cast<OptionEntry &>(e).row();
                e.setValue(int(high ? row.max : row.min));
            }
    };
}

// Numeric edits at both ends of their range; unranged ones at a negative
// (or small positive) and a fractional value.
Change numbersAt(bool high)
{
    return [high](OptionSet &s) {
        for (SettingsEntry &e : s.entries()) {
            const OptionRow &row = static_cast<OptionEntry &>(e).row();
            if (e.kind() != ControlKind::NumericEdit)
                continue;
            if (row.rangeCheck)
                e.setText(QString::number(high ? row.max : row.min));
            else
                e.setText(high ? "12.5" : row.positiveOnly ? "0.5" : "-3");
        }
    };
}

Change item(const QString &name, int index)
{
    return [name, index](OptionSet &s) { s.setItem(name, index); };
}

Change text(const QString &name, const QString &value)
{
    return [name, value](OptionSet &s) { s.setText(name, value); };
}

// A pair emptied in the dialog records nothing; a script then keeps the
// values the pair is created with, so a pair created with values (the
// t-test's groups 1 and 2) cannot replay as empty.
bool emptyPairKeepsDesign(const DialogTable &table, const QString &first, const std::pair<QString, QString> &values)
{
    return values.first.isEmpty() && values.second.isEmpty() && !table.find(first)->creationValue().isEmpty();
}

std::vector<State> statesOf(const DialogTable &table)
{
    std::vector<State> states = {
        {"design defaults", {}},
        {"all boxes on", {allBoxes(true)}},
        {"all boxes off", {allBoxes(false)}},
        {"spins low", {allBoxes(true), spinsAt(false)}},
        {"spins high", {allBoxes(true), spinsAt(true)}},
        {"numbers low", {allBoxes(true), numbersAt(false)}},
        {"numbers high", {allBoxes(true), numbersAt(true)}},
    };
    // Pairs of edits "KEY(" and ")": two, one and no values.
    std::vector<std::pair<QString, QString>> pairs;
    for (std::size_t i = 0; i + 1 < table.rows.size(); ++i)
        if (isEdit(table.rows[i].kind) && keywordOf(table.rows[i]).endsWith('(') && keywordOf(table.rows[i + 1]) == ")")
            pairs.emplace_back(table.rows[i].name, table.rows[i + 1].name);
    const std::pair<QString, QString> pairValues[] = {{"1", "5"}, {"1.5", ""}, {"", "5"}, {"", ""}};

    for (const OptionRow &row : table.rows) {
        if (row.kind == ControlKind::RadioGroup || row.kind == ControlKind::DropDownList) {
            for (int i = 0; i < row.items.size(); ++i) {
                const QString title = QStringLiteral("%1 = %2").arg(row.name).arg(i);
                states.push_back({title, {item(row.name, i)}});
                states.push_back({title + " with all boxes", {allBoxes(true), item(row.name, i)}});
                states.push_back({title + " with low values", {allBoxes(true), item(row.name, i), numbersAt(false), spinsAt(false)}});
                states.push_back({title + " with high values", {allBoxes(true), item(row.name, i), numbersAt(true), spinsAt(true)}});
                for (const auto &[first, second] : pairs)
                    for (const auto &values : pairValues)
                        if (!emptyPairKeepsDesign(table, first, values))
                        states.push_back({title + QStringLiteral(", %1(%2,%3)").arg(first, values.first, values.second),
                                          {allBoxes(true), item(row.name, i), text(first, values.first),
                                           text(second, values.second)}});
            }
        } else if (row.kind == ControlKind::RadioButton) {
            const QString name = row.name;
            const Change check = [name](OptionSet &s) { s.setChecked(name, true); };
            states.push_back({name + " checked", {check}});
            states.push_back({name + " checked with all boxes", {allBoxes(true), check}});
        } else if (row.kind == ControlKind::EditableCombo && !row.hint.isEmpty()) {
            states.push_back({row.name + " list", {text(row.name, "1 2 3")}});
            states.push_back({row.name + " empty", {text(row.name, "")}});
        }
    }
    for (const auto &[first, second] : pairs)
        for (const auto &values : pairValues)
            if (!emptyPairKeepsDesign(table, first, values))
            states.push_back({QStringLiteral("%1(%2,%3)").arg(first, values.first, values.second),
                              {allBoxes(true), text(first, values.first), text(second, values.second)}});
    // Smoothing spans, closed also when empty.
    if (table.find("SmoothString"))
        for (int kind = 1; kind <= 3; ++kind)
            for (const char *span : {"", "3", "1 2 1"})
                states.push_back({QStringLiteral("smoothing %1 (%2)").arg(kind).arg(span),
                                  {allBoxes(true), item("TypeSmooth", kind), text("SmoothString", span)}});
    return states;
}

// The codes whose dialog a table is; none for the handlers' own dialogs.
std::vector<int> codesOf(const DialogTable &table)
{
    std::vector<int> codes;
    for (int code = 0; code <= 60; ++code)
        if (const AnalysisKind *kind = FindAnalysisKind(code))
            if (table.instance == QLatin1String(kind->instance))
                codes.push_back(code);
    return codes;
}

// The recorder's lines: at most 79 characters, continuations after two blanks.
QStringList wrapped(const QString &line)
{
    QStringList lines{"/"};
    for (const QString &word : line.split(' ', Qt::SkipEmptyParts)) {
        if (lines.back().size() + word.size() > 79)
            lines << " ";
        lines.back() += (lines.back().endsWith('/') ? "" : " ") + word;
    }
    return lines;
}

class OptionRoundTripTest : public OptionTest
{
protected:
    // Opens the dialog of a code (or an own dialog) without a script and
    // applies a state as the user would, then OK.
    OptionSet &userRun(const DialogTable &table, int code, const State &state)
    {
        ScriptRunning = false;
        ScriptOptions.clear();
        OptionApplication.showDialog = [&state](OptionSet &s) {
            for (const Change &change : state.changes)
                change(s);
            return true;
        };
        const bool ok = code >= 0 ? ApplyScriptOptions(code) : ApplyOwnDialogOptions(table.instance);
        EXPECT_TRUE(ok);
        OptionApplication.showDialog = nullptr;
        return *OptionsOf(table.instance);
    }

    // Applies the options in a script run as the handler does.
    OptionSet *scriptRun(const DialogTable &table, int code, const QStringList &lines)
    {
        const auto [set, runs] = runScript(code, table.instance, lines);
        EXPECT_TRUE(runs) << boxTexts().join(" | ").toStdString();
        ScriptRunning = false;
        return set;
    }
};

TEST_F(OptionRoundTripTest, EveryDialogReplaysWhatItRecords)
{
    int checkedStates = 0;
    for (const DialogTable *table : AllDialogTables()) {
        std::vector<int> codes = codesOf(*table);
        if (codes.empty())
            codes.push_back(-1);
        for (int code : codes) {
            for (const State &state : statesOf(*table)) {
                SCOPED_TRACE((table->className + " code " + QString::number(code) + ": " + state.title).toStdString());
                QStringList participants;
                const OptionSet &original = userRun(*table, code, state);
                const QString line = recordedLine(code, original, &participants);
                std::map<QString, QString> values;
                for (const QString &name : participants)
                    values[name] = valueOf(original.entry(name));

                for (const QStringList &lines : {QStringList{"/" + line}, wrapped(line)}) {
                    SCOPED_TRACE(lines.join("\n").toStdString());
                    const OptionSet *replayed = scriptRun(*table, code, lines);
                    ASSERT_NE(replayed, nullptr);
                    for (const auto &[name, value] : values)
                        EXPECT_EQ(valueOf(replayed->entry(name)), value) << name.toStdString();
                    EXPECT_EQ(recordedLine(code, *replayed), line);
                }
                ++checkedStates;
            }
        }
    }
    EXPECT_GT(checkedStates, 0);
}

} // namespace

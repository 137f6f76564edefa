#include "notebook/script_recorder.h"

#include "core/interaction.h"
#include "core/option_extraction.h"
#include "core/shared_flags.h"
#include "core/startup_state.h"
#include "analysis/apply_script_options.h"
#include "analysis/chooser_model.h"
#include "analysis/model_clauses.h"
#include "analysis/option_set.h"
#include "core/shell_services.h"

QStringList RecordedOptions;

namespace {

constexpr int kMaxRecordedLine = 79;

// The command line being built, flushed into the script editor.
class CommandWriter
{
public:
    // prefix goes in front of every line written ("*" makes comments).
    explicit CommandWriter(const QString &prefix = {}) : m_prefix(prefix) {}
    // Adds a word after `separator`; first writes the line out and starts
    // a new one when the word would take it past the limit.
    void append(const QString &word, const QString &separator = QStringLiteral(" "))
    {
        if (m_line.size() + word.size() > kMaxRecordedLine) {
            flush();
            m_line = QStringLiteral(" ");
        }
        m_line += separator + word;
    }
    void start(const QString &text) { m_line = text; }
    void flush()
    {
        AddScriptLine(m_prefix + m_line);
        m_line.clear();
    }
    QString &line() { return m_line; }

private:
    QString m_prefix;
    QString m_line;
};

// The recorded items that are written: no markers, nothing empty.
QStringList writtenOptions()
{
    QStringList items;
    for (const QString &item : std::as_const(RecordedOptions))
        if (!item.trimmed().isEmpty() && !item.startsWith(u'&'))
            items << item;
    return items;
}

void writeCommand(const QString &word, int listForm)
{
    // Partial correlation has no script form: its record stays in the
    // script as comment lines, so the script still runs.
    CommandWriter writer(word == QLatin1String("ROVEROZO") ? QStringLiteral("*") : QString());
    const QStringList options = writtenOptions();
    QString first = word;
    if (!RecordedOptions.isEmpty() && RecordedOptions.first().contains(QStringLiteral("SAMPLING")))
        first = QStringLiteral("FULL ") + first;
    writer.start(first);
    const ChooserModel &chooser = TheChooser();
    if (listForm == 1) {
        for (const QString &name : std::as_const(AnalysisVarNames))
            writer.append(name);
    } else if (listForm == 2) {
        for (const QString &name : chooser.DepList)
            writer.append(name);
        writer.append(QStringLiteral("by"));
        for (const QString &name : chooser.IndepList)
            writer.append(name);
    }
    if (options.isEmpty()) {
        writer.line() += u';';
        writer.flush();
    } else {
        if (listForm == 0) {
            writer.line() += QStringLiteral(" /");
        } else {
            writer.flush();
            writer.start(QStringLiteral("  /"));
        }
        for (int i = 0; i < options.size(); ++i)
            writer.append(options.at(i), i == 0 ? QString() : QStringLiteral(" "));
        writer.line() += u';';
        writer.flush();
    }
    RecordedOptions.clear();
}

} // namespace

bool RecordingApplies(const OptionSet *form)
{
    if (form && form->modalResult != mrOk)
        return false;
    return RecordingIsOn() && !ScriptRunning;
}

void WriteRecordedCommand(const OptionSet *form, const QString &word, int listForm)
{
    if (!RecordingApplies(form))
        return;
    if (form)
        ExtractOptions(form->entries(), RecordedOptions);
    writeCommand(word, listForm);
}

void RecordScriptCommand(int analysisType)
{
    // Recording never fails the analysis: what cannot be written is left out.
    try {
        const AnalysisKind *kind = FindAnalysisKind(analysisType);
        const OptionSet *set = AnalysisOptions(analysisType);
        if (kind && set && RecordingApplies(set)) {
            int listForm = kind->listForm;
            if (analysisType == 7)
                listForm = set->checked(QStringLiteral("TypeOfMatrix_Square")) ? 1 : 2;
            // Multiple-response frequencies with X variables keep their two
            // lists apart ("Y by X"), so that the X group reads back.
            if (analysisType == 45 && !TheChooser().IndepList.isEmpty())
                listForm = 2;
            // The model clauses come before the dialog's options.
            AddModelClauses(analysisType, *set, RecordedOptions);
            ExtractAnalysisOptions(analysisType, *set, RecordedOptions);
            writeCommand(QLatin1String(kind->word), listForm);
        }
    } catch (const std::exception &) {
        RecordedOptions.clear();
    }
    FreeAnalysisOptions(analysisType);
}

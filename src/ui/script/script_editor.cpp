/*
 * Keeps a script in a Scintilla editor window and moves it between file, printer and interpreter.
 * Text comes in through OpenScriptFile and setLines, or line by line through RecordLine and
 * AddLine; Lines hands it to writeTo and PrintLines, and the interpreter reads it through
 * EditorSource. The find dialog copies its settings into FindText, ReplaceText and OptionSet
 * before it asks for a search. ScriptRunning, RecordingOn and StopRequested are shared with the
 * rest of the program and decide what is asked, recorded or stopped. Message text 639 in
 * m_fileName stands for "no file yet". The read-only state must be set before a text is loaded,
 * because setLines puts back the state it finds.
 */
#include "ui/script/script_editor.h"

#include "core/file_helpers.h"
#include "core/file_history.h"
#include "core/interaction.h"
#include "widgets/main_frame.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/preference_values.h"
#include "core/shared_flags.h"
#include "core/program_lifetime.h"
#include "core/shell_services.h"
#include "core/startup_state.h"
#include "data/data_set.h"
#include "platform/ini_file.h"
#include "core/external_programs.h"
#include "script/script_file.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QVBoxLayout>

TScriptEditor *ScriptEditor = nullptr;

namespace {

// Counted in characters with the left margin included; PrintLines cuts longer lines here and does
// not carry the rest over to a new line.
constexpr int kPrintedLineLimit = 2048;

// The filters as the file dialogs take them: "name (patterns)" entries.
QStringList dialogFilters(const QString &pipeFilter)
{
    // The input alternates names and patterns: "Script Files (*.scr *.scz)|*.scr;*.scz" becomes
    // the single entry "Script Files (*.scr *.scz)". Any pattern already in the name is cut off at
    // its bracket and written again from the pattern part, so it does not appear twice.
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList filters;
    // Stepping by two with i + 1 in range leaves out a last name that has no pattern.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt takes "*.*" literally and would hide names without a dot; "*" shows them too.
        patterns.replace(QLatin1String("*.*"), QLatin1String("*"));
        filters << parts[i].trimmed().section(QLatin1Char('('), 0, 0).trimmed() + QStringLiteral(" (") + patterns
                       + QLatin1Char(')');
    }
    return filters;
}

// The editor's text and lines read with their byte lengths, so a NUL
// inside the text does not end them.
QString editorText(QsciScintilla *editor)
{
    // The length is in bytes, not characters. The buffer has one byte more for the NUL that
    // Scintilla writes after the text, and the resize below drops it before the UTF-8 is decoded.
    const long length = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    QByteArray bytes(length + 1, '\0');
    editor->SendScintilla(QsciScintillaBase::SCI_GETTEXT, static_cast<unsigned long>(length + 1), bytes.data());
    bytes.resize(length);
    return QString::fromUtf8(bytes);
}

QString editorLine(QsciScintilla *editor, int line)
{
    // The length Scintilla gives for a line includes its line end, so the line end is fetched as
    // well and has to be stripped afterwards.
    const long length = editor->SendScintilla(QsciScintillaBase::SCI_LINELENGTH, static_cast<unsigned long>(line));
    QByteArray bytes(length + 1, '\0');
    editor->SendScintilla(QsciScintillaBase::SCI_GETLINE, static_cast<unsigned long>(line), bytes.data());
    bytes.resize(length);
    // A loop, because a line may end in "\r\n": "abc\r\n" loses both characters and leaves "abc".
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

bool isWordChar(QChar c)
{
    // The underscore counts as part of a word, so a whole-word search for "cat" passes over
    // "cat_1".
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Every occurrence of text in source, as the search options say.
QString replaceEvery(const QString &source, const QString &text, const QString &with, bool matchCase,
                     bool wholeWord, int &count)
{
    count = 0;
    // An empty search text would match at every position, so the source goes back unchanged with a
    // count of 0.
    if (text.isEmpty())
        return source;
    QString result;
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    qsizetype from = 0;
    // A rejected match moves the search on by one character, an accepted one to its own end.
    // Replacing "aa" by "b" in "aaaa" accepts positions 0 and 2 and gives "bb" with count 2. The
    // search runs over the source, not the result, so a replacement that contains the search text
    // is not replaced again.
    for (qsizetype pos = source.indexOf(text, 0, cs); pos >= 0; pos = source.indexOf(text, pos + 1, cs)) {
        if (pos < from)
            continue;
        const qsizetype end = pos + text.size();
        // Both neighbours are tested, and the start and end of the text count as word limits. In
        // "cat concat cat_1" only the first "cat" passes: the second follows "n", the third
        // precedes "_".
        if (wholeWord && ((pos > 0 && isWordChar(source.at(pos - 1)))
                          || (end < source.size() && isWordChar(source.at(end)))))
            continue;
        result += QStringView(source).mid(from, pos - from);
        result += with;
        from = end;
        ++count;
        pos = end - 1;
    }
    // The rest after the last match; without a match, from is still 0 and this copies the whole
    // source.
    result += QStringView(source).mid(from);
    return result;
}

} // namespace

// The find and replace dialog: the search text and options, and the
// replacement in the replace form.
class TScriptFindDialog : public QDialog
{
public:
    TScriptFindDialog(TScriptEditor *editor) : QDialog(editor), m_editor(editor)
    {
        // Not modal, so the user can go on editing the script between two searches while the
        // dialog stays open.
        setModal(false);
        auto *grid = new QGridLayout(this);
        grid->addWidget(new QLabel(QStringLiteral("Find what:")), 0, 0);
        grid->addWidget(findText = new QLineEdit, 0, 1);
        grid->addWidget(replaceLabel = new QLabel(QStringLiteral("Replace with:")), 1, 0);
        grid->addWidget(replaceText = new QLineEdit, 1, 1);
        grid->addWidget(matchCase = new QCheckBox(QStringLiteral("Match &case")), 2, 0);
        grid->addWidget(wholeWord = new QCheckBox(QStringLiteral("Match &whole word only")), 3, 0);
        grid->addWidget(up = new QRadioButton(QStringLiteral("&Up")), 2, 1);
        grid->addWidget(down = new QRadioButton(QStringLiteral("&Down")), 3, 1);
        down->setChecked(true);
        auto *buttons = new QVBoxLayout;
        buttons->addWidget(findButton = new QPushButton(QStringLiteral("&Find Next")));
        buttons->addWidget(replaceButton = new QPushButton(QStringLiteral("&Replace")));
        buttons->addWidget(replaceAllButton = new QPushButton(QStringLiteral("Replace &All")));
        auto *cancel = new QPushButton(QStringLiteral("Cancel"));
        buttons->addWidget(cancel);
        buttons->addStretch();
        grid->addLayout(buttons, 0, 2, 4, 1);
        findButton->setDefault(true);
        // The buttons call take() first because the editor's search methods read only the editor's
        // own fields and not this dialog's widgets.
        connect(findButton, &QPushButton::clicked, this, [this] {
            take();
            m_editor->FindDialog1Find();
        });
        connect(replaceButton, &QPushButton::clicked, this, [this] {
            take();
            m_editor->ReplaceDialog1Replace(false);
        });
        connect(replaceAllButton, &QPushButton::clicked, this, [this] {
            take();
            m_editor->ReplaceDialog1Replace(true);
        });
        // Cancel only hides the dialog; showFindDialog keeps the object and shows it again next
        // time.
        connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
    }

    // One dialog serves both forms; the replace widgets are hidden for Find. The fields are filled
    // from the editor on each showing, so text typed before a Cancel is dropped, since only take()
    // stores it.
    void showAs(bool replace)
    {
        setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
        replaceLabel->setVisible(replace);
        replaceText->setVisible(replace);
        replaceButton->setVisible(replace);
        replaceAllButton->setVisible(replace);
        findText->setText(m_editor->FindText);
        replaceText->setText(m_editor->ReplaceText);
        matchCase->setChecked(m_editor->OptionSet.matchCase);
        wholeWord->setChecked(m_editor->OptionSet.wholeWord);
        (m_editor->OptionSet.backward ? up : down)->setChecked(true);
        move(150, 150);
        show();
        raise();
        activateWindow();
    }

    // The dialog's settings become the editor's search.
    void take()
    {
        m_editor->FindText = findText->text();
        m_editor->ReplaceText = replaceText->text();
        m_editor->OptionSet.matchCase = matchCase->isChecked();
        m_editor->OptionSet.wholeWord = wholeWord->isChecked();
        m_editor->OptionSet.backward = !down->isChecked();
    }

    // FindDialog1Find looks at whether replaceText is visible to tell the replace form from the
    // find form.
    QLineEdit *findText, *replaceText;
    QLabel *replaceLabel;
    QCheckBox *matchCase, *wholeWord;
    QRadioButton *up, *down;
    QPushButton *findButton, *replaceButton, *replaceAllButton;

private:
    // Also the parent of this dialog, which destroys it, so the pointer stays valid as long as the
    // dialog lives.
    TScriptEditor *m_editor;
};

// The editor seen as the interpreter's script source. Lines and columns
// count from 1; Scintilla counts lines from 0 and columns in bytes.
class TScriptEditor::EditorSource : public ScriptSource
{
public:
    EditorSource(TScriptEditor *owner, QsciScintilla *editor) : m_owner(owner), m_editor(editor) {}

    // Scintilla counts one line even in an empty document; the interpreter is told 0, which agrees
    // with the empty list from Lines().
    int lineCount() const override { return m_editor->length() == 0 ? 0 : m_editor->lines(); }
    QString line(int n) const override
    {
        // A line number outside the text gives an empty string and no error, so a caller has to
        // compare with lineCount() to tell it from a blank line.
        if (n < 1 || n > m_editor->lines())
            return {};
        return editorLine(m_editor, n - 1);
    }
    int caretLine() const override
    {
        int line = 0, index = 0;
        m_editor->getCursorPosition(&line, &index);
        return line + 1;
    }
    void setCaret(int line, int column) override
    {
        // Line numbers out of range go to the nearest end: in a script of 20 lines, 0 goes to the
        // first line and 50 to the last. The inner max keeps the range valid for clamp, which
        // needs its upper bound not below its lower one.
        const int l = std::clamp(line, 1, std::max(1, m_editor->lines())) - 1;
        m_editor->setCursorPosition(l, byteIndex(l, column));
        m_editor->ensureLineVisible(l);
    }
    bool hasSelection() const override { return m_editor->hasSelectedText(); }
    bool loadScriptFile(const QString &fileName, QString *error) override
    {
        // The file is read once here as a test and again by OpenScriptFile. OpenScriptFile
        // replaces the text even when reading fails, so testing first keeps the current script in
        // place and hands the message to the interpreter through error.
        QStringList lines;
        if (!ReadScriptFile(fileName, lines, error))
            return false;
        return m_owner->OpenScriptFile(fileName);
    }
    bool isModified() const override { return m_editor->isModified(); }
    void savedAs(const QString &fileName) override { m_owner->scriptSavedAs(fileName); }
    ScriptSelection selection() const override
    {
        // The end is exclusive: lastColumn is the column just after the last selected character.
        // Without a selection the widget gives -1 for the positions, so hasSelection() has to be
        // asked first, as PrintLines does.
        int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
        m_editor->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
        return {lineFrom + 1, column(lineFrom, indexFrom), lineTo + 1, column(lineTo, indexTo)};
    }

private:
    int column(int line, int index) const
    {
        return int(QString::fromUtf8(editorLine(m_editor, line).toUtf8().left(index)).size()) + 1;
    }
    int byteIndex(int line, int column) const
    {
        return int(editorLine(m_editor, line).left(std::max(0, column - 1)).toUtf8().size());
    }
    TScriptEditor *m_owner;
    QsciScintilla *m_editor;
};

TScriptEditor::TScriptEditor(QWidget *parent)
    : MdiChildForm(4, GetIntlString(640), parent), m_fileName(GetIntlString(639))
{
    setObjectName(QStringLiteral("ScriptEditor"));
    Editor1 = new QsciScintilla(this);
    Editor1->setObjectName(QStringLiteral("Editor1"));
    Editor1->setUtf8(true);
    // Typed lines end in "\n", the same line end that setLines puts between the lines it loads.
    Editor1->setEolMode(QsciScintilla::EolUnix);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    Editor1->setFont(font);
    Editor1->setMarginsFont(font);
    Editor1->setMarginLineNumbers(0, true);
    // Room for five digits. The width is measured in the margin's font, so the font is set before
    // this.
    Editor1->setMarginWidth(0, QStringLiteral("00000"));
    Editor1->setTabWidth(8);
    Editor1->setWrapMode(QsciScintilla::WrapNone);
    Editor1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Two filters are needed: key presses arrive at the editor widget itself, while drag and drop
    // events arrive at its viewport.
    Editor1->installEventFilter(this);
    Editor1->viewport()->installEventFilter(this);
    MemoLabel1 = new QLabel(this);
    MemoLabel1->setObjectName(QStringLiteral("MemoLabel1"));
    MemoLabel1->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Editor1);
    // Built after Editor1, whose pointer it keeps; lineCount(), PrintLines and the run methods go
    // through it.
    m_source = std::make_unique<EditorSource>(this, Editor1);

    PopupMenu1 = new QMenu(this);
    Cut1 = PopupMenu1->addAction(QStringLiteral("Cu&t"), this, &TScriptEditor::CutClick);
    Copy1 = PopupMenu1->addAction(QStringLiteral("&Copy"), this, &TScriptEditor::CopyClick);
    Paste1 = PopupMenu1->addAction(QStringLiteral("&Paste"), this, &TScriptEditor::PasteClick);
    Delete1 = PopupMenu1->addAction(QStringLiteral("&Delete"), this, &TScriptEditor::Delete1Click);
    // The states are worked out each time the menu opens, since selection, clipboard and read-only
    // state change without notice to the menu. In a read-only script all four entries are
    // disabled, Copy included.
    connect(Editor1, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const bool editable = !isReadOnly();
        const bool selected = Editor1->hasSelectedText();
        Cut1->setEnabled(editable && selected);
        Copy1->setEnabled(editable && selected);
        Delete1->setEnabled(editable && selected);
        Paste1->setEnabled(editable && !QApplication::clipboard()->text().isEmpty());
        PopupMenu1->popup(Editor1->mapToGlobal(at));
    });
    connect(Editor1, &QsciScintilla::modificationChanged, this, [] { UpdateMainMenus(); });

    // The script named on the command line runs once the main window has
    // finished its first activation (recovery offer and data file first).
    if (MainFrame *frame = TheMainFrame())
        frame->whenFirstActivationFinished(this, [this] { startCommandLineScript(); });
}

TScriptEditor::~TScriptEditor() = default;

// ---- The text ------------------------------------------------------------------------------------

QStringList TScriptEditor::Lines() const
{
    // Pasted text can bring other line ends. "\r\n" is replaced before the lone "\r"; the other
    // way round "a\r\nb" would turn into "a\n\nb" and gain a line. An empty text gives no lines,
    // but a final line end counts: "a\n" gives "a" and an empty line.
    QString text = editorText(Editor1);
    if (text.isEmpty())
        return {};
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'));
}

void TScriptEditor::setLines(const QStringList &lines)
{
    // Scintilla ignores changes to a read-only document, even those made by the program, so the
    // state is lifted for the change and put back after it. A protected script therefore stays
    // read-only when its text is loaded.
    const bool readOnly = Editor1->isReadOnly();
    Editor1->setReadOnly(false);
    // Appended as bytes with their length, so a NUL in a file survives.
    const QByteArray bytes = lines.join(QLatin1Char('\n')).toUtf8();
    Editor1->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    Editor1->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()),
                           bytes.constData());
    // Without this, Undo would take the new script away and bring back the one before it.
    Editor1->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    Editor1->setReadOnly(readOnly);
    Editor1->setCursorPosition(0, 0);
    Editor1->setModified(false);
}

int TScriptEditor::lineCount() const
{
    return m_source->lineCount();
}

bool TScriptEditor::hasText() const
{
    return Editor1->length() > 0;
}

bool TScriptEditor::isModified() const
{
    return Editor1->isModified();
}

void TScriptEditor::setModified(bool modified)
{
    // Clearing the flag works directly, and so does setting it when it is already set; only a
    // clean text that has to become modified needs the edit below.
    if (!modified || Editor1->isModified()) {
        Editor1->setModified(modified);
        return;
    }
    // The editor only clears its flag; an edit undone in place sets it
    // (a text given back after a crash is unsaved again).
    const bool readOnly = Editor1->isReadOnly();
    Editor1->setReadOnly(false);
    // A space is added at the end and the same byte deleted again. The text is what it was, but
    // the document has moved past its save point, and that is what marks it as modified.
    Editor1->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, 1UL, " ");
    const long length = Editor1->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    // The length was read after the space went in, so length - 1 is the position of that space.
    Editor1->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(length - 1), 1L);
    Editor1->setReadOnly(readOnly);
}

bool TScriptEditor::isReadOnly() const
{
    return Editor1->isReadOnly();
}

// Only the name changes; the caption, the text and the modified flag stay. scriptSavedAs is the
// call that also updates the caption and clears the flag.
void TScriptEditor::bindFileName(const QString &fileName)
{
    m_fileName = fileName;
}

// The reference belongs to this editor and ends with it.
ScriptSource &TScriptEditor::source()
{
    return *m_source;
}

void TScriptEditor::AddLine(const QString &S)
{
    const bool readOnly = Editor1->isReadOnly();
    Editor1->setReadOnly(false);
    // The line break goes before the new line, not after it, so "A" followed by "B" gives "A\nB"
    // and no empty line is left at the end.
    Editor1->append(hasText() ? QLatin1Char('\n') + S : S);
    Editor1->setReadOnly(readOnly);
    Editor1->setModified(true);
}

void TScriptEditor::RecordLine(const QString &S)
{
    // Nothing is recorded while a script runs; otherwise the lines recorded for its actions would
    // be added to the text that is being run.
    if (RecordingOn && !ScriptRunning)
        AddLine(S);
}

// ---- Files -------------------------------------------------------------------------------------------

void TScriptEditor::setCaption(const QString &caption)
{
    setWindowTitle(caption);
    // isHidden() reports whether the label itself was hidden, not whether it can be seen now, so
    // the caption is also kept up to date while the whole window is not showing.
    if (!MemoLabel1->isHidden()) {
        MemoLabel1->setText(caption);
        placeMemoLabel();
    }
}

void TScriptEditor::showEditor(bool readOnly)
{
    // Undoes HideScript: the label goes, the editor comes back and the normal text colour returns
    // unless the script is read-only. It does not switch recording on again.
    MemoLabel1->hide();
    Editor1->show();
    Editor1->setReadOnly(readOnly);
    Editor1->setColor(readOnly ? QColor(Qt::gray) : palette().color(QPalette::Text));
}

void TScriptEditor::New1Click()
{
    if (isModified() && !ScriptRunning) {
        // Unattended, the text is dropped as before; nothing is saved.
        const int answer = AskMessage(GetIntlString(644), 3, mrNo);
        // A save that fails or is cancelled counts like Cancel, so the old text stays. After No
        // the text is dropped.
        if (answer == mrCancel || (answer == mrYes && !Save1Click()))
            return;
    }
    // The script before may have been protected or read-only, so the editor has to be made visible
    // and writable again.
    showEditor(false);
    setLines({});
    m_fileName = GetIntlString(639);
    setCaption(GetIntlString(640));
    UpdateMainMenus();
}

void TScriptEditor::Open1Click()
{
    if (isModified() && !FormCloseQuery())
        return;
    QString folder = m_openFolder;
    if (folder.isEmpty())
        folder = PreferenceText(QStringLiteral("ScriptDirectory"));
    bool readOnly = false;
    QString file;
    // A set hook takes the place of the dialog. Unattended and without a hook, file stays empty
    // and nothing is opened.
    if (askOpenFile) {
        file = askOpenFile(folder, readOnly);
    } else if (InteractionService::instance().isInteractive()) {
        QFileDialog dialog(this, QStringLiteral("Open"), folder);
        // Qt's own dialog is needed because the read-only box below is added to its layout, which
        // a native dialog does not offer.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        // Lets "*.scr" also list names in capitals, such as those to which saveAs adds ".SCR".
        dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
        dialog.setNameFilters(dialogFilters(QStringLiteral(
            "Script Files (*.scr *.scz)|*.scr;*.scz|Text Files (*.txt)|*.txt|All Files (*.*)|*.*")));
        dialog.setDefaultSuffix(QStringLiteral("scr"));
        dialog.setHistory(FileHistoryEntries(kScriptFilesHistory));
        auto *box = new QCheckBox(QStringLiteral("Open as read-only"), &dialog);
        if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
            grid->addWidget(box, grid->rowCount(), 0, 1, -1);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            file = dialog.selectedFiles().first();
            readOnly = box->isChecked();
        }
    }
    if (file.isEmpty())
        return;
    // Remembered for the next Open, so the preference folder is used only until a first file has
    // been chosen.
    m_openFolder = QFileInfo(file).absolutePath();
    readOnly = readOnly || IsProtectedScriptName(file);
    // Done before loading, because setLines keeps the read-only state it finds. HideScript(false)
    // leaves the text visible in gray; for a protected script OpenScriptFile then hides it as
    // well.
    if (readOnly)
        HideScript(false);
    else
        showEditor(false);
    OpenScriptFile(file);
    UpdateMainMenus();
}

bool TScriptEditor::OpenScriptFile(const QString &ScriptFileName)
{
    AddToFileHistory(kScriptFilesHistory, ScriptFileName);
    QStringList lines;
    QString error;
    const bool isProtected = IsProtectedScriptName(ScriptFileName);
    // The editor is hidden before the text goes in, so a protected script is not shown even for a
    // moment.
    if (isProtected)
        HideScript(true);
    const bool ok = ReadScriptFile(ScriptFileName, lines, &error);
    if (!ok) {
        ShowErrorMessage(isProtected ? QStringLiteral("Error extracting data from ")
                                           + QFileInfo(ScriptFileName).fileName() + QStringLiteral("\r\n") + error
                                     : error);
    }
    setLines(lines);
    m_fileName = ScriptFileName;
    setCaption(QStringLiteral("Script - ") + QFileInfo(ScriptFileName).fileName());
    UpdateMainMenus();
    return ok;
}

// For a file that has already been written by the interpreter, which reports it through
// EditorSource::savedAs; nothing is written here.
void TScriptEditor::scriptSavedAs(const QString &fileName)
{
    m_fileName = fileName;
    setModified(false);
    setCaption(QStringLiteral("Script - ") + QFileInfo(fileName).fileName());
}

bool TScriptEditor::writeTo(const QString &fileName)
{
    QString error;
    const bool ok = WriteScriptFile(fileName, Lines(), &error);
    // The message and the result are handled separately: any error text is shown, but only a
    // successful write clears the modified flag. The file name is left alone, so saveAs can keep
    // the old name when writing fails.
    if (!error.isEmpty())
        ShowErrorMessage(error);
    if (ok)
        setModified(false);
    return ok;
}

bool TScriptEditor::Save1Click()
{
    // A read-only script is not saved, and the false tells callers such as FormCloseQuery that the
    // text has not been stored.
    if (isReadOnly())
        return false;
    // A script that still carries text 639 has no file yet, so the user is asked for a name.
    if (m_fileName.compare(GetIntlString(639), Qt::CaseInsensitive) != 0)
        return writeTo(m_fileName);
    return SaveAs1Click();
}

bool TScriptEditor::SaveAs1Click()
{
    if (isReadOnly())
        return false;
    QString folder;
    if (m_fileName.compare(GetIntlString(643), Qt::CaseInsensitive) == 0)
        folder = !m_openFolder.isEmpty() ? m_openFolder : PreferenceText(QStringLiteral("ScriptDirectory"));
    else
        folder = QFileInfo(m_fileName).absolutePath();
    const QString title = GetIntlString(641) + m_fileName + GetIntlString(642);
    QString file;
    if (askSaveFile) {
        file = askSaveFile(folder, title);
    } else if (InteractionService::instance().isInteractive()) {
        QFileDialog dialog(this, title, folder);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
        dialog.setNameFilters(dialogFilters(
            QStringLiteral("Script file (*.scr) |*.scr|Encypted script (*.scz)|*.scz|All files (*.*)|*.*")));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            file = dialog.selectedFiles().first();
    }
    if (file.isEmpty())
        return false;
    return saveAs(file);
}

bool TScriptEditor::saveAs(const QString &fileName)
{
    QString file = fileName;
    // Only the file name is tested, so a dot in a folder name does not count. "report" becomes
    // "report.SCR", while "report.v2" stays as it is.
    if (!QFileInfo(file).fileName().contains(QLatin1Char('.')))
        file += QStringLiteral(".SCR");
    // On failure the old name, caption and history stay, and the modified flag remains set.
    if (!writeTo(file))
        return false;
    // Saving under a protected name hides the text at once and makes it read-only. The label first
    // gets the old title; setCaption below puts the new one in, since the label is showing by
    // then.
    if (IsProtectedScriptName(file))
        HideScript(true);
    m_fileName = file;
    setCaption(QStringLiteral("Script - ") + QFileInfo(file).fileName());
    AddToFileHistory(kScriptFilesHistory, file);
    UpdateMainMenus();
    return true;
}

void TScriptEditor::HideScript(bool HideEditor)
{
    // With HideEditor false the text stays readable in gray; with true the label with the window
    // title takes its place.
    Editor1->setReadOnly(true);
    Editor1->setColor(Qt::gray);
    if (HideEditor) {
        Editor1->hide();
        MemoLabel1->setText(windowTitle());
        MemoLabel1->show();
        placeMemoLabel();
    }
    // AddLine lifts the read-only state to write its line, so recording left on would go on
    // changing a script that has been closed to editing.
    RecordingOn = false;
    if (MainFrame *frame = TheMainFrame())
        frame->recordingStopped();
}

void TScriptEditor::placeMemoLabel()
{
    // The label is fitted to its text first, because the centring uses its width. In a window of
    // 400 by 330 a label 100 wide goes to (150, 150).
    MemoLabel1->adjustSize();
    MemoLabel1->move((width() - MemoLabel1->width()) / 2, (height() - 30) / 2);
}

void TScriptEditor::resizeEvent(QResizeEvent *event)
{
    MdiChildForm::resizeEvent(event);
    if (!MemoLabel1->isHidden())
        placeMemoLabel();
}

bool TScriptEditor::FormCloseQuery()
{
    // True means the text may be given up: it is unchanged, was saved, or the answer was No. After
    // Yes the result of the save decides, so a failed or cancelled save keeps the script open.
    if (!isModified())
        return true;
    // Unattended, a script that was never saved is not written on exit.
    const int answer = AskMessage(GetIntlString(644), 3, mrNo);
    if (answer == mrYes)
        return Save1Click();
    if (answer == mrCancel) {
        // Cancel does more than keep the window: it also asks a running script to stop.
        StopRequested = true;
        return false;
    }
    return true;
}

// ---- Printing ------------------------------------------------------------------------------------------

QStringList TScriptEditor::PrintLines(bool selectionOnly) const
{
    // The margin is a number of spaces put before each line; a negative setting counts as 0.
    const QString margin(std::max(0, PreferenceNumber(QStringLiteral("LeftMargin"))), QLatin1Char(' '));
    const QStringList lines = Lines();
    int first = 1, last = int(lines.size());
    ScriptSelection s;
    if (selectionOnly && m_source->hasSelection()) {
        s = m_source->selection();
        first = s.firstLine;
        last = s.lastLine;
    } else {
        // With nothing selected, the request for a selection turns into printing the whole script.
        selectionOnly = false;
    }
    QStringList printed;
    for (int n = first; n <= last && n <= lines.size(); ++n) {
        QString text = lines[n - 1];
        // The last line is cut after the selection, and what comes before the selection on the
        // first line becomes spaces, so the selected text keeps its place on paper. With columns 3
        // to 5 of "abcdef" on one line, this leaves "abcd" and then "  cd".
        if (selectionOnly && n == last)
            text.truncate(std::max(0, s.lastColumn - 1));
        if (selectionOnly && n == first)
            text.replace(0, std::min<qsizetype>(s.firstColumn - 1, text.size()),
                         QString(std::min<qsizetype>(s.firstColumn - 1, text.size()), QLatin1Char(' ')));
        printed << (margin + text).left(kPrintedLineLimit);
    }
    return printed;
}

void TScriptEditor::printTo(QPrinter &printer, bool selectionOnly)
{
    QTextDocument document;
    document.setDefaultFont(Editor1->font());
    // Set as plain text, so characters such as "<" in a script are printed and not read as markup.
    document.setPlainText(PrintLines(selectionOnly).join(QLatin1Char('\n')));
    document.print(&printer);
}

void TScriptEditor::Print1Click()
{
    // A read-only script is not printed, which covers protected ones, whose text would otherwise
    // reach paper.
    if (isReadOnly())
        return;
    QPrinter printer;
    printer.setDocName(QStringLiteral("Tolvara script - ") + m_fileName);
    bool selectionOnly = false;
    if (ScriptRunning) {
        // A script prints everything once, without asking.
        printer.setCopyCount(1);
    } else if (askPrint) {
        if (!askPrint(printer, Editor1->hasSelectedText(), selectionOnly))
            return;
    } else if (InteractionService::instance().isInteractive()) {
        QPrintDialog dialog(&printer, this);
        // Printing a selection is offered only when there is one.
        dialog.setOption(QAbstractPrintDialog::PrintSelection, Editor1->hasSelectedText());
        if (dialog.exec() != QDialog::Accepted)
            return;
        selectionOnly = dialog.printRange() == QAbstractPrintDialog::Selection;
    } else {
        return;
    }
    printTo(printer, selectionOnly);
}

// ---- Going to a line, searching --------------------------------------------------------------------------

void TScriptEditor::GotoLine1Click()
{
    // lineCount() is 0 for an empty script; taking at least 1 keeps the range in the prompt, and
    // in the clamp below, valid.
    const int count = std::max(1, lineCount());
    bool accepted = false;
    const QString text = InputBox(GetIntlString(634), GetIntlString(635) + QString::number(count) + QLatin1Char(')'),
                                  QStringLiteral("1"), &accepted);
    if (!accepted)
        return;
    bool number = false;
    const int line = text.trimmed().toInt(&number);
    if (!number)
        return;
    m_source->setCaret(std::clamp(line, 1, count), 1);
    Editor1->setFocus();
}

void TScriptEditor::showFindDialog(bool replace)
{
    // Created on first use and then kept for the life of the editor. Unattended it exists but is
    // not shown.
    if (!m_findDialog)
        m_findDialog = new TScriptFindDialog(this);
    if (InteractionService::instance().isInteractive())
        m_findDialog->showAs(replace);
}

void TScriptEditor::Find1Click()
{
    showFindDialog(false);
}

void TScriptEditor::Replace1Click()
{
    showFindDialog(true);
}

void TScriptEditor::notFound()
{
    ShowInfoMessage(GetIntlString(636) + FindText + GetIntlString(637));
}

bool TScriptEditor::find(bool showNotFound)
{
    bool found = false;
    if (!FindText.isEmpty()) {
        int line = 0, index = 0;
        // A match is left selected with the caret at its end. Searching backwards from the caret
        // would find the same match again, so its start is used; a forward search can simply go on
        // from the caret.
        if (OptionSet.backward && Editor1->hasSelectedText()) {
            // Backwards from the start of the current match.
            int lineTo = 0, indexTo = 0;
            Editor1->getSelection(&line, &index, &lineTo, &indexTo);
        } else {
            Editor1->getCursorPosition(&line, &index);
        }
        // The text is searched literally, not as a pattern, and the search does not wrap: it ends
        // at the end of the script, or at its start when going backwards.
        found = Editor1->findFirst(FindText, false, OptionSet.matchCase, OptionSet.wholeWord, false,
                                   !OptionSet.backward, line, index);
    }
    if (!found && showNotFound)
        notFound();
    return found;
}

bool TScriptEditor::FindDialog1Find()
{
    // The find form closes after one search and FindNext1Click carries on from there; the replace
    // form stays open so that Find Next and Replace can be used in turn.
    if (m_findDialog && m_findDialog->isVisible() && !m_findDialog->replaceText->isVisible())
        m_findDialog->hide();
    const bool found = find(true);
    UpdateMainMenus();
    return found;
}

int TScriptEditor::ReplaceDialog1Replace(bool all)
{
    // Returns the number of replacements, or -1 when nothing was replaced.
    if (isReadOnly() || FindText.isEmpty())
        return -1;
    if (all) {
        int count = 0;
        // Replace All works on the whole text, whatever the caret, selection or direction.
        const QString text = replaceEvery(editorText(Editor1), FindText, ReplaceText, OptionSet.matchCase,
                                          OptionSet.wholeWord, count);
        if (count == 0) {
            notFound();
            return -1;
        }
        int line = 0, index = 0;
        Editor1->getCursorPosition(&line, &index);
        // Grouped so that one Undo brings back the whole text as it was before.
        Editor1->beginUndoAction();
        Editor1->selectAll();
        Editor1->replaceSelectedText(text);
        Editor1->endUndoAction();
        // Selecting everything moved the caret. It goes back to the start of the line it was on,
        // or to the last line if the replacement left fewer lines.
        Editor1->setCursorPosition(std::min(line, Editor1->lines() - 1), 0);
        ShowInfoMessage(QString::number(count) + GetIntlString(645));
        if (m_findDialog)
            m_findDialog->hide();
        return count;
    }
    // The current match is replaced; otherwise the next one is found first.
    const Qt::CaseSensitivity cs = OptionSet.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // When the selection does not match, this press both finds and replaces the next match; it
    // gives up only when find() has no match either.
    if (!(Editor1->hasSelectedText() && Editor1->selectedText().compare(FindText, cs) == 0) && !find(true))
        return -1;
    Editor1->replaceSelectedText(ReplaceText);
    // Selects the next match so that another press of Replace acts on it. No message when there is
    // none, since this replacement did succeed.
    find(false);
    return 1;
}

void TScriptEditor::FindNext1Click()
{
    // Repeats the search with the stored text and options and, unlike FindDialog1Find, leaves the
    // dialog as it is.
    find(true);
}

// ---- Edit commands ------------------------------------------------------------------------------------------

void TScriptEditor::CopyClick()
{
    Editor1->copy();
}

void TScriptEditor::CutClick()
{
    if (!isReadOnly())
        Editor1->cut();
}

void TScriptEditor::PasteClick()
{
    if (!isReadOnly())
        Editor1->paste();
}

void TScriptEditor::Delete1Click()
{
    if (!isReadOnly())
        Editor1->removeSelectedText();
}

void TScriptEditor::UndoClick()
{
    Editor1->undo();
}

void TScriptEditor::RedoClick()
{
    Editor1->redo();
}

void TScriptEditor::SelectAll1Click()
{
    if (hasText())
        Editor1->selectAll();
}

void TScriptEditor::Font1Click()
{
    // Unattended there is nobody to answer the font dialog, so the command does nothing.
    if (!InteractionService::instance().isInteractive())
        return;
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, Editor1->font(), this, QString(), QFontDialog::MonospacedFonts);
    if (ok) {
        Editor1->setFont(font);
        Editor1->setMarginsFont(font);
    }
}

bool TScriptEditor::ExecuteChildCommand(ChildCommand command)
{
    // True means that the command belongs to this window, not that it worked: a Save that fails or
    // is cancelled still returns true.
    switch (command) {
    case ChildCommand::Cut: CutClick(); return true;
    case ChildCommand::Copy: CopyClick(); return true;
    case ChildCommand::Paste: PasteClick(); return true;
    case ChildCommand::Delete: Delete1Click(); return true;
    case ChildCommand::SelectAll: SelectAll1Click(); return true;
    case ChildCommand::Find: Find1Click(); return true;
    case ChildCommand::FindAgain: FindNext1Click(); return true;
    case ChildCommand::Replace: Replace1Click(); return true;
    case ChildCommand::Print: Print1Click(); return true;
    case ChildCommand::New: New1Click(); return true;
    case ChildCommand::Open: Open1Click(); return true;
    case ChildCommand::Save: Save1Click(); return true;
    }
    return false;
}

// ---- Keys and dropped files ----------------------------------------------------------------------------------

bool TScriptEditor::escapePressed()
{
    // The result says whether the key was used up. While a script runs that is the case even if
    // the user declines to stop it.
    if (!ScriptRunning)
        return false;
    if (ConfirmBox(GetIntlString(853))) {
        ScriptRunning = false;
        StopRequested = true;
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->hide();
    }
    return true;
}

void TScriptEditor::keyPressEvent(QKeyEvent *event)
{
    // For keys that reach the form itself; those pressed in the text arrive through eventFilter.
    if (event->key() == Qt::Key_Escape && escapePressed())
        return;
    MdiChildForm::keyPressEvent(event);
}

void TScriptEditor::loadDroppedFile(const QString &file)
{
    OpenScriptFile(file);
    if (QWidget *top = window(); top && top->isMinimized())
        top->showNormal();
    else if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->raise();
}

bool TScriptEditor::eventFilter(QObject *watched, QEvent *event)
{
    // False lets Escape go on to the editor as usual when no script is running.
    if (watched == Editor1 && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
        return escapePressed();
    if (watched == Editor1->viewport()) {
        // Handled ahead of Scintilla, which would treat the drop as text to insert. Moves have to
        // be accepted like the entry, or the file could not be dropped where the pointer ends up.
        // QDragEnterEvent derives from QDragMoveEvent, so one cast fits both.
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(event);
            if (drop->mimeData()->hasUrls()) {
                const QList<QUrl> urls = drop->mimeData()->urls();
                // Only the first file of a drop is opened. A drop of addresses that are not local
                // files is used up without loading anything.
                if (!urls.isEmpty() && urls.first().isLocalFile())
                    loadDroppedFile(urls.first().toLocalFile());
                drop->acceptProposedAction();
                return true;
            }
        }
    }
    return MdiChildForm::eventFilter(watched, event);
}

// ---- Running ------------------------------------------------------------------------------------------------------

bool TScriptEditor::RunScript(int WhatType)
{
    // Only one script can run at a time; a second request is turned down with false.
    if (ScriptRunActive())
        return false;
    // A script without a file is run with an empty name, so that text 639 is not taken for a path.
    const QString file = m_fileName.compare(GetIntlString(639), Qt::CaseInsensitive) == 0 ? QString() : m_fileName;
    UpdateMainMenus();
    const ScriptRunResult result = RunScriptSource(*m_source, WhatType, file);
    // The program is left only after the run has returned. The result tells whether the script
    // started, not whether it succeeded.
    if (result.quit && TheMainFrame())
        TheMainFrame()->exitProgram();
    return result.started;
}

void TScriptEditor::startCommandLineScript()
{
    const QStringList arguments = TheMainFrame() ? TheMainFrame()->programArguments() : QCoreApplication::arguments();
    const QString argument = FirstProgramArgument(arguments);
    if (argument.isEmpty())
        return;
    // An argument "job" is looked up as "job.SCR", while "job.scr" is used as it stands. The
    // difference matters again below: a missing "job.scr" is an error, but a missing "job.SCR" for
    // plain "job" is passed over silently.
    const bool namesScript = QFileInfo(argument).suffix().compare(QLatin1String("scr"), Qt::CaseInsensitive) == 0;
    const QString file = FindFileNoCase(namesScript ? argument : argument + QStringLiteral(".SCR"));
    const bool batch = !InteractionService::instance().isInteractive();
    const bool exists = QFileInfo(file).isFile();
    // A first argument without the .SCR ending is a script only when one exists.
    if (!exists && !namesScript)
        return;
    // The exit code is set before anything that can fail, and a failure on the way replaces it
    // with 1. RequestProgramEnd is reached only when there is no main window or leaving through it
    // threw an exception.
    const auto endBatch = [](int code) {
        SetProgramExitCode(code);
        try {
            // A batch job ends with its data file closed: changes the script
            // did not save are dropped (the unattended answer), and no work
            // copy is left for the next start to offer as a recovery. A job
            // stopped by a termination signal keeps its work copy for that
            // offer instead.
            if (!TerminationSignalReceived())
                TheDataSet().CloseDataFile();
        } catch (const std::exception &e) {
            ShowErrorMessage(QString::fromUtf8(e.what()));
            SetProgramExitCode(1);
        }
        try {
            if (TheMainFrame()) {
                TheMainFrame()->exitProgram();
                return;
            }
        } catch (const std::exception &e) {
            ShowErrorMessage(QString::fromUtf8(e.what()));
            SetProgramExitCode(1);
        }
        // Whatever failed above, a batch run always ends.
        RequestProgramEnd();
    };
    bool opened = false;
    try {
        // A missing file is not opened at all; opened stays false and the message below reports
        // it.
        opened = exists && OpenScriptFile(file);
    } catch (const std::exception &e) {
        // Whatever failed on the way, a batch run ends: exit code 1.
        ShowErrorMessage(QString::fromUtf8(e.what()));
        if (batch) {
            endBatch(1);
            return;
        }
    }
    if (!opened) {
        ShowErrorMessage(QStringLiteral("Cannot run ") + argument);
        if (batch) {
            // Exit code 2 means the script could not be opened. An exception while opening, or a
            // failed run, gives 1.
            SetProgramExitCode(2);
            RequestProgramEnd();
        }
        return;
    }
    // Errors shown before the run, for instance during start-up, are not held against the script:
    // with 2 before and 2 after it has not failed, with 3 after it has.
    const std::size_t errorsBefore = InteractionService::instance().errorCount();
    // Throws away a question left from before, so the one taken after the run belongs to this
    // script.
    InteractionService::instance().takeStopQuestion();
    // A copy, because the running script can change m_fileName by loading or saving a script.
    const QString name = m_fileName;
    ScriptRunResult result;
    try {
        result = RunScriptSource(*m_source, kRunAtStart, name);
    } catch (const std::exception &e) {
        // Shown like every error; in a batch run the count below fails it.
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    if (batch) {
        // A question answered No that stopped the script is no success.
        const QString question = InteractionService::instance().takeStopQuestion();
        // Both messages count as errors, so they also make the comparison of error counts below
        // fail the run.
        if (!question.isEmpty())
            ShowErrorMessage(QStringLiteral("The script stopped: %1 was answered No").arg(question));
        else if (TerminationSignalReceived())
            ShowErrorMessage(QStringLiteral("Stopped"));
        // Settings that could not be written (reported once, maybe before
        // the run) are lost with the session: the caller is told.
        const bool failed = InteractionService::instance().errorCount() != errorsBefore
                            || TerminationSignalReceived() || (MainIni && MainIni->isMemoryOnly());
        // Exit code 0 needs all three: no new error, no termination signal, and settings that are
        // not held in memory only.
        endBatch(failed ? 1 : 0);
    } else if (result.quit && TheMainFrame()) {
        // In an interactive session the program goes on after the script unless the script asked
        // to quit.
        TheMainFrame()->exitProgram();
    }
}

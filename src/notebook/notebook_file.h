#pragma once
// The notebook file (.QNB) and the two exports of a notebook (.TXT, .RTF).
//
// A notebook file is text, lines ended by CR LF, no header and no end
// marker. Items follow in tree order:
//   FF "TAB:" name                               a tab
//   FF title TAB time TAB data file              a page, then its content lines
// FF is the form feed (12), TAB the tab character. The time is the page's
// day number written with "." and up to 15 significant digits. A content
// line that begins with FF or ESC (27) gets one ESC in front, so content can
// never be taken for a header; files without such lines are exactly the
// format older versions wrote and read.
//
// The file is Windows-1252 when every character fits, otherwise UTF-8 with
// a byte-order mark; the reader takes a leading mark as UTF-8, anything
// else as Windows-1252 (every byte survives).
#include "core/file_helpers.h"
#include "notebook/notebook_model.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Text to file bytes and back, by the rule above.
QByteArray EncodeNotebookText(const QString &text);
QString DecodeNotebookText(const QByteArray &bytes);

// Builds the notebook from the text of a notebook file. Tolerates anything:
// lone CR or LF line ends, huge lines, headers with many tabs, unreadable
// times (0). An empty result becomes the one "Analysis" tab. `now` is the
// time given to headers that carry none.
void ParseNotebookText(const QString &text, NotebookModel &model, double now);
// The same from a file. False with a reason naming the file when it cannot
// be read; the model is then left as it was.
bool ReadNotebookFile(const QString &fileName, NotebookModel &model, QString *error);

// The text of the notebook file.
QString NotebookFileText(const NotebookModel &model);

// Saves the notebook: the new file is written to a temporary file in the
// same folder and then put in place; the file it replaces becomes
// "<name>.BAK" (extension replaced; only one such copy is kept). When
// anything fails, the old file and the old backup are left as they were and
// the error names the file. Does not touch ModifiedBN.
bool SaveNotebookFile(const NotebookModel &model, const QString &fileName, QString *error);

// The backup name of a notebook file: extension replaced by ".BAK".
QString NotebookBackupName(const QString &fileName);

// The plain-text export: every page's text lines in tree order, each page
// followed by a line holding only a form feed. Tab names and titles are not
// written. Rich-text pages give their plain text.
QString NotebookTextExport(const NotebookModel &model);
// The rich-text export: one RTF document holding every page, each followed
// by a paragraph holding only a form feed. Plain pages are set in the given
// font.
QString NotebookRtfExport(const NotebookModel &model, const QString &fontFamily, double pointSize);

// A plain page's content as a text document takes it: without the line end
// that closes its last line, and "\n" for every other CR LF, CR or LF.
QString PagePlainText(const QString &content);

// What the save dialog's filter asks for (its 1-based index).
enum class NotebookSaveKind { Notebook = 1, Text = 2, RichText = 3, AllFiles = 4 };
// The save dialog's filter, "|"-separated as name|pattern pairs.
QString NotebookSaveFilter();

// Writes an export beside fileName with the extension replaced by ".TXT" or
// ".RTF"; returns the file written, empty (and the error) when it failed.
QString ExportNotebook(const NotebookModel &model, const QString &fileName, NotebookSaveKind kind,
                       const QString &fontFamily, double pointSize, QString *error);

// The notebook's name for the write-check seam of WriteFileSafely.
inline std::function<bool(const QString &fileName)> &NotebookWriteCheck = FileWriteCheck;

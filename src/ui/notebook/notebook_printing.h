#pragma once
// Printing notebook pages onto a printer (a real one, or a PDF file): as
// plain monospaced text cut into strips that fit the paper
// (notebook/page_text.h lays the sheets out), or each page as a formatted
// document starting on a new sheet. One call is one print job.
#include <QFont>
#include <QString>

#include <functional>

class NotebookModel;
class QPrinter;

struct NotebookPrintJob
{
    // Items of the tree, absolute indexes, both included. Tabs print nothing.
    int from = 0;
    int to = -1;
    bool rich = false;
    QFont font;          // plain pages (and all of plain printing)
    int leftMargin = 0;  // plain printing: blanks before every line
    // Called after every item of the range.
    std::function<void(int item)> itemDone;
};

// Prints the job on the printer. The printer is opened only when something
// is to be printed, so an empty range writes nothing. False, with the
// error, when the margin leaves no room, the printer (or the PDF file)
// cannot be opened, or printing failed.
bool PrintNotebookPages(const NotebookModel &notebook, QPrinter &printer, const NotebookPrintJob &job,
                        QString *error);

// The message for a printer that cannot be opened.
QString PrinterOpenError(const QPrinter &printer);
